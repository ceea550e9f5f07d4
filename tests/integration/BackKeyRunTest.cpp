// The back key in the real app, headless, with the banner on: on every popup and dialog it does what
// the window's close button does (a reward window pays as on receive), on the exit question it cancels
// it, and only on a full screen (home, the game) does it ask whether to quit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Players.h"
#include "Shot.h"

namespace {

using kbtest::Rgb;
using kbtest::Shot;
using kbtest::TempDir;

// The local network's settings the shop flows use: the banner and the MREC fill at once.
void BannerOn(const TempDir& data) {
    std::ofstream(data.path() / "localAdNetwork.json")
        << R"({"latency":0,"fillRate":1,"rewardedSeconds":1,"interstitialSeconds":1,"seed":7})";
}

std::vector<std::string> WindowLists(const std::string& log) {
    std::vector<std::string> lists;
    const std::string key = "script: windows: ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        lists.push_back(log.substr(at + key.size(), log.find('\n', at) - at - key.size()));
    return lists;
}

// One step of the walk: what the script does, then the windows it expects on screen after it.
struct Step {
    std::string action;
    std::string windows;
};

TEST(BackKeyRun, BackClosesWhatIsOnTopAndAsksToQuitOnlyOnFullScreens) {
    TempDir data;
    kbtest::WriteReturningPlayer(data, 7);
    BannerOn(data);
    const auto exitShot = data.path() / "exit.png", cancelledShot = data.path() / "cancelled.png",
               settingsShot = data.path() / "settings.png", closedShot = data.path() / "closed.png";
    const std::vector<Step> steps = {
        {"wait 4.5", "HOME"},
        {"key back\nwait 0.6\nshot " + exitShot.string() + "\nwait 0.1", "HOME DIALOG"},
        {"key back\nwait 0.6\nshot " + cancelledShot.string() + "\nwait 0.1", "HOME"},
        {"tap 210 1525\nwait 1\nshot " + settingsShot.string() + "\nwait 0.1", "HOME SETTING"},
        {"key back\nwait 0.6\nshot " + closedShot.string() + "\nwait 0.1", "HOME"},
        {"tap 290 730\nwait 2.5", "HOME RewardGet"}, // the star box (7 stars, 5 needed)
        {"key back\nwait 2", "HOME"},
        {"tap 540 1525\nwait 1.5", "ShopMain"},
        {"key back\nwait 1.5", "HOME"},
        {"tap 868 1525\nwait 1", "HOME platform:Leaderboard"},
        {"key back\nwait 0.6", "HOME"},
        {"tap 540 1170\nwait 3", "GAME"},
        {"key back\nwait 0.6", "GAME DIALOG"},
        {"key back\nwait 0.6", "GAME"},
        {"tap 800 116\nwait 1", "GAME HIGH_SCORE"}, // the best scores
        {"key back\nwait 0.6", "GAME"},
        {"tap 970 116\nwait 1", "GAME SETTING"},
        {"key back\nwait 0.6", "GAME"},
        {"key back\nwait 0.6", "GAME DIALOG"},
    };
    std::string script;
    for (const Step& s : steps)
        script += s.action + "\nwindows\n";
    script += "quit\n";
    auto run = kbtest::RunScript(data, script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.Logged("local ad network: interstitial test ad"))
        << "an interstitial took a back press meant for a window:\n"
        << run.log;

    const auto lists = WindowLists(run.log);
    ASSERT_EQ(lists.size(), steps.size()) << run.log;
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(lists[i], steps[i].windows) << "after step " << i << " (" << steps[i].action << ")\n"
                                              << run.log;
    EXPECT_TRUE(run.Logged("back key: DIALOG presses closeBtn")) << run.log;
    EXPECT_TRUE(run.Logged("back key: RewardGet presses btnRecieve")) << run.log;
    EXPECT_TRUE(run.Logged("back key: ShopMain presses CloseBtn")) << run.log;
    EXPECT_TRUE(run.Logged("back key: HIGH_SCORE presses closeBtn")) << run.log;
    EXPECT_FALSE(run.Logged("the player chose to quit")) << run.log;

    // The star box paid on back as on receive: 5 stars spent, its rotate items granted.
    kb::PrefsInfo saved = kbtest::ReadProfile(data);
    EXPECT_FLOAT_EQ(saved.UserItemDic[static_cast<int>(kb::ItemType::Star)], 2);
    EXPECT_EQ(saved.StarBoxOpenCnt, 1);

    // On screen: the question's white panel, then the home screen's blue there again; the settings
    // panel, then home.
    const Rgb white{255, 250, 240};
    Shot exit(exitShot.string()), cancelled(cancelledShot.string()), settings(settingsShot.string()),
        closed(closedShot.string());
    ASSERT_TRUE(exit.ok() && cancelled.ok() && settings.ok() && closed.ok());
    EXPECT_GT(exit.Share(white, 20, 200, 900, 880, 1000), 0.8) << "no exit question on screen";
    EXPECT_LT(cancelled.Share(white, 20, 200, 900, 880, 1000), 0.05) << "the question stayed";
    EXPECT_GT(settings.Share(white, 20, 120, 1330, 400, 1360), 0.8) << "no settings panel on screen";
    EXPECT_LT(closed.Share(white, 20, 120, 1330, 400, 1360), 0.05) << "the settings stayed";
}

// The puzzle windows: the "New Challenge!" push, opened by a placement that lifts the best past the
// unlock, waits for the move to end and closes on back as on "Later"; the puzzle list closes; a puzzle
// level is a full screen, where back asks to quit (and back again cancels).
TEST(BackKeyRun, ThePuzzleWindowsCloseOnBackAndAPuzzleLevelAsksToQuit) {
    TempDir data;
    ASSERT_EQ(std::system(("python3 " + std::string(KB_SOURCE_DIR) + "/scripts/demo/puzzle-profile.py " +
                           data.str() + " >/dev/null")
                              .c_str()),
              0);
    BannerOn(data);
    const std::vector<Step> steps = {
        // The saved game at 1990 points; the bar of two fills the bottom row's gap and passes 2000.
        {"wait 5\ntap 540 1170\nwait 1.5\ndrag 144 1450 202 1530 0.5\nwait 0.3", "GAME"},
        {"wait 2.5", "GAME PuzzlePush"},
        {"key back\nwait 0.8", "GAME"},
        {"tap 108 116\nwait 2", "HOME"},
        {"tap 790 730\nwait 1.5", "HOME PuzzlePromote"},
        {"key back\nwait 0.8", "HOME"},
        {"tap 790 730\nwait 1.5\ntap 826 644\nwait 3", "PuzzleGame"},
        {"key back\nwait 0.8", "PuzzleGame DIALOG"},
        {"key back\nwait 0.8", "PuzzleGame"},
        {"tap 108 156\nwait 0.8", "PuzzleGame DIALOG"}, // the level's own back button asks to leave
        {"key back\nwait 0.8", "PuzzleGame"},
    };
    std::string script;
    for (const Step& s : steps)
        script += s.action + "\nwindows\n";
    script += "quit\n";
    auto run = kbtest::RunScript(data, script, "--clock 1773144000000");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto lists = WindowLists(run.log);
    ASSERT_EQ(lists.size(), steps.size()) << run.log;
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(lists[i], steps[i].windows) << "after step " << i << " (" << steps[i].action << ")\n"
                                              << run.log;
    EXPECT_TRUE(run.Logged("PuzzlePush waits for the move to end")) << run.log;
    EXPECT_TRUE(run.Logged("back key: PuzzlePush presses btnLater")) << run.log;
    EXPECT_TRUE(run.Logged("back key: PuzzlePromote presses closeBtn")) << run.log;
}

// A puzzle level played to its end: the reward boxes before a pick offer nothing to close, so back is
// the level's, where it asks to quit (and back cancels); once a box is picked, back continues as
// "Continue" does, back to the game with the puzzle list.
TEST(BackKeyRun, ThePuzzleEndWindowsFollowTheirOwnRulesOnBack) {
    TempDir data;
    ASSERT_EQ(std::system(("python3 " + std::string(KB_SOURCE_DIR) + "/scripts/demo/puzzle-profile.py " +
                           data.str() + " >/dev/null")
                              .c_str()),
              0);
    BannerOn(data);
    const std::vector<Step> steps = {
        {"wait 5\ntap 540 1170\nwait 1.5\ndrag 144 1450 202 1530 0.5\nwait 3", "GAME PuzzlePush"},
        {"tap 740 1265\nwait 4", "PuzzleGame"}, // "Go": the level, then its stored answer
        {"drag 144 1570 492 826 0.5\nwait 0.6\ndrag 400 1570 396 874 0.5\nwait 0.6\n"
         "drag 656 1570 204 1162 0.5\nwait 1.5",
         "PuzzleGame PuzzleSuccess"},
        {"wait 4", "PuzzleGame PuzzleReward"},
        {"key back\nwait 0.8", "PuzzleGame PuzzleReward DIALOG"},
        {"key back\nwait 0.8", "PuzzleGame PuzzleReward"},
        {"tap 200 1208\nwait 1.5", "PuzzleGame PuzzleReward"}, // the free box
        {"key back\nwait 2.5", "GAME PuzzlePromote"},
    };
    std::string script;
    for (const Step& s : steps)
        script += s.action + "\nwindows\n";
    script += "quit\n";
    auto run = kbtest::RunScript(data, script, "--clock 1773144000000");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto lists = WindowLists(run.log);
    ASSERT_EQ(lists.size(), steps.size()) << run.log;
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(lists[i], steps[i].windows) << "after step " << i << " (" << steps[i].action << ")\n"
                                              << run.log;
    EXPECT_TRUE(run.Logged("back key: PuzzleReward presses btnContinue")) << run.log;
    EXPECT_FALSE(run.Logged("the player chose to quit")) << run.log;
}

// A returning player's saved Normal game of 150 points, as plain JSON: a bar of two fills the bottom
// row's gap, then nothing fits (a new record).
void WriteEndgamePlayer(const TempDir& data) {
    std::string rows = "[";
    for (int y = 0; y < 10; ++y) {
        rows += y ? ",[" : "[";
        for (int x = 0; x < 10; ++x) {
            const bool filled = y < 9 ? (x + y) % 2 == 1 : x >= 2;
            rows += std::string(x ? "," : "") + "{\\\"life\\\":" + (filled ? "1" : "0") +
                    ",\\\"icon\\\":\\\"\\\",\\\"type\\\":" + (filled ? "0" : "4") + "}";
        }
        rows += "]";
    }
    rows += "]";
    std::ofstream(data.path() / "prefsData.txt")
        << R"({"StringData":[{"Key":"user_GamePrefs","Value":"{\"appOpenCnt\":5,\"HasFinishGuide\":true,)"
           R"(\"HasInitCheck\":true,\"EnableSelectMode\":false,\"UserItemDic\":{\"1\":3.0,\"2\":2.0,\"3\":7.0},)"
           R"(\"mGameData\":{\"gameType\":0,\"gameDataDic\":{\"0\":{\"puzzlePanelLst\":)"
        << rows
        << R"(,\"puzzlePrepareList\":[1,9,10,-1],\"score\":150}}}}"},{"Key":"user_KEY_USER_LANG","Value":"en"}],)"
           R"("IntData":[],"UintData":[],"FloatData":[],"BoolData":[],"LongData":[]})";
}

