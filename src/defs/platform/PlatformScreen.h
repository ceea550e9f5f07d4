#pragma once
// Screens the platform draws over the game (the store's review dialog, the games-services leaderboard).
// While one is up the platform owns the back key: the game's own back handling leaves it alone and the
// key closes the platform screen, as a phone's system screen does. The services that draw such a screen
// register it here when it comes up and drop it when it goes. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace kb::platform {

class PlatformScreen {
public:
    // A screen came up. `id` names it for Closed, `name` for the list of what is on screen; `isUp` tells
    // whether it is still on screen (a screen gone without Closed stops counting); `onBack` closes it.
    static void Opened(const void* id, std::string name, std::function<bool()> isUp,
                       std::function<void()> onBack);
    static void Closed(const void* id);
    static bool IsShowing();
    // The names of the screens up, oldest first.
    static std::vector<std::string> Names();
    // The back key while a platform screen is up: the newest one gets it. False when none is up.
    static bool Back();
    static void ResetForTests();
};

} // namespace kb::platform
