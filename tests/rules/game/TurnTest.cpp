// The turn as a function: the board value, one placement or park played on a game state, and the
// puzzle goal counted from the turns.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "defs/App.h"
#include "rules/game/GameSession.h"
#include "rules/game/Turn.h"

using kb::BlockType;
using kb::BoardState;
using kb::CellPos;
using kb::GameState;
using kb::Placement;
using kb::TurnResult;
using kb::TurnRules;

namespace {

// '.' free, '1'..'9' a filled cell with that life, 't' a filled single-life target, 'o' a free target.
BoardState Picture(const std::vector<std::string>& rows) {
    // Rows may be short or left out; cells that are not drawn keep the state of a new board, so
    // {"1"} fills just (0,0). Columns run along x and strings along y.
    BoardState b;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            auto& c = b.At(static_cast<int>(x), static_cast<int>(y));
            const char ch = rows[y][x];
            // Set before the early continue, so that 'o' stays a target although nothing fills it.
            c.target = ch == 't' || ch == 'o';
            if (ch == '.' || ch == 'o')
                continue;
            c.type = BlockType::normal;
            // '2' gives life 2. Any character outside the legend above would end up here as a
            // filled cell with a meaningless life.
            c.life = ch == 't' ? 1 : ch - '0';
            c.color = 1;
        }
    return b;
}

class TurnTest : public kbtest::CoreFixture {
protected:
    // The catalogue of the factory current at each call (the fixture rebuilds it in SetUp).
    kb::ShapeLookup lookup = [](int id) { return Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(id); };
    int draws = 0;
    // Always hands out 101, the shape that fills a single gap, so a refill is predictable, while
    // the counter shows whether a turn drew at all.
    kb::ShapeDraw draw = [this] {
        ++draws;
        return 101;
    };
};

TEST_F(TurnTest, PointsCountEveryClearedLineWholeWithTheShapesValueInEndlessGames) {
    // Column 4 is full except at (4,3), and so is row 3. One single cell placed there completes
    // both lines.
    std::vector<std::string> crossing(10, "....1.....");
    crossing[3] = "1111.11111";
    struct Case {
        const char* name;
        std::vector<std::string> board;
        // -1 is an endless game, where the shape's own value is added. 1 and 2 are puzzle modes
        // without that value, and in 2 just the cleared targets score.
        int puzzleMode;
        int points;
        int lines;
        CellPos check;
        // Life left in the checked cell. Each cleared line through a cell takes one life and the
        // result is not held at zero, so the single-life crossing ends at 1 - 2 = -1.
        int lifeAfter;
    };
    const int single = Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(101)->value;
    const std::vector<Case> cases = {
        {"nothing cleared: the value", {}, -1, single, 0, {4, 3}, 1},
        {"a row and a column: the crossing twice", crossing, -1, 20 + single, 2, {4, 3}, -1},
        {"the same in a puzzle level: no value", crossing, 1, 20, 2, {4, 3}, -1},
        {"a ban cell survives its row and counts nothing",
         {"", "", "", "1112.11111"},
         -1,
         9 + single,
         1,
         {3, 3},
         1},
        {"targets only: a plain row scores nothing", {"", "", "", "1111.11111"}, 2, 0, 1, {0, 3}, 0},
        {"targets only: each cleared target counts", {"", "", "", "t1t1.11111"}, 2, 2, 1, {0, 3}, 0},
    };
    for (const auto& c : cases) {
        GameState st;
        st.board = Picture(c.board);
        st.places = {101, -1, -1, -1};
        TurnRules rules;
        rules.puzzleMode = c.puzzleMode;
        // The placement reads: from place 0, reference cell on (4,3), no turns.
        const TurnResult r = kb::PlayTurn(st, Placement{0, {4, 3}, 0}, rules, lookup, draw);
        ASSERT_EQ(r.kind, TurnResult::Kind::Placed) << c.name;
        EXPECT_EQ(r.points, c.points) << c.name;
        EXPECT_EQ(static_cast<int>(r.board.lines.size()), c.lines) << c.name;
        EXPECT_EQ(st.board.At(c.check.x, c.check.y).life, c.lifeAfter) << c.name;
    }
    // A two-life cell where a full row and a full column cross loses both lives, and counts in both.
    std::vector<std::string> ban(10, ".....1....");
    // The 2 stands at (5,3), where the full row meets the full column. Compare the ban cell in the
    // table, which lies on one line, keeps a life and is left out of the points: 9 instead of 10.
    ban[3] = "1111121111";
    BoardState b = Picture(ban);
    const kb::BoardTurn t = kb::ClearFullLines(b, {});
    EXPECT_EQ(t.lines.size(), 2u);
    EXPECT_EQ(b.At(5, 3).type, BlockType::empty);
    EXPECT_EQ(t.clearPoints, 20);
    EXPECT_TRUE(t.survived.empty());
}

