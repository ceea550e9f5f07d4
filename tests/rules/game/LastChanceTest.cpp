// The last chance of a stuck endless game: which item in stock would free a shape.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/GameSession.h"
#include "rules/game/LastChance.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PlayerTestEnv.h"
#include "rules/player/UserDataMgr.h"

using kb::BlockType;
using kb::BoardState;
using kb::GameState;
using kb::LastChanceItem;

namespace {

// Column 0 is empty and every other column has a gap, so no line is full before or after a fall.
// Column 1 has two single gaps, the others one or three apart. No square and no flat bar of three
// fits; the magnet lifts the gaps to the top, where columns 0 and 1 leave a square free; a standing
// bar of three fits column 0.
const std::vector<std::string> kGaps = {
    ".########.", ".#.#.#.#.#", ".####.####", "..########", ".#.#.#.#.#",
    ".##.######", "..########", ".#.#.#.#.#", ".######.##", ".#########",
};
// The same with a single gap in column 1: after the fall every pair of columns holds one with a
// single free cell, so still no square fits.
const std::vector<std::string> kNoSquare = {
    ".########.", ".#.#.#.#.#", ".####.####", "..########", ".#.#.#.#.#",
    ".##.######", ".#########", ".#.#.#.#.#", ".######.##", ".#########",
};
// Every gap already at the top: the magnet moves nothing, and no square fits.
const std::vector<std::string> kFallen = {
    "..........", ".#.#.#.#.#", ".#.#.#.#.#", ".#########", ".#########",
    ".#########", ".#########", ".#########", ".#########", ".#########",
};

BoardState Picture(const std::vector<std::string>& rows) {
    BoardState b;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] != '.')
                b.At(static_cast<int>(x), static_cast<int>(y)) = {BlockType::normal, 1, 1, false};
    return b;
}

class LastChanceTest : public kbtest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The test catalogue and a 3 x 3 block (id 30), which no board below leaves room for.
        std::string shapes = kbtest::kTestShapes;
        shapes.insert(shapes.find(R"({"id": 20)"), R"({"id": 30, "grid": ["###", "###", "###"]}, )");
        std::string rates = kbtest::kTestRates;
        rates.insert(rates.find(R"({"shape": 20)"),
                     R"({"shape": 30, "normal": [0, 0, 0], "hell": [0, 0]}, )");
        kbtest::LoadTables(shapes, rates);
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Normal);
    }
    kb::ShapeLookup lookup = [](int id) { return Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(id); };
};

// Shapes: 9 the square (no turns), 3 the flat bar of three (turns to 4), 101 the single cell, 30 the
// 3 x 3 block.
TEST_F(LastChanceTest, TheItemThatWouldFreeAShapeIsOffered) {
    struct Case {
        const char* name;
        const std::vector<std::string>& board;
        std::array<int, 4> places;
        bool rotateMode;
        kb::ItemStock stock;
        bool magnetFrees, rotateFrees;
        LastChanceItem offered;
    };
    const std::vector<Case> cases = {
        {"the magnet makes the squares fit",
         kGaps,
         {9, 9, 9, -1},
         false,
         {1, 5},
         true,
         false,
         LastChanceItem::Magnet},
        {"the magnet frees only the holder's square",
         kGaps,
         {30, 30, 30, 9},
         false,
         {1, 0},
         true,
         false,
         LastChanceItem::Magnet},
        {"the magnet leaves the squares stuck",
         kNoSquare,
         {9, 9, 9, -1},
         false,
         {1, 5},
         false,
         false,
         LastChanceItem::None},
        {"nothing falls", kFallen, {9, 9, 9, -1}, false, {1, 0}, false, false, LastChanceItem::None},
        {"no magnet left", kGaps, {9, 9, 9, -1}, false, {0, 5}, false, false, LastChanceItem::None},
        {"a turned bar fits", kGaps, {3, 3, 3, -1}, false, {0, 1}, false, true, LastChanceItem::Rotate},
        {"a turn helps no square", kGaps, {9, 9, 9, -1}, false, {0, 1}, false, false, LastChanceItem::None},
        {"no rotate left", kGaps, {3, 3, 3, -1}, false, {0, 0}, false, false, LastChanceItem::None},
        {"both would do: the rotate item",
         kGaps,
         {9, 3, 3, -1},
         false,
         {1, 1},
         true,
         true,
         LastChanceItem::Rotate},
        {"both would do, no rotate left: the magnet",
         kGaps,
         {9, 3, 3, -1},
         false,
         {1, 0},
         true,
         false,
         LastChanceItem::Magnet},
        {"rotate mode already on: the magnet still may",
         kGaps,
         {9, 9, 9, -1},
         true,
         {1, 1},
         true,
         false,
         LastChanceItem::Magnet},
        {"rotate mode already on and a bar turns: not stuck",
         kGaps,
         {3, 3, 3, -1},
         true,
         {1, 1},
         false,
         false,
         LastChanceItem::None},
        {"a shape fits: not stuck",
         kGaps,
         {9, 101, 9, -1},
         false,
         {1, 1},
         false,
         false,
         LastChanceItem::None},
        {"the holder hint applies: not stuck",
         kGaps,
         {9, -1, -1, -1},
         false,
         {1, 1},
         false,
         false,
         LastChanceItem::None},
    };
    for (const auto& c : cases) {
        GameState st;
        st.board = Picture(c.board);
        st.places = c.places;
        kb::TurnRules rules;
        rules.rotateMode = c.rotateMode;
        if (c.name == std::string("nothing falls")) {
            EXPECT_TRUE(kb::MagnetMoves(st.board).empty());
        }
        const kb::LastChance got = kb::FindLastChance(st, rules, c.stock, lookup);
        EXPECT_EQ(got.magnetFrees, c.magnetFrees) << c.name;
        EXPECT_EQ(got.rotateFrees, c.rotateFrees) << c.name;
        EXPECT_EQ(got.offered, c.offered) << c.name;
        EXPECT_EQ(static_cast<bool>(got), c.offered != LastChanceItem::None) << c.name;
    }
}

