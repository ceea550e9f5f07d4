// The whole-shape snap of a drag: the anchor is the board cell under the reference cell's centre,
// half a cell of tolerance each way, and a shape that would reach past an edge has no anchor.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "rules/game/Snap.h"

namespace {

using kb::CellPos;
using kb::ShapePos;
using kb::Vec2;

// A board of 84-unit cells away from the origin, as the fitted board sits on screen.
const kb::Rect kBoard{120, 420, 840, 840};
constexpr float kCell = 84;

Vec2 Centre(int x, int y, float dx = 0, float dy = 0) {
    return {kBoard.x + (static_cast<float>(x) + 0.5f + dx) * kCell,
            kBoard.y + (static_cast<float>(y) + 0.5f + dy) * kCell};
}

const std::vector<ShapePos> kSingle{{0, 0}};
const std::vector<ShapePos> kBar5{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
// The reference cell is the top right one: the shape reaches one column to the left of it.
const std::vector<ShapePos> kHookLeft{{0, 0}, {-1, 1}, {0, 1}};
// The reference cell is the bottom one of a vertical bar.
const std::vector<ShapePos> kBarUp{{0, 0}, {0, -1}, {0, -2}};

struct SnapCase {
    const char* name;
    const std::vector<ShapePos>* shape;
    Vec2 reference;
    std::optional<CellPos> anchor;
};

TEST(Snap, TheAnchorIsTheCellUnderTheReferenceCell) {
    const std::vector<SnapCase> cases = {
        {"on the centre", &kSingle, Centre(4, 4), CellPos{4, 4}},
        {"0.3 right and down", &kSingle, Centre(4, 4, 0.3f, 0.3f), CellPos{4, 4}},
        {"0.3 left and up", &kSingle, Centre(4, 4, -0.3f, -0.3f), CellPos{4, 4}},
        {"0.49 right, 0.49 up", &kSingle, Centre(4, 4, 0.49f, -0.49f), CellPos{4, 4}},
        {"0.49 left, 0.49 down", &kSingle, Centre(4, 4, -0.49f, 0.49f), CellPos{4, 4}},
        {"0.51 right is the next cell", &kSingle, Centre(4, 4, 0.51f, 0), CellPos{5, 4}},
        {"0.51 left is the cell before", &kSingle, Centre(4, 4, -0.51f, 0), CellPos{3, 4}},
        {"0.51 down is the row below", &kSingle, Centre(4, 4, 0, 0.51f), CellPos{4, 5}},
        {"0.51 up is the row above", &kSingle, Centre(4, 4, 0, -0.51f), CellPos{4, 3}},
        {"a bar of five at 0.49 keeps every cell", &kBar5, Centre(2, 7, 0.49f, 0.49f), CellPos{2, 7}},
        // The board's corners.
        {"top left, 0.49 out", &kSingle, Centre(0, 0, -0.49f, -0.49f), CellPos{0, 0}},
        {"top left, 0.51 out", &kSingle, Centre(0, 0, -0.51f, 0), std::nullopt},
        {"top left, 0.51 up", &kSingle, Centre(0, 0, 0, -0.51f), std::nullopt},
        {"top right, 0.49 out", &kSingle, Centre(9, 0, 0.49f, -0.49f), CellPos{9, 0}},
        {"top right, 0.51 out", &kSingle, Centre(9, 0, 0.51f, 0), std::nullopt},
        {"bottom left, 0.49 out", &kSingle, Centre(0, 9, -0.49f, 0.49f), CellPos{0, 9}},
        {"bottom left, 0.51 down", &kSingle, Centre(0, 9, 0, 0.51f), std::nullopt},
        {"bottom right, 0.49 out", &kSingle, Centre(9, 9, 0.49f, 0.49f), CellPos{9, 9}},
        {"bottom right, 0.51 out", &kSingle, Centre(9, 9, 0.51f, 0.51f), std::nullopt},
        // Edges: the whole shape must stay on the board.
        {"a bar of five ending on the last column", &kBar5, Centre(5, 0), CellPos{5, 0}},
        {"a bar of five one column further", &kBar5, Centre(6, 0), std::nullopt},
        {"0.51 off the last fitting column", &kBar5, Centre(5, 3, 0.51f, 0), std::nullopt},
        // Reference cells that are not the top left one.
        {"reaching left from the first column", &kHookLeft, Centre(0, 3), std::nullopt},
        {"reaching left from the second column", &kHookLeft, Centre(1, 3, -0.49f, 0), CellPos{1, 3}},
        {"reaching down from the last row", &kHookLeft, Centre(5, 9), std::nullopt},
        {"reaching up from the second row", &kBarUp, Centre(3, 1), std::nullopt},
        {"reaching up from the third row", &kBarUp, Centre(3, 2, 0, -0.49f), CellPos{3, 2}},
        {"reaching up, 0.51 above the third row", &kBarUp, Centre(3, 2, 0, -0.51f), std::nullopt},
        {"far off the board", &kSingle, {0, 0}, std::nullopt},
    };
    for (const SnapCase& c : cases) {
        const auto got = kb::SnapAnchor(kBoard, c.reference, *c.shape);
        EXPECT_EQ(got.has_value(), c.anchor.has_value()) << c.name;
        if (got && c.anchor) {
            EXPECT_EQ(*got, *c.anchor) << c.name << ": (" << got->x << ", " << got->y << ")";
        }
    }
}

TEST(Snap, NoBoardNoShapeOrNoPointGivesNoAnchor) {
    EXPECT_FALSE(kb::SnapAnchor({0, 0, 0, 0}, {0, 0}, kSingle));
    EXPECT_FALSE(kb::SnapAnchor(kBoard, Centre(4, 4), {}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(kb::SnapAnchor(kBoard, {nan, nan}, kSingle));
    EXPECT_FALSE(kb::SnapAnchor({nan, nan, nan, nan}, Centre(4, 4), kSingle));
}

TEST(Snap, TheReferenceCentreOfCellsInAnyOrder) {
    // A corner whose view lists its cells in another order than its record (a turned view).
    const std::vector<ShapePos> corner{{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Vec2> centres{{60, 50}, {50, 60}, {50, 50}};
    const Vec2 r = kb::ReferenceCentre(centres, corner, 10);
    EXPECT_FLOAT_EQ(r.x, 50);
    EXPECT_FLOAT_EQ(r.y, 50);
    // A reference cell that is not the top left one.
    const Vec2 h = kb::ReferenceCentre({{184, 484}, {100, 568}, {184, 568}}, kHookLeft, kCell);
    EXPECT_FLOAT_EQ(h.x, 184);
    EXPECT_FLOAT_EQ(h.y, 484);
}

using SnapDropTest = kbtest::CoreFixture;

// Headless cells are 100 units from the origin: a shape moved by a fraction of a cell.
void DragBy(const kb::BlockShapePtr& s, kb::GamePanel& panel, int x, int y, float dx, float dy) {
    s->SetScreenOrigin({(static_cast<float>(x) + dx) * 100.0f, (static_cast<float>(y) + dy) * 100.0f},
                       100.0f);
    panel.OnBlockMove(s);
}

TEST_F(SnapDropTest, ADropNearACentreLandsWholeOnTheSnappedCells) {
    Start({3, -1, -1, -1}); // bar3: 0:0, 1:0, 2:0
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    DragBy(s, panel, 4, 6, 0.45f, -0.4f);
    EXPECT_EQ(CountType(kb::BlockType::shadow), 3);
    for (int x = 4; x < 7; ++x)
        EXPECT_EQ(TypeAt(x, 6), kb::BlockType::shadow);
    ASSERT_TRUE(panel.OnDropBlock(s));
    EXPECT_EQ(CountType(kb::BlockType::normal), 3);
    for (int x = 4; x < 7; ++x)
        EXPECT_EQ(rows[6][static_cast<size_t>(x)].type, kb::BlockType::normal);
}

TEST_F(SnapDropTest, AShapeDrawnAtAnotherCellSizeStillLandsWhole) {
    Start({3, -1, -1, -1}); // bar3
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    // Cells 150 units apart over 100-unit cells: one by one they would cover columns 2, 4 and 5.
    // The shape snaps by its reference cell, over column 2.
    s->SetScreenOrigin({200.0f, 300.0f}, 150.0f);
    panel.OnBlockMove(s);
    ASSERT_TRUE(panel.OnDropBlock(s));
    std::string row;
    for (int x = 0; x < 10; ++x)
        row += rows[3][static_cast<size_t>(x)].type == kb::BlockType::normal ? '#' : '.';
    EXPECT_EQ(row, "..###.....");
}

TEST_F(SnapDropTest, ADropThatDoesNotFitWholeLandsNothing) {
    Start({3, -1, -1, -1});
    FillCell(6, 6);
    auto s = slots[0].Shape();
    panel.OnBlockBegin(s);
    // Two of its three cells are over free cells and the third over a filled one: no preview, and
    // the drop is refused rather than landing what is free.
    DragBy(s, panel, 4, 6, 0.2f, 0);
    EXPECT_EQ(CountType(kb::BlockType::shadow), 0);
    EXPECT_FALSE(panel.OnDropBlock(s));
    EXPECT_EQ(CountType(kb::BlockType::normal), 1);
    EXPECT_TRUE(slots[0].HasShape());
    // Past the right edge by a little more than half a cell: refused too.
    panel.OnBlockBegin(s);
    DragBy(s, panel, 7, 2, 0.51f, 0);
    EXPECT_FALSE(panel.OnDropBlock(s));
    EXPECT_EQ(CountType(kb::BlockType::normal), 1);
    EXPECT_EQ(got.sounds.back(), "drop_fail");
}

TEST_F(SnapDropTest, TheTutorialShowsAPlacementOnlyWhenAllItsCellsAreTheAnswers) {
    Start({3, -1, -1, -1}, 1);
    panel.SetGuideMode(true);
    auto answer = [this] {
        for (int x = 4; x < 7; ++x)
            panel.Cell(x, 8).SetHighlight(true);
    };
    answer();
    auto s = slots[0].Shape();
    // One column off the answer: two of its cells are highlighted, the third is not.
    DragBy(s, panel, 5, 8, 0.1f, 0);
    EXPECT_EQ(CountType(kb::BlockType::shadow), 0);
    EXPECT_FALSE(panel.OnDropBlock(s));
    answer(); // a refusal switches the highlight off; the tutorial shows its answer again
    // Near the answer: 0.45 of a cell off its first cell.
    DragBy(s, panel, 4, 8, 0.45f, 0.45f);
    EXPECT_EQ(CountType(kb::BlockType::shadow), 3);
    ASSERT_TRUE(panel.OnDropBlock(s));
    for (int x = 4; x < 7; ++x)
        EXPECT_EQ(rows[8][static_cast<size_t>(x)].type, kb::BlockType::normal);
}

} // namespace