TEST_F(TurnTest, RefusedTurnsLeaveTheStateAlone) {
    GameState st;
    st.board = Picture({"1"});
    st.places = {3, -1, -1, -1};
    TurnRules guided;
    guided.guided = true;
    // Marks (2,2) alone. The bar of three laid there would also cover (3,2) and (4,2), which are
    // not answer cells, so one matching cell is not enough.
    guided.guideCells.set(2 + 10 * 2);
    const struct {
        const char* name;
        Placement p;
        TurnRules rules;
    } cases[] = {
        {"a filled cell", {0, {0, 0}, 0}, {}},
        {"past the edge", {0, {8, 5}, 0}, {}},
        {"an empty slot", {1, {2, 2}, 0}, {}},
        {"an empty holder", {kb::kHolderPlace, {2, 2}, 0}, {}},
        {"no such turn", {0, {2, 2}, 2}, {}},
        {"no such place", {7, {2, 2}, 0}, {}},
        {"a negative place", {-1, {2, 2}, 0}, {}},
        {"the tutorial: not the answer's cells", {0, {2, 2}, 0}, guided},
    };
    for (const auto& c : cases) {
        // Each case plays on a fresh copy, and the whole state is compared afterwards, so a
        // refusal that had already taken the shape from its slot would show.
        GameState copy = st;
        const TurnResult r = kb::PlayTurn(copy, c.p, c.rules, lookup, draw);
        EXPECT_EQ(r.kind, TurnResult::Kind::Refused) << c.name;
        EXPECT_EQ(copy, st) << c.name;
    }
    // A refused turn must not use up a draw either.
    EXPECT_EQ(draws, 0);
}

TEST_F(TurnTest, EndlessGamesRefillWhenTheLastSlotEmptiesAndJudgeTheNewShapes) {
    GameState st;
    // Three slots followed by the holder, with -1 for an empty place. The holder's shape does not
    // keep the slots from counting as empty.
    st.places = {101, -1, -1, 3};
    // Placing the last slot shape draws three; the holder's shape stays.
    TurnResult r = kb::PlayTurn(st, Placement{0, {0, 0}, 0}, {}, lookup, draw);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.refilled);
    EXPECT_EQ(r.refill, (std::array<int, 3>{101, 101, 101}));
    EXPECT_EQ(st.places, (std::array<int, 4>{101, 101, 101, 3}));
    EXPECT_FALSE(r.verdict.stuck);
    // A puzzle level never refills.
    GameState level;
    level.places = {101, -1, -1, -1};
    TurnRules puzzle;
    puzzle.puzzleMode = 1;
    r = kb::PlayTurn(level, Placement{0, {0, 0}, 0}, puzzle, lookup, draw);
    EXPECT_FALSE(r.refilled);
    EXPECT_TRUE(level.SlotsEmpty());
    // Still the three draws of the endless game, so the puzzle turn asked for none.
    EXPECT_EQ(draws, 3);
}

TEST_F(TurnTest, ATurnedPlacementUsesTheTurnedRecordAndSaysSo) {
    GameState st;
    st.places = {3, 101, -1, -1};
    // Unturned, the bar would reach from column 9 to 11 and be refused. One turn stands it upright
    // over rows 7 to 9, which just fits.
    const TurnResult r = kb::PlayTurn(st, Placement{0, {9, 7}, 1}, {}, lookup, draw);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.turned);
    // The result keeps both ids: the shape that was held in the slot and the turned record whose
    // cells were laid.
    EXPECT_EQ(r.shapeId, 3);
    EXPECT_EQ(r.recordId, 4);
    EXPECT_EQ(r.board.filled, (std::vector<CellPos>{{9, 7}, {9, 8}, {9, 9}}));
}

TEST_F(TurnTest, ParkingMovesTheShapeClearsLinesAlreadyFullAndScoresNothing) {
    GameState st;
    st.board = Picture({"1111111111"});
    st.places = {3, -1, -1, -1};
    TurnResult r = kb::ParkTurn(st, 0, {}, lookup, draw);
    ASSERT_EQ(r.kind, TurnResult::Kind::Parked);
    EXPECT_EQ(r.points, 0);
    // The row was full before the turn, so the clear does not depend on a placement. It still
    // earns nothing, while the same row completed by a placement would score.
    EXPECT_EQ(r.board.lines.size(), 1u);
    EXPECT_EQ(st.places[kb::kHolderPlace], 3);
    // Moving the last shape into the holder empties the slots, so parking triggers a refill just
    // as placing does.
    EXPECT_TRUE(r.refilled);
    // The holder is taken now; a park in the tutorial while answer cells are set is refused too.
    EXPECT_FALSE(kb::ParkTurn(st, 1, {}, lookup, draw));
    GameState tut;
    tut.places = {3, -1, -1, -1};
    TurnRules guided;
    guided.guided = true;
    guided.guideCells.set(0);
    EXPECT_FALSE(kb::ParkTurn(tut, 0, guided, lookup, draw));
}

