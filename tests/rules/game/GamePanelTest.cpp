// The board rules, driven headless through the same calls the shape views make.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "defs/App.h"

using kb::BlockType;
using kbtest::CoreFixture;

namespace {

class GamePanelTest : public CoreFixture {};

TEST_F(GamePanelTest, ResetGameBuildsFromTheSavedRowsAndTheSlotList) {
    rows[2][7] = kb::BlockInfo{1, "", BlockType::normal};
    Start({101, -1, 9, 3});
    EXPECT_EQ(panel.GetPuzzleItem(7, 2)->blockInfo(), &rows[2][7]); // a reference into the game data
    EXPECT_EQ(panel.GetPuzzleItem(7, 2)->posIndex(), (kb::CellPos{7, 2}));
    EXPECT_EQ(panel.GetPuzzleItem(10, 0), nullptr);
    EXPECT_EQ(panel.GetPuzzleItem(0, -1), nullptr);
    ASSERT_TRUE(slots[0].HasShape());
    EXPECT_EQ(slots[0].Shape()->info().id, 101);
    EXPECT_FALSE(slots[1].HasShape());
    EXPECT_EQ(slots[2].Shape()->info().id, 9);
    EXPECT_FLOAT_EQ(slots[2].Shape()->CreateDelay(), 0.2f);
    ASSERT_TRUE(holder.HasShape());
    EXPECT_EQ(holder.Shape()->info().id, 3);

    // A board change is a game-data change.
    panel.Cell(0, 0).Put();
    EXPECT_EQ(rows[0][0].type, BlockType::normal);
    EXPECT_EQ(rows[0][0].life, 1);
}

TEST_F(GamePanelTest, SlotCodesAndRandomRefill) {
    Start({}); // no saved list: three random draws
    for (auto& s : slots)
        EXPECT_TRUE(s.HasShape());
    EXPECT_FALSE(holder.HasShape());

    Start({-2, 77, -1, -1}); // an unknown id leaves its slot empty and is logged
    EXPECT_TRUE(slots[0].HasShape());
    EXPECT_FALSE(slots[1].HasShape());
    EXPECT_FALSE(slots[2].HasShape());
    EXPECT_NE(std::find(got.errors.begin(), got.errors.end(), "Block not found: id =77"), got.errors.end());
}

TEST_F(GamePanelTest, FitTestCountsOnlyFreeCellsOnTheBoard) {
    Start({-1, -1, -1, -1});
    auto* bar3 = Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(3); // 0:0,1:0,2:0
    // Free everywhere but the last two columns: every anchor there runs off the board.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 8; ++x)
            FillCell(x, y);
    EXPECT_FALSE(panel.CheckShapeCanPut(*bar3, false));

    for (BlockType blocker : {BlockType::normal, BlockType::shadow, BlockType::hint, BlockType::disable}) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                panel.Cell(x, y).SetType(BlockType::normal);
        panel.Cell(4, 4).SetType(BlockType::empty);
        panel.Cell(5, 4).SetType(BlockType::empty);
        panel.Cell(6, 4).SetType(BlockType::empty);
        EXPECT_TRUE(panel.CheckShapeCanPut(*bar3, false));
        panel.Cell(6, 4).SetType(blocker);
        EXPECT_FALSE(panel.CheckShapeCanPut(*bar3, false)) << kb::ToString(blocker);
    }
}

TEST_F(GamePanelTest, OnlyAUniquePlacementIsHighlighted) {
    Start({-1, -1, -1, -1});
    auto* square = Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(9);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            FillCell(x, y);
    for (auto [x, y] : {std::pair{3, 3}, {4, 3}, {3, 4}, {4, 4}})
        panel.Cell(x, y).Remove();
    EXPECT_TRUE(panel.CheckShapeCanPut(*square, true));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(panel.Cell(x, y).IsHighlight(), x >= 3 && x <= 4 && y >= 3 && y <= 4) << x << "," << y;

    panel.Cell(5, 3).Remove();
    panel.Cell(5, 4).Remove(); // a second placement: no hint at all
    EXPECT_TRUE(panel.CheckShapeCanPut(*square, true));
    EXPECT_FALSE(panel.hasBlockHighlight());

    // Picking the shape up shows the hint; the tutorial and puzzles skip the test entirely.
    panel.Cell(5, 3).Put();
    panel.Cell(5, 4).Put();
    auto s = Kestro::app().Get<kb::BlockFactory>().CreateBlock(9);
    panel.OnBlockBegin(s);
    EXPECT_TRUE(panel.Cell(3, 3).IsHighlight());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            FillCell(x, y);
    panel.SetPuzzleMode(1);
    EXPECT_TRUE(panel.CheckShapeCanPut(*square, true));
}

