#pragma once
// The ad-mediation network as the ad manager drives it: user id and key, initialisation with its
// completion, and per format load / is-ready / show with notifications that carry the ad unit id and
// the ad information. Implementations deliver every notification on the main thread.
#include <functional>
#include <string>

namespace kb::platform {

// A network that draws its banner and MREC with the game's UI puts them in the UI's top layer, in its
// child named kAdViewLayer (made at the layer's bottom). The window framework's tips draw in the child
// kTipLayer right above it, so a tip is read over a banner; what goes on the top layer later (hands, a
// held shape, flying icons, a full-screen ad) draws above both.
inline constexpr const char* kAdViewLayer = "adLayer";
inline constexpr const char* kTipLayer = "tipLayer";

// What the network says about an ad with each notification.
struct AdInfo {
    double revenue = 0;
    std::string networkName;
    std::string placement;
};

// A network error; it renders itself as one line of text.
struct AdError {
    int code = 0;
    std::string message;
    std::string ToString() const { return "code " + std::to_string(code) + ": " + message; }
};

// The nine screen anchors; the game uses only BottomCenter.
enum class AdPosition {
    TopLeft,
    TopCenter,
    TopRight,
    CenterLeft,
    Centered,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight
};

// What the network reports when initialisation completes.
struct AdSdkConfiguration {
    bool IsSuccessfullyInitialized = false;
    std::string CountryCode;
    std::string ConsentDialogState;
};

enum class AdFormat { Reward, Interstitial, Banner, MREC };

// Notifications of one format; a missing callback is skipped.
struct AdFormatListener {
    std::function<void(const std::string& unit, const AdInfo&)> loaded;
    std::function<void(const std::string& unit, const AdError&)> loadFailed;
    std::function<void(const std::string& unit, const AdInfo&)> displayed;
    std::function<void(const std::string& unit, const AdError&, const AdInfo&)> displayFailed;
    std::function<void(const std::string& unit, const AdInfo&)> clicked;
    std::function<void(const std::string& unit, const AdInfo&)> hidden;
    std::function<void(const std::string& unit, const std::string& label, int amount, const AdInfo&)>
        rewardReceived;
    std::function<void(const std::string& unit, const AdInfo&)> revenuePaid;
    std::function<void(const std::string& unit, const AdInfo&)> expanded;
    std::function<void(const std::string& unit, const AdInfo&)> collapsed;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetInitializedListener(std::function<void(const AdSdkConfiguration&)> onInit) = 0;
    virtual void Initialize() = 0;
    virtual void SetListener(AdFormat format, AdFormatListener listener) = 0;

    // Rewarded and interstitial units.
    virtual void Load(AdFormat format, const std::string& unit) = 0;
    virtual bool IsReady(AdFormat format, const std::string& unit) = 0;
    virtual void Show(AdFormat format, const std::string& unit) = 0;

    // Banner and MREC units: created and loaded once, then shown and hidden in their reserved area.
    virtual void CreateView(AdFormat format, const std::string& unit, AdPosition pos) = 0;
    virtual void ShowView(AdFormat format, const std::string& unit) = 0;
    virtual void HideView(AdFormat format, const std::string& unit) = 0;
    virtual void DestroyView(AdFormat format, const std::string& unit) = 0;
    // The banner's height (design units) for a screen of this width.
    virtual float AdaptiveBannerHeight(float width) = 0;
};

} // namespace kb::platform
