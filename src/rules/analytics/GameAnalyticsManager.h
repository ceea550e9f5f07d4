#pragma once
// The game's event vocabulary on top of AnalyticsTool: one operation per kind of game event, each
// carrying the player's tracked play time. Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "defs/App.h"
#include "rules/analytics/AnalyticsDefine.h"
#include "rules/analytics/AnalyticsTool.h"

namespace kb {

class GameAnalyticsManager {
    friend class Kestro::App; // made on first use by the app context

public:
    // The play-time clock (seconds) of the ad pacing; wired at start-up. Until then events carry 0.
    using PlayTimeSource = std::function<float()>;
    void SetPlayTimeSource(PlayTimeSource source) { playTime_ = std::move(source); }
    // Makes every window open and close report its page ("UI_OPEN" / "UI_CLOSE"); run at start-up.
    static void InstallPageHook();

    void SendEvent(const std::string& eventType, std::optional<EventParams> eventParameter = std::nullopt);

    void SendEventGameStart();
    void SendEventGameReStart();
    void SendEventGameFinish();
    void SendEventPuzzleStart(int cfgId, int infoId);
    void SendEventPuzzleRestart(int cfgId, int infoId);
    void SendEventPuzzleFinish(int cfgId, int infoId, bool success);
    // The experience level just reached.
    void SendEventLevelUp(int level);
    void SendItemEvent(const std::string& eventType, float vol, const std::string& source, float total);
    void SendEventPage(bool isOpen, const std::string& page);
    void SendEventBtnClick(const std::string& page, const std::string& source);
    // adType: the ad-gated click type's name ("Interstitial" or "Reward").
    void SendEventAdFailed(const std::string& adType, const std::string& source, const std::string& reason);
    void SendEventGuide(bool isShow, int guideId);

private:
    GameAnalyticsManager() = default;
    PlayTimeSource playTime_;
};

} // namespace kb
