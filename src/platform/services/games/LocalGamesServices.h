#pragma once
// The games-services stand-in. Sign-in succeeds locally (the key configuration's "GamesSignInFails" true
// makes it fail); scores go to the SQLite store in the data folder with their time; the leaderboard
// screen is a window drawn here, in the game's house style: the player's best runs of the day, week,
// month, year and of all time, the current best highlighted, and a close button. Answers come on the
// main thread's next turn, as a platform's would.
//
// A game reports every new best as it is reached; the stand-in keeps the latest of them and writes it
// once, on its writer thread, when the game is over (its game-over or home screen opens, a restart),
// the program is paused or quits, the day changes, or the leaderboard is shown. A report's answer comes
// once its score is written.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "defs/MsgType.h"
#include "defs/platform/GamesPlatform.h"
#include "platform/services/games/LeaderboardStore.h"
#include "platform/services/games/LeaderboardWriter.h"
#include "platform/ui/GObject.h"
#include "util/Message.h"

namespace kb::services {

class LocalGamesServices : public platform::IGamesPlatform,
                           public std::enable_shared_from_this<LocalGamesServices> {
public:
    using Period = LeaderboardStore::Period;
    explicit LocalGamesServices(const std::string& dataFolder);
    ~LocalGamesServices() override;

    void Activate() override { activated_ = true; }
    void Authenticate(Done done) override;
    void ReportScore(long long score, const std::string& leaderboardId, Done done) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;

    bool signedIn() const { return signedIn_; }
    LeaderboardStore& store() { return store_; }
    // Hands the held bests to the writer (the moments above call it).
    void Flush();
    // Blocks until everything handed to the writer is written; the answers run on the next turns.
    void WaitForWrites() { writer_.Wait(); }
    // The held best of a leaderboard not yet handed to the writer (0 when none).
    long long held(const std::string& board) const;

    // The leaderboard window of the moment (nullptr when closed), its page and what the page lists.
    ui::GObject* window() const { return window_.get(); }
    Period page() const { return page_; }
    void ShowPage(Period page);
    void CloseWindow();
    static const char* PeriodName(Period page);
    // The page's tab title in the game's language.
    static std::string PeriodTitle(Period page);

private:
    // Rebuilds the rows of the page; `log` writes one line of what the page shows.
    void Fill(bool log);
    // The score is the board's best already kept: the same run sent again.
    bool Known(const std::string& leaderboardId, long long score);
    void OnWindowOpened(const MsgWindowsChange& msg);
    struct Held {
        LeaderboardWriter::Score score;
        std::vector<Done> dones;
    };
    LeaderboardStore store_;
    LeaderboardWriter writer_;
    std::map<std::string, Held> held_;
    std::vector<int> appHooks_;
    Kestro::MsgListener openListener_, restartListener_;
    bool activated_ = false;
    bool signedIn_ = false;
    std::string shownBoard_;
    Period page_ = Period::AllTime;
    ui::ObjRef window_;
};

} // namespace kb::services
