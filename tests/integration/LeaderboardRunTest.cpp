// The real program, headless: a saved game that ends with a new best, then the in-game settings', the
// home screen's and the home settings' leaderboard buttons each open the leaderboard on its all-time page
// with that score at the top, highlighted. Checked on the log the leaderboard writes, on the local store
// and on the shots' pixels.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <sstream>

#include "AppRun.h"
#include "Players.h"
#include "platform/services/games/LeaderboardStore.h"
#include "util/Clock.h"

namespace {

// A returning player's store, as plain JSON (the store encrypts it on its next write), with a saved
// Normal game of 150 points: a two-cell bar in slot 0 clears the bottom row, then nothing fits.
void WriteEndgamePlayer(const kbtest::TempDir& data) {
    std::ostringstream rows;
    rows << "[";
    for (int y = 0; y < 10; ++y) {
        rows << (y ? "," : "") << "[";
        for (int x = 0; x < 10; ++x) {
            const bool filled = y < 9 ? (x + y) % 2 == 1 : x >= 2;
            rows << (x ? "," : "") << "{\"life\":" << (filled ? 1 : 0)
                 << ",\"icon\":\"\",\"type\":" << (filled ? 0 : 4) << "}";
        }
        rows << "]";
    }
    rows << "]";
    const std::string prefs =
        "{\"appOpenCnt\":5,\"HasFinishGuide\":true,\"HasInitCheck\":true,\"EnableSelectMode\":false,"
        "\"UserItemDic\":{\"1\":3.0,\"2\":2.0,\"3\":7.0},\"mGameData\":{\"gameType\":0,\"gameDataDic\":{"
        "\"0\":"
        "{\"puzzlePanelLst\":" +
        rows.str() + ",\"puzzlePrepareList\":[1,9,10,-1],\"score\":150}}}}";
    std::string escaped;
    for (char c : prefs) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    std::ofstream(data.path() / "prefsData.txt")
        << "{\"StringData\":[{\"Key\":\"user_GamePrefs\",\"Value\":\"" << escaped
        << "\"},{\"Key\":\"user_KEY_USER_LANG\",\"Value\":\"en\"}],\"IntData\":[],\"UintData\":[],"
           "\"FloatData\":[],\"BoolData\":[],\"LongData\":[]}";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(LeaderboardRun, ANewBestTopsTheAllTimePageFromEveryLeaderboardButton) {
    kbtest::TempDir data;
    WriteEndgamePlayer(data);
    const auto inGame = data.path() / "leaderboard-ingame.png";
    const auto home = data.path() / "leaderboard-home.png";
    const auto homeSettings = data.path() / "leaderboard-settings.png";
    // Play the saved game to its end, play again, open the in-game settings and their leaderboard,
    // close it, go home from the settings, the home screen's leaderboard button, close it, then the home
    // settings window's leaderboard button.
    const kbtest::GameLayout game; // the bar of two in slot 0 drops onto row 9's two free cells
    std::ofstream(data.path() / "run.script")
        << "wait 5\ntap 540 1230\nwait 1.5\ndrag " << game.Slot(0) << " " << game.Finger(0.5, 9)
        << " 0.5\nwait 1\ntap 752 1729\nwait 7\ntap 540 1354\nwait 1.5\n"
        << "tap 970 114\nwait 1\ntap 808 1200\nwait 1\nshot " << inGame.string() << "\n"
        << "tap 960 240\nwait 0.5\ntap 268 1200\nwait 2\ntap 868 1644\nwait 1\nshot " << home.string() << "\n"
        << "tap 960 240\nwait 0.5\ntap 210 1644\nwait 1\ntap 538 1200\nwait 1\nshot " << homeSettings.string()
        << "\nquit\n";
    auto run = kbtest::RunApp(data, "--frames 6000 --script " + (data.path() / "run.script").string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.Logged("page:GAME_FAILED")) << "the saved game did not end";
    EXPECT_EQ(Count(run.log, "games services: signed in locally"), 1u) << run.log;

    // The local store holds the new best, and only bests above the saved game's 150.
    kb::services::LeaderboardStore store((data.path() / kb::services::LeaderboardStore::kFileName).string());
    auto best = store.Best("CgkIkestroBlocks01", kb::services::LeaderboardStore::Period::AllTime,
                           Kestro::Clock::LocalMillis());
    ASSERT_EQ(best.size(), 1u) << "one day, one best";
    EXPECT_GT(best[0].score, 150);
    const std::string shown = "leaderboard CgkIkestroBlocks01 \"All time\": 1 runs, first " +
                              std::to_string(best[0].score) + " (best)";
    EXPECT_EQ(Count(run.log, shown), 3u) << "not shown from all three buttons:\n" << run.log;

    // On screen: the first row is the gold highlight, the place of a second row is the plain panel.
    for (const auto& shot : {inGame, home, homeSettings}) {
        SDL_Surface* img = IMG_Load(shot.string().c_str());
        ASSERT_NE(img, nullptr) << shot;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
        auto at = [s](int designX, int designY) {
            uint32_t v = static_cast<uint32_t*>(s->pixels)[(designY / 2) * s->pitch / 4 + designX / 2];
            SDL_Color c;
            SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
            return c;
        };
        SDL_Color first = at(130, 560), second = at(130, 660);
        EXPECT_TRUE(first.r > 230 && first.g > 170 && first.b < 100) << shot << ": no highlighted first row";
        EXPECT_TRUE(second.r > 240 && second.g > 240 && second.b > 220) << shot << ": a second row is shown";
        SDL_FreeSurface(s);
        SDL_FreeSurface(img);
    }
}

// With the shipped ad settings (banner shown, the tray at y 1450): the drop beats the best, the player
// quits before the game is over, and the held best is written at quit, once.
TEST(LeaderboardRun, ABestHeldWhenThePlayerQuitsIsWrittenOnce) {
    kbtest::TempDir data;
    WriteEndgamePlayer(data);
    std::ofstream(data.path() / "localAdNetwork.json") << "{}";
    std::ofstream(data.path() / "run.script")
        << "wait 5\ntap 540 1230\nwait 1.5\nwindows\ndrag 144 1450 200 1540 0.5\nwait 0.3\nwindows\nquit\n";
    auto run = kbtest::RunApp(data, "--frames 3000 --script " + (data.path() / "run.script").string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // On the game screen before and after the drop (its clear may hold input a moment), never game over.
    EXPECT_EQ(Count(run.log, "script: windows: GAME"), 2u) << run.log;
    EXPECT_EQ(Count(run.log, "GAME_FAILED"), 0u) << run.log;
    EXPECT_FALSE(run.Logged("page:GAME_FAILED"));
    kb::services::LeaderboardStore store((data.path() / kb::services::LeaderboardStore::kFileName).string());
    EXPECT_EQ(store.Count("CgkIkestroBlocks01"), 1u) << "the held best was not written once";
    auto best = store.Best("CgkIkestroBlocks01", kb::services::LeaderboardStore::Period::AllTime,
                           Kestro::Clock::LocalMillis());
    ASSERT_EQ(best.size(), 1u);
    EXPECT_GT(best[0].score, 150) << "no placement was made";
}

// The back key while the leaderboard is up closes it, as a platform screen does, and the game stays on
// its home screen; only a second back asks whether to quit.
TEST(LeaderboardRun, BackClosesTheLeaderboardAndAsksNothing) {
    kbtest::TempDir data;
    kbtest::WriteReturningPlayer(data);
    const auto open = data.path() / "board.png", closed = data.path() / "closed.png";
    auto run = kbtest::RunScript(data, "wait 4.5\ntap 868 1644\nwait 1\nwindows\nshot " + open.string() +
                                           "\nkey back\nwait 0.6\nwindows\nshot " + closed.string() +
                                           "\nkey back\nwait 0.6\nwindows\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::vector<std::string> lists;
    const std::string key = "script: windows: ";
    for (size_t at = run.log.find(key); at != std::string::npos; at = run.log.find(key, at + 1))
        lists.push_back(run.log.substr(at + key.size(), run.log.find('\n', at) - at - key.size()));
    ASSERT_EQ(lists.size(), 3u) << run.log;
    EXPECT_EQ(lists[0], "HOME platform:Leaderboard") << run.log;
    EXPECT_EQ(lists[1], "HOME") << "the leaderboard is still up, or the exit dialog opened:\n" << run.log;
    EXPECT_EQ(lists[2], "HOME DIALOG") << "a back with nothing over the game asks:\n" << run.log;
    EXPECT_EQ(Count(run.log, "ReturnKeyControl: back closed the platform screen"), 1u) << run.log;
    EXPECT_EQ(Count(run.log, "page:DIALOG_EXIT"), 1u) << run.log;
    // On screen: the leaderboard's purple title plate (left of its title), then the home screen there.
    for (const auto& [shot, plate] : {std::pair{open, true}, std::pair{closed, false}}) {
        SDL_Surface* img = IMG_Load(shot.string().c_str());
        ASSERT_NE(img, nullptr) << shot;
        SDL_Surface* px = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Color c;
        SDL_GetRGBA(static_cast<uint32_t*>(px->pixels)[(180 / 2) * px->pitch / 4 + 260 / 2], px->format, &c.r,
                    &c.g, &c.b, &c.a);
        const bool purple = c.r > 120 && c.r < 160 && c.g > 75 && c.g < 110 && c.b > 210;
        EXPECT_EQ(purple, plate) << shot << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        SDL_FreeSurface(px);
        SDL_FreeSurface(img);
    }
}

} // namespace
