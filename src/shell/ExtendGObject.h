#pragma once
// The click binder every window uses for its buttons. A click is logged and reported to analytics, runs
// onClick, and then, by the button's ad kind: none runs onAdSuccess; Interstitial asks for an
// interstitial and runs onAdSuccess whether or not one could be shown (the button's action is never
// lost); Reward asks for a rewarded video and runs onAdSuccess only when it was watched, onAdFaild
// otherwise.
#include <functional>
#include <string>

namespace kb::ui {
class GObject;
}

namespace kb {

enum class AD_TYPE : int { none = 0, Interstitial = 1, Reward = 2 };

class ExtendGObject {
public:
    using Action = std::function<void()>;
    static constexpr const char* kNoVideoTip = "no_video_hints";
    static constexpr const char* kNoAdLoaded = "No Ad loaded";

    // Returns the listener handle (0 when obj is null).
    static int SetOnClick(ui::GObject* obj, const std::string& page, Action onClick,
                          AD_TYPE adType = AD_TYPE::none, Action onAdSuccess = {}, Action onAdFaild = {},
                          bool removeAfterClick = false);

    // After a watched rewarded video the ad-tracking consent prompt may ask for itself (home screen
    // issue); nothing until one is installed.
    static void SetAfterRewardHook(Action hook);
};

} // namespace kb
