#pragma once
// Puts the home screen, the settings window and the ad-tracking prompt in place: their binding classes
// with the "Home" and "Common" binders, their window classes, and the prompt as the follow-up of a
// watched rewarded video. Call once, after WinTool::RegisterWindows().
namespace kb {

class HomeScreens {
public:
    static void Install();
};

} // namespace kb
