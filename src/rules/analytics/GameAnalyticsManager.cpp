#include "rules/analytics/GameAnalyticsManager.h"

#include "defs/App.h"
#include "defs/Messages.h"

namespace kb {
namespace AD = AnalyticsDefine;

void GameAnalyticsManager::SendEvent(const std::string& eventType,
                                     std::optional<EventParams> eventParameter) {
    EventParams params = eventParameter ? std::move(*eventParameter) : EventParams{};
    params.Set(AD::PLAY_TIME, playTime_ ? playTime_() : 0.0f);
    Kestro::app().Get<AnalyticsTool>().EventBuild(eventType, &params);
}

void GameAnalyticsManager::InstallPageHook() {
    Kestro::app().pageEventHook = [](bool isOpen, const std::string& page) {
        Kestro::app().Get<GameAnalyticsManager>().SendEventPage(isOpen, page);
    };
}

void GameAnalyticsManager::SendEventGameStart() {
    SendEvent(AD::LevelStart);
}
void GameAnalyticsManager::SendEventGameReStart() {
    SendEvent(AD::LevelRestart);
}
void GameAnalyticsManager::SendEventGameFinish() {
    SendEvent(AD::LevelFinish);
}

namespace {
EventParams LevelParam(int cfgId, int infoId) {
    return EventParams{{"level", std::to_string(cfgId) + "_" + std::to_string(infoId)}};
}
} // namespace

void GameAnalyticsManager::SendEventPuzzleStart(int cfgId, int infoId) {
    SendEvent(AD::PuzzleStart, LevelParam(cfgId, infoId));
}
void GameAnalyticsManager::SendEventPuzzleRestart(int cfgId, int infoId) {
    SendEvent(AD::PuzzleRestart, LevelParam(cfgId, infoId));
}
void GameAnalyticsManager::SendEventPuzzleFinish(int cfgId, int infoId, bool success) {
    SendEvent(success ? AD::PuzzleSuccess : AD::PuzzleFailed, LevelParam(cfgId, infoId));
}

void GameAnalyticsManager::SendEventLevelUp(int level) {
    SendEvent(AD::UserLevelUp, EventParams{{AD::TOTAL, static_cast<int32_t>(level)}});
}

void GameAnalyticsManager::SendItemEvent(const std::string& eventType, float vol, const std::string& source,
                                         float total) {
    SendEvent(eventType, EventParams{{AD::VOL, vol}, {AD::TOTAL, total}, {AD::SOURCE, source}});
}

void GameAnalyticsManager::SendEventPage(bool isOpen, const std::string& page) {
    SendEvent(isOpen ? AD::UI_OPEN : AD::UI_CLOSE, EventParams{{AD::PAGE, page}});
}

void GameAnalyticsManager::SendEventBtnClick(const std::string& page, const std::string& source) {
    SendEvent(AD::BTN_CLICK, EventParams{{AD::PAGE, page}, {AD::SOURCE, source}});
}

void GameAnalyticsManager::SendEventAdFailed(const std::string& adType, const std::string& source,
                                             const std::string& reason) {
    SendEvent(std::string(AD::AD_FAILD) + adType,
              EventParams{{AD::SOURCE, source}, {"faild_reason", reason}});
}

void GameAnalyticsManager::SendEventGuide(bool isShow, int guideId) {
    SendEvent(isShow ? AD::Guide_Show : AD::Guide_Pass,
              EventParams{{AD::SOURCE, "guide_" + std::to_string(guideId)}});
}

} // namespace kb
