// The last chance through the real program, headless, with the shipped ad settings (banner shown): a
// saved endless game that is stuck while an item in stock would free a shape waits on the item. Its
// button pulses beside a prompt; using it goes on with the game, "No thanks" or the time out ends it
// with the failure window, and a kill while the prompt shows loses nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRun.h"
#include "Players.h"
#include "Shot.h"
#include "rules/game/LastChance.h"

namespace {

namespace fs = std::filesystem;
using kbtest::GameLayout;
using kbtest::Rgb;
using kbtest::Shot;
using kbtest::TempDir;

// No square (9) and no flat bar of three (3) fits; the magnet lifts the gaps to the top, where columns
// 0 and 1 leave a square free; a standing bar of three (4) fits column 0. No line is full before or
// after the fall.
const std::vector<std::string> kStuck = {
    ".########.", ".#.#.#.#.#", ".####.####", "..########", ".#.#.#.#.#",
    ".##.######", "..########", ".#.#.#.#.#", ".######.##", ".#########",
};
constexpr int kSavedScore = 120;

void WriteStuckGame(const TempDir& data, const std::vector<int>& slots, float rotates, float magnets) {
    kbtest::WriteSave(data, [&](kb::UserDataMgr& user) {
        user.Prefs().HasFinishGuide = true;
        user.SetLevel(10);
        user.SetBlockRotate(rotates);
        user.SetMagnet(magnets);
        auto game = std::make_shared<kb::SingleGameData>();
        game->puzzlePanelLst = std::make_shared<kb::BlockBoard>();
        for (const auto& r : kStuck) {
            kb::BlockRow row;
            for (char c : r)
                row.push_back(c == '.' ? kb::BlockInfo{} : kb::BlockInfo{1, "", kb::BlockType::normal, 3});
            game->puzzlePanelLst->push_back(std::move(row));
        }
        game->puzzlePrepareList = std::make_shared<kb::SlotList>(slots.begin(), slots.end());
        game->score = kSavedScore;
        auto all = std::make_shared<kb::BlockGameData>();
        all->gameType = kb::GameType::Normal;
        all->gameDataDic.emplace();
        (*all->gameDataDic)[kb::GameType::Normal] = game;
        user.Prefs().mGameData = all;
    });
}

// Where the game screen has its item buttons and the prompt with the banner on 9:16: the buttons'
// row ends 120 units higher than authored (1716).
constexpr float kItemsTop = 1716 - GameLayout::kBanner;
constexpr float kRotateX = 130, kMagnetX = 340, kItemsY = kItemsTop + 94;
constexpr float kNoX = 752, kNoY = kItemsTop + 133;
const std::string kIntoTheGame = "wait 4.5\ntap 540 1230\nwait 1.0\n";

// The prompt's pale bubble right of the buttons (a corner of it, clear of its text and button).
bool PromptShown(const Shot& s) {
    return s.At(500, kItemsTop + 30).Near({255, 246, 222}, 12) &&
           s.At(1010, kItemsTop + 160).Near({255, 246, 222}, 12);
}
// How much of an item button's face differs between two shots (it pulses: it swells and shrinks in
// 0.8 s, so of two shots 0.1 s and 0.25 s after a first at least one differs from it).
int FaceDiffers(const Shot& a, const Shot& b, float x) {
    int n = 0;
    for (float dy = -80; dy <= 80; dy += 8)
        for (float dx = -80; dx <= 80; dx += 8)
            n += !a.At(x + dx, kItemsY + dy).Near(b.At(x + dx, kItemsY + dy), 6);
    return n;
}
kb::SingleGameData SavedGame(const TempDir& data) {
    kb::PrefsInfo p = kbtest::ReadProfile(data);
    auto g = (*p.mGameData->gameDataDic)[kb::GameType::Normal];
    return g ? *g : kb::SingleGameData{};
}
bool Filled(const kb::SingleGameData& g, int x, int y) {
    return g.puzzlePanelLst &&
           (*g.puzzlePanelLst)[static_cast<size_t>(y)][static_cast<size_t>(x)].type != kb::BlockType::empty;
}

struct Taken {
    const char* name;
    std::vector<int> slots;
    float rotates, magnets;
    const char* offered; // as the log names it
    float buttonX;
    bool turnFirst;     // the shape is tapped (turned) before it is dragged
    float cellX, cellY; // where the freed shape is then dropped (the centre of its cells)
    int cellFilledX, cellFilledY;
};

void PrintTo(const Taken& t, std::ostream* os) {
    *os << t.name;
}

class LastChanceTaken : public ::testing::TestWithParam<Taken> {};

TEST_P(LastChanceTaken, UsingTheItemGoesOnWithTheGame) {
    const Taken& c = GetParam();
    TempDir data;
    WriteStuckGame(data, c.slots, c.rotates, c.magnets);
    const fs::path a = data.path() / "a.png", b = data.path() / "b.png", b2 = data.path() / "b2.png",
                   used = data.path() / "used.png", placed = data.path() / "placed.png";
    const GameLayout g;
    const auto run = kbtest::RunScript(
        data, kIntoTheGame + "shot " + a.string() + "\nwait 0.1\nshot " + b.string() + "\nwait 0.15\nshot " +
                  b2.string() + "\nwindows\n" + "tap " + GameLayout::Pair(c.buttonX, kItemsY) +
                  "\nwait 1.0\nshot " + used.string() + "\n" +
                  (c.turnFirst ? "tap " + g.Slot(0) + "\nwait 0.5\n" : std::string()) + "drag " + g.Slot(0) +
                  " " + g.Finger(c.cellX, c.cellY) + " 0.3\nwait 1.0\nshot " + placed.string() +
                  "\nwait 8\nwindows\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged(std::string("the board is stuck and the ") + c.offered + " would free a shape"))
        << run.log;

    const Shot sa(a.string()), sb(b.string()), sb2(b2.string()), su(used.string()), sp(placed.string());
    ASSERT_TRUE(sa.ok() && sb.ok() && sb2.ok() && su.ok() && sp.ok());
    EXPECT_TRUE(PromptShown(sa)) << kbtest::ToText(sa.At(500, kItemsTop + 30));
    const float other = c.buttonX == kMagnetX ? kRotateX : kMagnetX;
    EXPECT_GT(std::max(FaceDiffers(sa, sb, c.buttonX), FaceDiffers(sa, sb2, c.buttonX)), 10)
        << "the offered item's button pulses";
    EXPECT_EQ(FaceDiffers(sa, sb, other) + FaceDiffers(sa, sb2, other), 0) << "the other one rests";
    EXPECT_FALSE(PromptShown(su)) << "the prompt goes once the item is used";

    // The game went on: a shape was placed, and no game over followed.
    EXPECT_NE(run.log.find("script: windows: GAME\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.Windows(), "GAME");
    EXPECT_FALSE(run.Logged("the game ends")) << run.log;
    const kb::SingleGameData game = SavedGame(data);
    EXPECT_GT(game.score, kSavedScore) << "the placement scored";
    EXPECT_TRUE(Filled(game, c.cellFilledX, c.cellFilledY));
    EXPECT_FALSE(sp.At(g.CellX(static_cast<float>(c.cellFilledX)), g.CellY(static_cast<float>(c.cellFilledY)))
                     .Near(su.At(g.CellX(static_cast<float>(c.cellFilledX)),
                                 g.CellY(static_cast<float>(c.cellFilledY))),
                           6))
        << "the shape shows where it landed";
}

INSTANTIATE_TEST_SUITE_P(
    Items, LastChanceTaken,
    ::testing::Values(
        // After the fall columns 0 and 1 are free at the top: a square there fills column 1 (which
        // clears) and leaves column 0's two cells.
        Taken{"Magnet", {9, 9, 9, -1}, 0, 1, "magnet", kMagnetX, false, 0.5f, 0.5f, 0, 0},
        // Rotate mode on: the bar, turned by a tap, stands in column 0 (the turn spends one of the two;
        // with the last one spent rotate mode would go off and the game would end).
        Taken{"Rotate", {3, 3, 3, -1}, 2, 0, "rotate", kRotateX, true, 0, 1, 0, 2}),
    [](const ::testing::TestParamInfo<Taken>& i) { return std::string(i.param.name); });

// Saying no or waiting both end the game as it ends without the offer: greyed board, tip, failure
// window, and the saved game reset.
TEST(LastChanceRun, NoThanksOrTheTimeOutEndsTheGame) {
    struct Case {
        const char* name;
        std::string act;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no thanks", "tap " + GameLayout::Pair(kNoX, kNoY) + "\n", "is not taken; the game ends"},
        {"time out", "wait " + std::to_string(kb::kLastChanceSeconds + 0.5f) + "\n",
         "timed out; the game ends"},
    };
    for (const auto& c : cases) {
        TempDir data;
        WriteStuckGame(data, {9, 9, 9, -1}, 0, 1);
        const fs::path offered = data.path() / "offered.png", failed = data.path() / "failed.png";
        const auto run = kbtest::RunScript(data, kIntoTheGame + "shot " + offered.string() + "\n" + c.act +
                                                     "wait 7\nshot " + failed.string() + "\nwindows\nquit\n");
        ASSERT_EQ(run.exitCode, 0) << c.name << "\n" << run.log;
        EXPECT_TRUE(run.Logged(c.logged)) << c.name << "\n" << run.log;
        EXPECT_NE(run.Windows().find("GAME_FAILED"), std::string::npos) << c.name << ": " << run.Windows();
        const Shot so(offered.string()), sf(failed.string());
        ASSERT_TRUE(so.ok() && sf.ok()) << c.name;
        EXPECT_TRUE(PromptShown(so)) << c.name;
        EXPECT_FALSE(PromptShown(sf)) << c.name;
        // The failure window's pale panel, over the first slot.
        const Rgb panel = sf.At(200, 1420);
        EXPECT_TRUE(panel.r > 230 && panel.g > 230 && panel.b > 220)
            << c.name << ": " << kbtest::ToText(panel);
        EXPECT_FALSE(so.At(200, 1420).Near(panel, 20)) << c.name;
        const kb::SingleGameData game = SavedGame(data);
        EXPECT_EQ(game.score, 0) << c.name << ": the ended game is reset";
        EXPECT_FALSE(Filled(game, 1, 0)) << c.name;
        // The magnet was not spent.
        EXPECT_FLOAT_EQ(kbtest::ReadProfile(data).UserItemDic[static_cast<int>(kb::ItemType::Magnet)], 1)
            << c.name;
    }
}

// Killed while the prompt shows, the game is still the game in progress: the next start has the same
// stuck board and score, and offers the item again.
TEST(LastChanceRun, AKillDuringThePromptLosesNothingAndTheOfferComesAgain) {
    TempDir data;
    WriteStuckGame(data, {9, 9, 9, -1}, 0, 1);
    const fs::path offered = data.path() / "offered.png", again = data.path() / "again.png";
    std::string log;
    const bool killed = kbtest::RunScriptAndKillWhen(
        data, kIntoTheGame + "shot " + offered.string() + "\nwait 600\n",
        [&] { return Shot(offered.string()).ok(); }, log);
    ASSERT_TRUE(killed) << log;
    EXPECT_NE(log.find("the magnet would free a shape"), std::string::npos) << log;
    EXPECT_TRUE(PromptShown(Shot(offered.string())));
    kb::SingleGameData game = SavedGame(data);
    EXPECT_EQ(game.score, kSavedScore);
    EXPECT_TRUE(Filled(game, 1, 0));

    const auto run = kbtest::RunScript(data, kIntoTheGame + "shot " + again.string() + "\nwindows\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("the magnet would free a shape")) << run.log;
    EXPECT_EQ(run.Windows(), "GAME");
    const Shot sa(again.string()), so(offered.string());
    ASSERT_TRUE(sa.ok());
    EXPECT_TRUE(PromptShown(sa));
    const GameLayout g;
    int same = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            same += sa.At(g.CellX(x), g.CellY(y)).Near(so.At(g.CellX(x), g.CellY(y)), 6);
    EXPECT_EQ(same, 100) << "the same board";
    game = SavedGame(data);
    EXPECT_EQ(game.score, kSavedScore);
}

} // namespace
