#pragma once
// Keeps the player's lifetime best on one leaderboard of the games-services platform: signs the player
// in when the high-score manager is made, submits every new lifetime best, and opens the platform's
// leaderboard screen for the home and settings windows. Main thread only; the platform answers there.
#include <functional>
#include <memory>
#include <string>

#include "defs/App.h"
#include "defs/platform/GamesPlatform.h"
#include "defs/platform/Leaderboard.h"

namespace kb {

class GameCenterMgr {
public:
    // The leaderboard id when the key configuration names none ("RankListKey").
    static constexpr const char* kDefaultRankListKey = "CgkIkestroBlocks01";

    // platform nullptr: the installed platform (platform::GamesPlatform) at each call.
    explicit GameCenterMgr(platform::IGamesPlatform* platform = nullptr);
    ~GameCenterMgr();

    // Signs in; onFinish runs once signed in. While a sign-in is running the call is dropped.
    void Init(std::function<void()> onFinish, bool hasTips);
    // Submits a score, signing in first when needed; onFinish runs when the platform answers.
    void ReportScore(int curScore, std::function<void()> onFinish, bool hasTips);
    // Submits the score and shows the leaderboard at once, without waiting for the submission.
    void OpenRankUI(int curScore);

    bool hasInited() const { return hasInited_; }
    bool isIniting() const { return isIniting_; }
    // The leaderboard id: the key configuration's "RankListKey", or the built-in one.
    static std::string RankListKey();

private:
    platform::IGamesPlatform& Platform() const;
    platform::IGamesPlatform* platform_;
    bool hasInited_ = false;
    bool isIniting_ = false;
    // Answers that arrive after the manager is gone reach nothing.
    std::shared_ptr<GameCenterMgr*> self_;
};

// The high-score manager's leaderboard, over Kestro::app().Get<GameCenterMgr>().
class GameCenterLeaderboard : public platform::ILeaderboard {
public:
    void Init() override;
    void ReportScore(int score) override;
};

} // namespace kb