TEST_F(GamePanelTest, NegativeOffsetsReachUpFromTheAnchor) {
    Start({-1, -1, -1, -1});
    auto* corner = Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(14);
    ASSERT_EQ(corner->shape, "0:0,1:-1,1:0");
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            FillCell(x, y);
    for (auto [x, y] : {std::pair{3, 1}, {4, 0}, {4, 1}})
        panel.Cell(x, y).Remove();
    EXPECT_TRUE(panel.CheckShapeCanPut(*corner, true));
    EXPECT_TRUE(panel.Cell(4, 0).IsHighlight());
    EXPECT_TRUE(panel.Cell(3, 1).IsHighlight());
    panel.Cell(3, 1).Put();
    panel.Cell(3, 0).Remove(); // anchor on row 0: its top cell would be off the board
    EXPECT_FALSE(panel.CheckShapeCanPut(*corner, false));
}

TEST_F(GamePanelTest, RowAndColumnCrossingCountsTheCrossingTwice) {
    Start({101, -1, -1, -1});
    for (int i = 0; i < 10; ++i) {
        if (i != 5)
            FillCell(i, 3); // row 3 but (5, 3)
        if (i != 3)
            FillCell(5, i); // column 5 but (5, 3)
    }
    ASSERT_TRUE(Place(slots[0], 5, 3));
    ASSERT_EQ(got.scores, std::vector<int>{20 + 1}); // 19 cells, the crossing twice, plus the single's value
    EXPECT_EQ(rows[3][5].life, -1);
    EXPECT_EQ(rows[3][5].type, BlockType::empty);
    EXPECT_EQ(CountType(BlockType::normal), 0);

    // The cell is free again: filling it gives life 0 and it clears like any single-life cell.
    panel.Cell(5, 3).Put();
    EXPECT_EQ(rows[3][5].life, 0);
    EXPECT_EQ(rows[3][5].type, BlockType::normal);
    for (int x = 0; x < 10; ++x)
        if (x != 5)
            FillCell(x, 3);
    EXPECT_EQ(panel.CheckPuzzleRemove(), 10);
    EXPECT_EQ(TypeAt(5, 3), BlockType::empty);
}

TEST_F(GamePanelTest, BanCellSurvivesARowAndDiesAtACrossing) {
    Start({-1, -1, -1, -1});
    Fill({"", "", "", "", "", "", "", "###2######"});
    EXPECT_EQ(panel.CheckPuzzleRemove(), 9);
    EXPECT_EQ(TypeAt(3, 7), BlockType::normal);
    EXPECT_EQ(rows[7][3].life, 1);

    rows[7][3].life = 2;
    Fill({"", "", "", "", "", "", "", "###2######"});
    for (int y = 0; y < 10; ++y)
        if (y != 7)
            FillCell(3, y);
    EXPECT_EQ(panel.CheckPuzzleRemove(), 20);
    EXPECT_EQ(rows[7][3].life, 0);
    EXPECT_EQ(TypeAt(3, 7), BlockType::empty);
}

TEST_F(GamePanelTest, PuzzleType2CountsOnlyTargetCellsAndFliesThem) {
    Start({-1, -1, -1, -1}, 2);
    Fill({"##########"});
    rows[0][2].icon = "flower";
    rows[0][6].icon = "flower";
    EXPECT_EQ(panel.CheckPuzzleRemove(), 2);
    ASSERT_EQ(got.targets.size(), 2u);
    EXPECT_FLOAT_EQ(got.targets[0][0], 250.0f); // centre of (2, 0) in the headless layout
    EXPECT_FLOAT_EQ(got.targets[0][1], 50.0f);

    panel.SetPuzzleMode(1); // another puzzle type counts every cleared cell
    Fill({"##########"});
    EXPECT_EQ(panel.CheckPuzzleRemove(), 10);
}