// The game-over window offers nothing to close: back there asks to quit, as on the game under it, and
// back again cancels the question and leaves the game-over window as it was.
TEST(BackKeyRun, BackOnTheGameOverWindowAsksToQuitAndBackAgainCancels) {
    TempDir data;
    WriteEndgamePlayer(data);
    BannerOn(data);
    const std::vector<Step> steps = {
        {"wait 5\ntap 540 1170\nwait 1.5\ndrag 144 1450 202 1530 0.5\nwait 1\ntap 752 1729\nwait 7",
         "GAME InputMask GAME_FAILED"},
        {"key back\nwait 0.8", "GAME InputMask GAME_FAILED DIALOG"},
        {"key back\nwait 0.8", "GAME InputMask GAME_FAILED"},
    };
    std::string script;
    for (const Step& s : steps)
        script += s.action + "\nwindows\n";
    script += "quit\n";
    auto run = kbtest::RunScript(data, script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const auto lists = WindowLists(run.log);
    ASSERT_EQ(lists.size(), steps.size()) << run.log;
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(lists[i], steps[i].windows) << "after step " << i << " (" << steps[i].action << ")\n"
                                              << run.log;
    EXPECT_TRUE(run.Logged("page:DIALOG_EXIT")) << run.log;
    EXPECT_FALSE(run.Logged("the player chose to quit")) << run.log;
}

} // namespace
