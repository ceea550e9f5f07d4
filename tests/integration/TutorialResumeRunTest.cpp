// The tutorial through the real program, headless, with the shipped ad settings (banner shown): a new
// player's tutorial killed mid-way begins again at its first step, from step 1's own board, whatever it
// had reached (the finished steps live in memory only). A step counts as done at the placement that
// meets its goal, not before.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRun.h"
#include "Shot.h"

namespace {

namespace fs = std::filesystem;
using kbtest::GameLayout;
using kbtest::Shot;
using kbtest::TempDir;

// A board cell shows a block (bright) rather than its empty or highlighted well (dark).
bool Block(const Shot& s, int x, int y) {
    const GameLayout g;
    const kbtest::Rgb c = s.At(g.CellX(static_cast<float>(x)), g.CellY(static_cast<float>(y)));
    return std::max({c.r, c.g, c.b}) > 150;
}
// The step's own board, by the cells that tell the shipped steps apart: step 1 has row 9
// "###...####", step 2 "#..###...#" under row 8 "#...#....#", step 3 column 4 filled at the top.
int StepShown(const Shot& s) {
    if (Block(s, 4, 0) && Block(s, 4, 1) && !Block(s, 0, 9))
        return 3;
    if (Block(s, 0, 9) && !Block(s, 1, 9) && !Block(s, 2, 9) && Block(s, 3, 9) && Block(s, 4, 8))
        return 2;
    if (Block(s, 0, 9) && Block(s, 2, 9) && !Block(s, 3, 9) && !Block(s, 4, 9) && !Block(s, 5, 9) &&
        Block(s, 1, 8) && !Block(s, 4, 8))
        return 1;
    return 0;
}
int Count(const std::string& log, const std::string& what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

struct Case {
    const char* name;
    std::string play; // after the tutorial has opened; ends with the shot that lets the kill go
    int killedIn;     // the step on screen at the kill
    int passed;       // the steps reported passed before it
};

TEST(TutorialResumeRun, KilledMidWayItBeginsAgainAtStepOne) {
    const GameLayout g;
    const std::string step1 = "drag " + g.Slot(0) + " " + g.Finger(4, 9) + " 0.4\nwait 3\n";
    const std::string step2Half = "drag " + g.Slot(0) + " " + g.Finger(1.5f, 9) + " 0.4\nwait 1\n";
    const std::string step2Rest = "drag " + g.Slot(1) + " " + g.Finger(7, 9) + " 0.4\nwait 0.3\n";
    const std::vector<Case> cases = {
        // The shape of step 1 lifted and held over the board: nothing placed.
        {"step 1 held mid-drag", "drag " + g.Slot(0) + " " + g.Finger(4, 5) + " 0.4 hold\nwait 0.5\n", 1, 0},
        // Step 1 done, step 2 half played (one of its two placements).
        {"step 2 half played", step1 + step2Half, 2, 1},
        // Step 2's second placement meets its goal; killed in the pause before step 3 shows.
        {"step 2 done, in its pause", step1 + step2Half + step2Rest, 2, 2},
    };
    for (const Case& c : cases) {
        TempDir data; // a new player: the game opens in the tutorial
        const fs::path atKill = data.path() / "kill.png", after = data.path() / "after.png";
        std::string log;
        const bool killed = kbtest::RunScriptAndKillWhen(
            data,
            "wait 5\nshot " + (data.path() / "start.png").string() + "\n" + c.play + "shot " +
                atKill.string() + "\nwait 600\n",
            [&] { return Shot(atKill.string()).ok(); }, log);
        ASSERT_TRUE(killed) << c.name << "\n" << log;
        const Shot start((data.path() / "start.png").string()), k(atKill.string());
        ASSERT_TRUE(start.ok() && k.ok()) << c.name;
        EXPECT_EQ(StepShown(start), 1) << c.name << ": the tutorial opens at step 1";
        EXPECT_EQ(Count(log, "EventMap: Guide_Pass"), c.passed) << c.name << "\n" << log;
        if (c.killedIn == 2 && c.passed == 1) {
            EXPECT_TRUE(Block(k, 1, 9) && Block(k, 2, 9))
                << c.name << ": the first placement of step 2 shows";
        }

        const auto run = kbtest::RunScript(data, "wait 5\nshot " + after.string() + "\nwindows\nquit\n");
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.log;
        EXPECT_EQ(run.Windows(), "GAME") << c.name;
        const Shot a(after.string());
        ASSERT_TRUE(a.ok()) << c.name;
        EXPECT_EQ(StepShown(a), 1) << c.name;
        EXPECT_TRUE(run.Logged("source:guide_1")) << c.name << "\n" << run.log;
        EXPECT_EQ(Count(run.log, "EventMap: Guide_Pass"), 0) << c.name << ": nothing passes by itself";
    }
}

} // namespace
