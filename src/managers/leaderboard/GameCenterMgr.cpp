/*
 * Signs in to the games platform on demand and sends scores to one leaderboard. A score reported
 * before sign-in passes through Init, whose callback calls ReportScore again once hasInited_ is
 * set. Platform callbacks reach the manager through a weak pointer to a shared cell that the
 * destructor sets to null.
 */
#include "managers/leaderboard/GameCenterMgr.h"

#include "defs/App.h"
#include "defs/platform/KeySettings.h"

namespace kb {

GameCenterMgr::GameCenterMgr(platform::IGamesPlatform* platform)
    : platform_(platform), self_(std::make_shared<GameCenterMgr*>(this)) {}

GameCenterMgr::~GameCenterMgr() {
    *self_ = nullptr;
}

platform::IGamesPlatform& GameCenterMgr::Platform() const {
    return platform_ ? *platform_ : Kestro::app().gamesPlatform.Get();
}

std::string GameCenterMgr::RankListKey() {
    return platform::KeySetting<std::string>("RankListKey", kDefaultRankListKey);
}

// onFinish is not called when sign-in fails or when another one is running, so a score waiting on
// it is dropped as well.
void GameCenterMgr::Init(std::function<void()> onFinish, bool) {
    if (isIniting_)
        return;
    if (hasInited_) {
        if (onFinish)
            onFinish();
        return;
    }
    // Set before Authenticate, because an answer given inside that call must be able to clear it.
    isIniting_ = true;
    Platform().Activate();
    std::weak_ptr<GameCenterMgr*> weak = self_;
    Platform().Authenticate([weak, onFinish](bool success) {
        auto self = weak.lock();
        if (!self || !*self)
            return;
        GameCenterMgr* mgr = *self;
        mgr->isIniting_ = false;
        if (!success)
            return; // the next call tries again
        mgr->hasInited_ = true;
        if (onFinish)
            onFinish();
    });
}

void GameCenterMgr::ReportScore(int curScore, std::function<void()> onFinish, bool) {
    if (!hasInited_) {
        std::weak_ptr<GameCenterMgr*> weak = self_;
        Init(
            [weak, curScore, onFinish] {
                auto self = weak.lock();
                if (self && *self)
                    (*self)->ReportScore(curScore, onFinish, true);
            },
            true);
        return;
    }
    Platform().ReportScore(curScore, RankListKey(), [onFinish](bool) {
        if (onFinish)
            onFinish();
    });
}

// When not yet signed in, the screen is requested while the sign-in may still be running.
void GameCenterMgr::OpenRankUI(int curScore) {
    ReportScore(curScore, nullptr, true);
    Platform().ShowLeaderboardUI(RankListKey());
}

void GameCenterLeaderboard::Init() {
    Kestro::app().Get<GameCenterMgr>().Init(nullptr, false);
}

void GameCenterLeaderboard::ReportScore(int score) {
    Kestro::app().Get<GameCenterMgr>().ReportScore(score, nullptr, false);
}

} // namespace kb