TEST_F(LastChanceTest, TutorialAndPuzzleRulesHaveNone) {
    GameState st;
    st.board = Picture(kGaps);
    st.places = {9, 9, 9, -1};
    for (int mode : {1, 2}) {
        kb::TurnRules rules;
        rules.puzzleMode = mode;
        rules.guided = mode == 1;
        EXPECT_FALSE(kb::FindLastChance(st, rules, {5, 5}, lookup)) << "mode " << mode;
    }
}

// The session reads the stock: a magnet counts only once its button is unlocked.
class LastChanceSessionTest : public kbtest::PlayerEnv {
protected:
    void SetUp() override {
        PlayerEnv::SetUp();
        Kestro::LogUtil::SetQuiet(true);
        kbtest::LoadTables();
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Normal);
        Kestro::app().Get<kb::UserDataMgr>().Prefs().HasFinishGuide = true;
        Kestro::app().Get<kb::BlockGameMgr>().SetgameType(kb::GameType::Normal);
        Kestro::app().Get<kb::BlockGameMgr>().RestartGame();
    }
    void TearDown() override {
        Kestro::app().Forget<kb::BlockFactory>();
        PlayerEnv::TearDown();
        Kestro::LogUtil::SetQuiet(false);
    }
    void ResetSingletons() override {
        Kestro::app().Forget<kb::BlockGameMgr>();
        kb::BlockGameMgr::SetGuideSteps(nullptr);
        Kestro::app().Forget<kb::ScoreMgr>();
        PlayerEnv::ResetSingletons();
    }
    kb::GamePanel panel;
    kb::GameSession session{panel};
    std::array<kb::BlockCreater, 3> slots;
    kb::BlockTemp holder;
};

TEST_F(LastChanceSessionTest, TheMagnetCountsOnceUnlockedAndUsingItGoesOn) {
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    auto& mgr = Kestro::app().Get<kb::BlockGameMgr>();
    auto& rows = *mgr.puzzlePanelLst();
    for (size_t y = 0; y < kGaps.size(); ++y)
        for (size_t x = 0; x < kGaps[y].size(); ++x)
            if (kGaps[y][x] == '#')
                rows[y][x] = kb::BlockInfo{1, "", BlockType::normal, 2};
    mgr.SyncPrepareBlock({9, 9, 9, -1});
    user.SetMagnet(1);
    user.SetBlockRotate(0);
    const kb::SessionResult start = session.StartEndless({&slots[0], &slots[1], &slots[2]}, &holder);
    ASSERT_TRUE(start.stuck) << "the verdict stays stuck";

    auto limits = user.limits();
    limits.UnlockMagnetLevelLimit = 3;
    user.SetLimits(limits);
    user.SetLevel(2);
    EXPECT_FALSE(session.LastChanceNow()) << "the magnet's button is not shown yet";
    user.SetLevel(3);
    EXPECT_EQ(session.LastChanceNow().offered, LastChanceItem::Magnet);

    // Taking it is the magnet as ever: the item spent, the game goes on.
    const kb::SessionResult used = session.Magnet();
    EXPECT_FALSE(used.magnet.empty());
    EXPECT_FALSE(used.stuck);
    EXPECT_FLOAT_EQ(user.Magnet(), 0);
    EXPECT_FALSE(session.LastChanceNow()) << "nothing left to offer once the game goes on";
}

} // namespace
