// The real program, headless, with the shipped ad settings (banner shown), in the UI's verify mode:
// every frame drawn from the reused drawing of unchanged subtrees is walked a second time in full and
// the two must be the same, command for command and vertex for vertex, across home, settings, the
// leaderboard, a game with held drags and placements, a resize, and the daily challenges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppRun.h"
#include "Players.h"
#include "Shot.h"

namespace {

using kbtest::TempDir;

// The verify mode for the runs of one test.
struct VerifyMode {
    VerifyMode() { setenv("KB_UI_DRAW_CACHE", "verify", 1); }
    ~VerifyMode() { unsetenv("KB_UI_DRAW_CACHE"); }
};

constexpr const char* kMismatch = "reused drawing differs from a full walk";

TEST(DrawCacheRunTest, EveryFrameOfHomeSettingsLeaderboardAndAGameMatchesAFullWalk) {
    VerifyMode verify;
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    const std::string before = data.str() + "-before.png", held = data.str() + "-held.png",
                      after = data.str() + "-after.png";
    const auto r = kbtest::RunScript(data, "wait 5\n"
                                           "tap 210 1644\nwait 1.5\nwindows\nkey back\nwait 1\n"
                                           "tap 868 1644\nwait 2\nwindows\nkey back\nwait 1\n"
                                           "tap 540 1240\nwait 2.5\nshot " +
                                               before +
                                               "\n"
                                               "drag 400 1450 540 900 1.2 hold\nshot " +
                                               held +
                                               "\nup 540 900\nwait 0.6\n"
                                               "drag 144 1450 300 700 0.6\nwait 0.6\n"
                                               "drag 656 1450 700 1000 0.6\nwait 1\n"
                                               "resize 720 960\nwait 1\nresize 540 960\nwait 1\nshot " +
                                               after + "\nwindows\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.log.substr(0, 3000);
    EXPECT_FALSE(r.Logged(kMismatch)) << r.log.substr(r.log.find(kMismatch) - 200, 600);
    EXPECT_EQ(r.Windows(), "GAME");
    EXPECT_TRUE(r.Logged("script: windows: HOME SETTING\n")) << "settings was not on top";
    kbtest::Shot a(before), b(held), c(after);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    // The held shape left its slot (the tray's middle slot no longer shows it).
    size_t differ = 0, all = 0;
    for (float y = 1390; y < 1510; y += 4)
        for (float x = 330; x < 470; x += 4, ++all)
            differ += !a.At(x, y).Near(b.At(x, y), 24);
    EXPECT_GT(differ, all / 8) << "no shape lifted from the tray";
    for (const auto& f : {before, held, after})
        std::filesystem::remove(f);
}

TEST(DrawCacheRunTest, EveryFrameOfADailyChallengeSolvedMatchesAFullWalk) {
    VerifyMode verify;
    TempDir data;
    ASSERT_EQ(std::system(("python3 " + std::string(KB_SOURCE_DIR) + "/scripts/demo/puzzle-profile.py " +
                           data.str() + " >/dev/null")
                              .c_str()),
              0);
    // From the saved game's drop to the challenges: the level solved by its answer, its reward shown
    // (bench/budgets.py's PUZZLE_LIST).
    const auto r =
        kbtest::RunScript(data,
                          "wait 5\ntap 540 1230\nwait 1.5\ndrag 144 1450 200 1540 0.5\nwait 3\n"
                          "tap 740 1265\nwait 4\ntap 108 116\nwait 1\ntap 340 1265\nwait 0.5\nwindows\n"
                          "drag 144 1570 492 826 0.5\nwait 0.6\ndrag 400 1570 396 874 0.5\nwait 0.6\n"
                          "drag 656 1570 204 1162 0.5\nwait 5.5\ntap 200 1208\nwait 1.5\n"
                          "tap 540 1575\nwait 2.5\nwindows\nquit\n",
                          "--clock 1773144000000");
    ASSERT_EQ(r.exitCode, 0) << r.log.substr(0, 3000);
    EXPECT_FALSE(r.Logged(kMismatch)) << r.log.substr(r.log.find(kMismatch) - 200, 600);
    EXPECT_TRUE(r.Logged("script: windows: PuzzleGame\n")) << "the level was not on top";
    EXPECT_NE(r.Windows().find("PuzzleReward"), std::string::npos) << r.Windows();
}

} // namespace