TEST_F(GamePanelTest, DragPreviewShowsShadowsAndTheLinesItWouldClear) {
    Start({3, -1, -1, -1}); // bar3
    for (int x = 0; x < 7; ++x)
        FillCell(x, 0);
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    DragTo(s, 7, 0);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(TypeAt(x, 0), BlockType::hint);
    for (int x = 7; x < 10; ++x)
        EXPECT_EQ(TypeAt(x, 0), BlockType::shadow);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s->CellType(i), BlockType::hint);
    EXPECT_EQ(panel.Cell(8, 0).blockOnMe().Get(), s.get());

    DragTo(s, 2, 5); // moving on clears the old preview
    EXPECT_EQ(TypeAt(0, 0), BlockType::normal);
    EXPECT_EQ(TypeAt(8, 0), BlockType::empty);
    EXPECT_EQ(TypeAt(3, 5), BlockType::shadow);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s->CellType(i), BlockType::normal);
}

TEST_F(GamePanelTest, PartialDragsMarkNothing) {
    Start({3, -1, -1, -1});
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    DragTo(s, 8, 4); // the third cell is off the board
    EXPECT_EQ(CountType(BlockType::shadow), 0);
    FillCell(5, 4);
    DragTo(s, 4, 4); // one cell over a filled cell
    EXPECT_EQ(CountType(BlockType::shadow), 0);

    // Over the holder and the board at once: nothing on the board, the holder lights up.
    s->SetScreenOrigin({250.0f, 1050.0f},
                       100.0f); // centres (300|400|500, 1100): the last two over the holder
    panel.OnBlockMove(s);
    EXPECT_TRUE(holder.IsHighlight());
    EXPECT_EQ(CountType(BlockType::shadow), 0);
    // A vertical bar with its top cell on the board and the rest over the holder.
    auto v = Kestro::app().Get<kb::BlockFactory>().CreateBlock(4); // 0:0,0:1,0:2
    v->SetScreenOrigin({400.0f, 900.0f}, 100.0f); // centres at y 950 (board row 9), 1050, 1150 (holder)
    panel.OnBlockMove(v);
    EXPECT_EQ(CountType(BlockType::shadow), 0);
    EXPECT_TRUE(holder.IsHighlight());
}

TEST_F(GamePanelTest, ADropOverNothingIsRefused) {
    Start({3, -1, -1, -1});
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    DragTo(s, 8, 4);
    const kb::TurnResult r = panel.Drop(s);
    EXPECT_EQ(r.kind, kb::TurnResult::Kind::Refused);
    EXPECT_EQ(r.place, 0);
    EXPECT_EQ(got.sounds.back(), "drop_fail");
    EXPECT_TRUE(slots[0].HasShape()); // back in its slot
    EXPECT_TRUE(got.scores.empty());
    EXPECT_EQ(CountType(BlockType::normal), 0);
}

TEST_F(GamePanelTest, PlacementReportsWhatHappenedAndRefillsWhenAllSlotsAreEmpty) {
    Start({101, 101, 101, -1});
    const kb::TurnResult first = Place(slots[0], 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.kind, kb::TurnResult::Kind::Placed);
    EXPECT_EQ(first.place, 0);
    EXPECT_EQ(first.board.filled.size(), 1u);
    EXPECT_FALSE(first.refilled);
    EXPECT_EQ(got.scores, std::vector<int>{1});
    EXPECT_EQ(got.sounds.back(), "drop_board");
    EXPECT_FALSE(slots[0].HasShape());
    EXPECT_EQ(rows[0][0].type, BlockType::normal);

    ASSERT_TRUE(Place(slots[1], 1, 0));
    EXPECT_FALSE(slots[0].HasShape()); // one slot still holds a shape: no refill yet

    // The last shape goes to the holder: the three slots refill at once with random draws.
    auto last = slots[2].Shape();
    panel.OnBlockBegin(last);
    last->SetScreenOrigin({450.0f, 1150.0f}, 100.0f);
    panel.OnBlockMove(last);
    const kb::TurnResult parked = panel.Drop(last);
    ASSERT_EQ(parked.kind, kb::TurnResult::Kind::Parked);
    EXPECT_TRUE(parked.refilled);
    EXPECT_EQ(parked.points, 0);
    EXPECT_EQ(holder.Shape(), last);
    EXPECT_FALSE(holder.IsHighlight());
    EXPECT_EQ(got.sounds.back(), "drop_holder");
    for (auto& slot : slots)
        EXPECT_TRUE(slot.HasShape());
    EXPECT_EQ(got.scores.size(), 2u); // parking scores nothing

    // A shape taken from the holder and placed empties the holder.
    ASSERT_TRUE(Place(holder, 9, 9));
    EXPECT_FALSE(holder.HasShape());
}

