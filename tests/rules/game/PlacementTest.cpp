// Placements as data: the board applies them as a drop would, refuses what does not fit, and keeps
// each filled cell's colour in its saved record.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include <random>

#include "defs/App.h"
#include "rules/player/PlayerRecords.h"

using kb::BlockType;
using kb::Placement;
using kbtest::CoreFixture;

namespace {

class PlacementTest : public CoreFixture {};

TEST_F(PlacementTest, AnAppliedPlacementFillsScoresAndRefillsLikeADrop) {
    Fill({"#######...", "", "", "", "", "", "", "", "", ""});
    Start({3, 101, -1, -1});
    const kb::TurnResult r = panel.Apply(Placement{0, {7, 0}, 0});
    EXPECT_TRUE(r);
    EXPECT_EQ(CountType(BlockType::normal), 0); // row 0 was completed and cleared
    EXPECT_EQ(r.points, 10 + Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(3)->value);
    EXPECT_EQ(panel.LastPoints(), r.points);
    EXPECT_FALSE(slots[0].HasShape());
    EXPECT_TRUE(slots[1].HasShape()); // one shape still waits: no refill
    EXPECT_EQ(got.sounds.back(), "drop_board");
    EXPECT_TRUE(rotateSpent.empty());
}

TEST_F(PlacementTest, RefusedPlacementsChangeNothing) {
    Fill({"#", "", "", "", "", "", "", "", "", ""});
    Start({3, -1, -1, -1});
    const struct {
        const char* name;
        Placement p;
    } cases[] = {
        {"a filled cell", {0, {0, 0}, 0}}, {"past the edge", {0, {8, 5}, 0}},
        {"an empty slot", {1, {2, 2}, 0}}, {"an empty holder", {kb::kHolderPlace, {2, 2}, 0}},
        {"no such turn", {0, {2, 2}, 2}},  {"no such place", {7, {2, 2}, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(panel.Apply(c.p)) << c.name;
        EXPECT_EQ(CountType(BlockType::normal), 1) << c.name;
        EXPECT_EQ(CountType(BlockType::shadow), 0) << c.name;
        EXPECT_TRUE(slots[0].HasShape()) << c.name;
    }
    EXPECT_TRUE(got.scores.empty());
}

TEST_F(PlacementTest, ATurnedPlacementUsesTheTurnedRecordAndSpendsOneRotation) {
    Start({3, 101, -1, -1});
    // Spending the last rotation switches rotate mode off and asks for a verdict at once: the shape
    // being placed must no longer count as waiting in its slot by then.
    bool placedStillWaiting = true;
    panel.SetRotateSpender([&](int n, std::string_view src) {
        rotateSpent.emplace_back(n, std::string(src));
        placedStillWaiting = panel.WaitingShapes().places[0] != nullptr;
    });
    EXPECT_TRUE(panel.Apply(Placement{0, {9, 7}, 1})); // bar of three standing at the right edge
    EXPECT_FALSE(placedStillWaiting);
    for (int y = 7; y < 10; ++y)
        EXPECT_EQ(TypeAt(9, y), BlockType::normal) << y;
    ASSERT_EQ(rotateSpent.size(), 1u);
    EXPECT_EQ(rotateSpent[0].first, -1);
}

TEST_F(PlacementTest, ParkingAndPlacingFromTheHolder) {
    Start({3, 101, -1, -1});
    EXPECT_TRUE(panel.Park(0));
    ASSERT_TRUE(holder.HasShape());
    EXPECT_EQ(holder.Shape()->info().id, 3);
    EXPECT_FALSE(panel.Park(1)); // the holder is taken
    EXPECT_EQ(got.sounds.back(), "drop_holder");
    EXPECT_TRUE(panel.Apply(Placement{kb::kHolderPlace, {0, 9}, 0}));
    EXPECT_FALSE(holder.HasShape());
    EXPECT_EQ(TypeAt(2, 9), BlockType::normal);
}

// A fast drag reaches its target before any move event lands over the board: the drop itself
// tests the release point.
TEST_F(PlacementTest, ADropWithoutAnyMoveOverTheBoardLandsAtTheReleasePoint) {
    Start({9, 101, -1, -1});
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    s->SetScreenOrigin({400, 500}, 100); // released over (4, 5) with no move event on the way
    EXPECT_TRUE(panel.OnDropBlock(s));
    EXPECT_EQ(TypeAt(4, 5), BlockType::normal);
    EXPECT_EQ(TypeAt(5, 6), BlockType::normal);

    // A stale preview from an earlier move does not decide either: the release point is off the board.
    auto single = slots[1].Shape();
    panel.OnBlockBegin(single);
    DragTo(single, 0, 0);
    EXPECT_EQ(TypeAt(0, 0), BlockType::shadow);
    single->SetScreenOrigin({-500, -500}, 100);
    EXPECT_FALSE(panel.OnDropBlock(single));
    EXPECT_EQ(TypeAt(0, 0), BlockType::empty);
}

TEST_F(PlacementTest, FilledCellsKeepTheShapesColourThroughMagnetAndSave) {
    Start({9, 101, -1, -1});
    const int colour = kb::ShapeColor(*Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(9));
    ASSERT_TRUE(panel.Apply(Placement{0, {3, 0}, 0}));
    EXPECT_EQ(rows[0][3].color, colour);
    EXPECT_EQ(rows[1][4].color, colour);
    panel.ApplyMagnet();
    EXPECT_EQ(rows[0][3].color, 0); // a freed cell forgets it
    EXPECT_EQ(rows[9][3].color, colour);
    EXPECT_EQ(rows[8][4].color, colour);

    // Saved and read back; a record without the member (older saves) reads 0.
    std::string text;
    kb::json::Writer w(text);
    kb::WriteBlockInfo(w, rows[9][3]);
    kb::ReadIssues issues;
    kb::BlockInfo back = kb::BlockInfoFromJson(kb::Json::parse(text), issues);
    EXPECT_EQ(back.color, colour);
    EXPECT_EQ(back.type, BlockType::normal);
    EXPECT_EQ(kb::BlockInfoFromJson(kb::Json::parse(R"({"life":1,"icon":"","type":0})"), issues).color, 0);
    text.clear();
    kb::json::Writer fresh(text);
    kb::WriteBlockInfo(fresh, rows[0][0]);
    EXPECT_EQ(text, R"({"life":0,"icon":"","type":4})"); // an empty cell is written as before
    EXPECT_TRUE(issues.empty());
}

} // namespace

namespace {

TEST_F(PlacementTest, FilledRecordsWithoutAColourGetOneThatTravelsWithTheMagnet) {
    Fill({"", "", "#", "", "", "", "", "", "", ""});
    rows[5][4] = kb::BlockInfo{1, "", BlockType::normal, 6};
    Start({-1, -1, -1, -1});
    EXPECT_EQ(rows[2][0].color, (0 * 3 + 2 * 5) % 8 + 1);
    EXPECT_EQ(rows[5][4].color, 6); // a kept colour stays
    EXPECT_EQ(rows[0][0].color, 0); // free cells have none
    const int spread = rows[2][0].color;
    panel.ApplyMagnet();
    EXPECT_EQ(rows[9][0].color, spread);
    EXPECT_EQ(rows[9][4].color, 6);
}

} // namespace

namespace {

// The board's own fit test and the verdicts agree on random boards, for every shape of the catalogue.
TEST_F(PlacementTest, TheBoardsFitTestAndTheVerdictsAgree) {
    Start({-1, -1, -1, -1});
    std::mt19937 rng(5);
    const auto& list = Kestro::app().Get<kb::BlockFactory>().List(kb::GameType::Hell);
    ASSERT_FALSE(list.empty());
    for (int round = 0; round < 40; ++round) {
        const int fill = 40 + round; // denser and denser
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool filled = static_cast<int>(rng() % 100) < fill;
                rows[y][x] = filled ? kb::BlockInfo{1, "", BlockType::normal, 1} : kb::BlockInfo{};
                panel.Cell(x, y).SetInfo(&rows[y][x]);
            }
        const kb::BoardCells board = panel.Snapshot();
        for (const kb::BlockShapeInfo* rec : list) {
            EXPECT_EQ(panel.CheckShapeCanPut(*rec, false), kb::Fits(board, *rec))
                << rec->id << " round " << round;
            const auto anchors = kb::FitAnchors(board, *rec, 2);
            EXPECT_EQ(kb::CountFits(board, rec->shapePosList(), 2, nullptr),
                      static_cast<int>(anchors.size()));
        }
    }
}

} // namespace