TEST_F(TurnTest, MagnetCompactsEachColumnAndKeepsColours) {
    BoardState b;
    b.At(2, 5) = {BlockType::normal, 1, 3, false};
    b.At(2, 7) = {BlockType::normal, 1, 5, false};
    b.At(4, 0) = {BlockType::normal, 2, 6, false}; // a ban cell gives up one life and stays
    const auto moves = kb::MagnetMoves(b);
    kb::ApplyMagnet(b, moves);
    // Row 9 is the bottom. The lower cell of the column lands first and the upper one on top of
    // it, so colour 5 ends below colour 3.
    EXPECT_EQ(b.At(2, 9).color, 5);
    EXPECT_EQ(b.At(2, 8).color, 3);
    EXPECT_FALSE(b.Filled(2, 5));
    EXPECT_FALSE(b.Filled(2, 7));
    // The two lives are split, not copied: one stays at the top and one falls to the bottom with
    // the same colour.
    EXPECT_EQ(b.At(4, 0).life, 1);
    EXPECT_EQ(b.At(4, 9).life, 1);
    EXPECT_EQ(b.At(4, 9).color, 6);
}

TEST_F(TurnTest, TheBoardValueRoundTripsThroughSavedRowsAndKeepsTargetsOnTheirRecords) {
    kb::GamePanel::Rows rows(10, std::vector<kb::BlockInfo>(10));
    // Saved rows are indexed by y, then x, so this is the cell (2,1). Its icon is what makes it a
    // target on the board.
    rows[1][2] = {2, "flower", BlockType::normal, 4};
    BoardState b = BoardState::FromRows(rows);
    EXPECT_EQ(b.At(2, 1), (kb::CellState{BlockType::normal, 2, 4, true}));
    b.At(2, 1) = {};
    b.At(0, 0) = {BlockType::normal, 1, 7, false};
    b.WriteTo(rows);
    // The board cell was reset, target flag included, yet writing back leaves the icon on the
    // saved record and empties just the block.
    EXPECT_EQ(rows[1][2].icon, "flower");
    EXPECT_EQ(rows[1][2].type, BlockType::empty);
    EXPECT_EQ(rows[0][0].color, 7);
    EXPECT_EQ(b.Text().substr(0, 3), "1g.");
}

// ---- the puzzle goal ---------------------------------------------------------------------------------

TEST_F(TurnTest, ACollectedTargetStaysCollectedWhenItsCellIsCoveredAgain) {
    // Two targets in row 0; a bar of two collects them; the cell is covered again; the goal holds.
    GameState st;
    st.board = Picture({"tt11111111"});
    // Assigning {} also wipes the target flag, so it has to be set again. The result is two free
    // targets, the same as drawing 'o'.
    st.board.At(0, 0) = {};
    st.board.At(0, 0).target = true;
    st.board.At(1, 0) = {};
    st.board.At(1, 0).target = true;
    kb::PuzzleGoal goal(2, st.board);
    EXPECT_EQ(goal.Need(), 2);
    st.places = {1, 101, -1, -1};
    TurnRules rules;
    rules.puzzleMode = 2;
    TurnResult r = kb::PlayTurn(st, Placement{0, {0, 0}, 0}, rules, lookup, draw);
    // The goal adds up what each turn reports instead of recounting the board, so every result has
    // to be passed in once. That is why the covered target below does not lower the count.
    goal.Count(r);
    EXPECT_EQ(r.points, 2);
    EXPECT_EQ(goal.Shown(), 2);
    r = kb::PlayTurn(st, Placement{1, {0, 0}, 0}, rules, lookup, draw); // covers a target again
    goal.Count(r);
    EXPECT_TRUE(kb::PuzzleGoal::Decided(st));
    EXPECT_TRUE(goal.Solved(st.board));
    EXPECT_EQ(goal.Shown(), 2);
}

TEST_F(TurnTest, ClearEveryBlockCountsPlacedShapesOnlyAndIsJudgedOnTheBoard) {
    GameState st;
    st.board = Picture({"11111111.."});
    kb::PuzzleGoal goal(1, st.board);
    // The need starts at the eight blocks on the board and grows by a shape's value when it is
    // placed. After the bar of two it matches the ten cells cleared from row 0.
    EXPECT_EQ(goal.Need(), 8);
    st.places = {1, 101, -1, -1};
    TurnRules rules;
    rules.puzzleMode = 1;
    TurnResult parked = kb::ParkTurn(st, 1, rules, lookup, draw);
    goal.Count(parked);
    EXPECT_EQ(goal.Need(), 8); // parking adds nothing
    TurnResult placed = kb::PlayTurn(st, Placement{0, {8, 0}, 0}, rules, lookup, draw);
    goal.Count(placed);
    EXPECT_EQ(goal.Need(), 8 + Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(1)->value);
    EXPECT_EQ(goal.Done(), 10);
    EXPECT_TRUE(kb::PuzzleGoal::Decided(st)); // the holder's shape is not looked at
    EXPECT_TRUE(goal.Solved(st.board));
    // One block put back by hand undoes the solution although no count has changed: in this mode
    // the board decides, not the numbers shown.
    st.board.At(0, 5) = {BlockType::normal, 1, 1, false};
    EXPECT_FALSE(goal.Solved(st.board));
}

} // namespace