TEST_F(GamePanelTest, PlacingARotatedShapeSpendsARotateItem) {
    Start({1, -1, -1, -1});
    auto s = slots[0].Shape();
    s->SetRotateInfo(Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(s->oriInfo().block_rotate));
    s->SetShowRotate(true);
    ASSERT_EQ(s->info().id, 2);
    ASSERT_TRUE(Place(slots[0], 0, 0));
    EXPECT_EQ(TypeAt(0, 1), BlockType::normal); // vertical
    EXPECT_EQ(rotateSpent, (std::vector<std::pair<int, std::string>>{{-1, "gameUse"}}));
}

TEST_F(GamePanelTest, ShapesThatFitNowhereAreGreyed) {
    Start({9, 101, -1, -1});
    EXPECT_TRUE(slots[0].Shape()->IsEnable());
    // A chequered board: single cells fit, a square does not.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if ((x + y) % 2)
                FillCell(x, y);
    panel.CheckBlocksCanPut();
    EXPECT_FALSE(slots[0].Shape()->IsEnable());
    EXPECT_EQ(slots[0].Shape()->CellType(0), BlockType::disable);
    EXPECT_TRUE(slots[1].Shape()->IsEnable());

    panel.SetPuzzleMode(1); // tutorial and puzzles never grey
    panel.CheckBlocksCanPut();
    EXPECT_TRUE(slots[0].Shape()->IsEnable());
}

TEST_F(GamePanelTest, TutorialOnlyAcceptsTheHighlightedCells) {
    Start({101, -1, -1, -1}, 1);
    panel.SetGuideMode(true);
    panel.Cell(4, 4).SetHighlight(true);
    auto s = slots[0].Shape();
    DragTo(s, 3, 4);
    EXPECT_EQ(CountType(BlockType::shadow), 0);
    DragTo(s, 4, 4);
    EXPECT_EQ(TypeAt(4, 4), BlockType::shadow);
    const kb::TurnResult r = panel.Drop(s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.points, 0);            // no shape value outside endless games
    EXPECT_FALSE(slots[0].HasShape()); // and no refill
}

TEST_F(GamePanelTest, MagnetCompactsEachColumnDownward) {
    Start({-1, -1, -1, -1});
    FillCell(2, 5);
    FillCell(2, 7);
    panel.ApplyMagnet();
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(TypeAt(2, y) == BlockType::normal, y == 8 || y == 9) << y;

    // A cell already at the bottom stays; one moving into a cell that is leaving follows it down.
    for (auto& row : rows)
        row.assign(10, kb::BlockInfo{});
    Start({-1, -1, -1, -1});
    FillCell(0, 9);
    FillCell(0, 3);
    FillCell(1, 8);
    FillCell(1, 2);
    auto moves = panel.MagnetMoves();
    EXPECT_EQ(moves,
              (std::vector<kb::GamePanel::MagnetMove>{{{0, 3}, {0, 8}}, {{1, 8}, {1, 9}}, {{1, 2}, {1, 8}}}));
    panel.ApplyMagnet();
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(TypeAt(0, y) == BlockType::normal, y >= 8) << y;
        EXPECT_EQ(TypeAt(1, y) == BlockType::normal, y >= 8) << y;
    }

    // A ban cell hands one life down and stays with the rest.
    for (auto& row : rows)
        row.assign(10, kb::BlockInfo{});
    Start({-1, -1, -1, -1});
    FillCell(4, 6, 2);
    panel.ApplyMagnet();
    EXPECT_EQ(rows[6][4].life, 1);
    EXPECT_EQ(rows[9][4].life, 1);
    EXPECT_EQ(TypeAt(4, 6), BlockType::normal);
}

TEST_F(GamePanelTest, AShortSavedBoardIsLoggedAndCompletedWithFreeCells) {
    rows.resize(4);
    Start({-1, -1, -1, -1});
    EXPECT_FALSE(got.errors.empty());
    ASSERT_NE(panel.GetPuzzleItem(9, 9), nullptr);
    EXPECT_EQ(TypeAt(9, 9), BlockType::empty);
    EXPECT_EQ(panel.GetPuzzleItem(0, 3)->blockInfo(), &rows[3][0]);
}

} // namespace
