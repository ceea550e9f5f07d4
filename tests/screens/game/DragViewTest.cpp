// What the player holds: a lifted shape is drawn at the board's own cell size (with and without the
// banner's reserve, which moves and shrinks the board), its preview is the cells the drop fills, and a
// shape that goes back (a refused drop, a park, a tap) rests centred in its slot or the holder.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "GameUiFixture.h"
#include "defs/App.h"
#include "defs/WinTool.h"
#include "defs/platform/AdService.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/player/UserDataMgr.h"

namespace kbtest {
namespace {

using kb::BlockType;
using K = kb::engine::PointerEvent::Kind;

const std::vector<std::string> kEmpty(10, "..........");

// A banner that is always there: the windows that show one reserve its height at the bottom.
class BannerShown : public kb::platform::NoAdService {
public:
    float BannerHeight() override { return 120; }
    bool IsBannerShowing() const override { return true; }
};

struct Banner {
    bool shown;
};
void PrintTo(Banner b, std::ostream* os) {
    *os << (b.shown ? "WithBanner" : "WithoutBanner");
}

class DragViewTest : public GameUiTest, public ::testing::WithParamInterface<Banner> {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        if (GetParam().shown)
            Kestro::app().adService.Set(std::make_shared<BannerShown>());
    }
    void TearDown() override {
        Kestro::app().adService.Set(nullptr);
        GameUiTest::TearDown();
    }
    void Start(const std::vector<int>& prepare) {
        Kestro::app().Get<kb::UserDataMgr>().Prefs().HasFinishGuide = true;
        Kestro::app().Get<kb::BlockGameMgr>().SetgameType(kb::GameType::Normal);
        SetGame(kEmpty, prepare);
        Kestro::app().Get<kb::BlockGameMgr>().StartGame();
        Run(1.0f);
        ASSERT_NE(game(), nullptr);
    }
    float BoardCell() const { return game()->board()->BoardRect().w / 10; }
    // The screen centre of a shape's view and of the place it rests in.
    static kb::ui::Vec2 Centre(kb::ui::GObject* o) {
        return o->LocalToGlobal({o->width() / 2, o->height() / 2});
    }
    // Picks the shape up at its centre and holds it with the finger at `finger`.
    void Hold(kb::UIBlockShape& shape, kb::ui::Vec2 finger) {
        const kb::ui::Vec2 start = Centre(shape.view());
        Pointer(K::Down, start);
        Pointer(K::Move, {start.x, start.y - 20});
        Run(0.2f);
        for (int i = 1; i <= 6; ++i) {
            const float t = static_cast<float>(i) / 6;
            Pointer(K::Move,
                    {start.x + (finger.x - start.x) * t, start.y - 20 + (finger.y - start.y + 20) * t});
            Run(1.0f / 60);
        }
        Run(0.2f);
    }
    // The finger that puts the shape's reference cell at `at` (the shape floats above the finger).
    kb::ui::Vec2 FingerFor(kb::UIBlockShape& shape, kb::Vec2 at) {
        const kb::ui::Vec2 start = Centre(shape.view());
        Pointer(K::Down, start);
        Pointer(K::Move, {start.x, start.y - 20});
        Run(0.2f);
        const kb::Vec2 ref = shape.ReferenceScreenCenter();
        return {start.x + at.x - ref.x, start.y - 20 + at.y - ref.y};
    }
};

TEST_P(DragViewTest, ALiftedShapeHasTheBoardsCellSizeAndItsPreviewIsWhatLands) {
    Start({7, 3, 11, -1}); // bar of five, bar of three, corner
    auto* board = game()->board();
    const float cell = BoardCell();
    ASSERT_GT(cell, 0);
    if (GetParam().shown) { // the banner's reserve shrinks the board below a shape's own cell size
        EXPECT_LT(cell, SlotShape(0)->blocks().front()->view()->width() - 4);
    }
    for (int slot = 0; slot < 3; ++slot) {
        auto shape = SlotShape(slot);
        ASSERT_NE(shape, nullptr);
        // Aimed 0.4 of a cell right of and above the centre of cell (2, 3 + 2 * slot).
        const kb::CellPos anchor{2, 3 + 2 * slot};
        const kb::Vec2 c = board->CellCenter(anchor);
        const kb::ui::Vec2 finger = FingerFor(*shape, {c.x + 0.4f * cell, c.y - 0.4f * cell});
        for (int i = 1; i <= 6; ++i) {
            Pointer(K::Move, finger);
            Run(1.0f / 60);
        }
        Run(0.2f);
        // Every cell of the held shape is drawn one board cell from its neighbours, a board cell wide.
        const auto& cells = shape->blocks();
        for (size_t i = 0; i < cells.size(); ++i) {
            auto* v = cells[i]->view();
            const kb::ui::Vec2 a = v->LocalToGlobal({0, 0}), b = v->LocalToGlobal({v->width(), 0});
            EXPECT_NEAR(b.x - a.x, cell, 0.5f) << "slot " << slot << " cell " << i;
        }
        // The preview is exactly the shape's record at the snapped anchor.
        const auto& offsets = shape->info().shapePosList();
        int shadows = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                shadows += game()->panel().Cell(x, y).curType() == BlockType::shadow;
        EXPECT_EQ(shadows, static_cast<int>(offsets.size())) << "slot " << slot;
        for (const kb::ShapePos& p : offsets)
            EXPECT_EQ(game()->panel().Cell(anchor.x + p.x, anchor.y + p.y).curType(), BlockType::shadow)
                << "slot " << slot;
        // Each drawn cell is within half a cell of the cell it previews.
        for (size_t i = 0; i < cells.size(); ++i) {
            const kb::Vec2 at = shape->CellScreenCenter(static_cast<int>(i));
            bool over = false;
            for (const kb::ShapePos& p : offsets) {
                const kb::Vec2 w = board->CellCenter({anchor.x + p.x, anchor.y + p.y});
                over = over || (std::fabs(at.x - w.x) < cell / 2 && std::fabs(at.y - w.y) < cell / 2);
            }
            EXPECT_TRUE(over) << "slot " << slot << " cell " << i;
        }
        Pointer(K::Up, finger);
        Run(0.5f);
    }
    EXPECT_EQ(BoardText(), "..........\n..........\n..........\n..#####...\n..........\n..###.....\n"
                           "..........\n..#.......\n..##......\n..........\n");
}

TEST_P(DragViewTest, AShapeThatGoesBackRestsCentredInItsPlace) {
    Start({3, 11, 7, -1}); // bar of three, corner, bar of five
    auto* board = game()->board();
    auto bar = SlotShape(0);
    ASSERT_NE(bar, nullptr);
    auto* slot0 = bar->view()->parent();
    auto expectCentred = [&](kb::UIBlockShape& s, const char* what) {
        const kb::ui::Vec2 got = Centre(s.view()), want = Centre(s.view()->parent());
        EXPECT_NEAR(got.x, want.x, 0.5f) << what;
        EXPECT_NEAR(got.y, want.y, 0.5f) << what;
    };
    expectCentred(*bar, "created");

    // Refused: past the board's right edge by more than half a cell.
    const kb::Vec2 edge = board->CellCenter({7, 0});
    const kb::ui::Vec2 finger = FingerFor(*bar, {edge.x + 0.55f * BoardCell(), edge.y});
    Pointer(K::Move, finger);
    Run(0.2f);
    Pointer(K::Up, finger);
    Run(0.5f);
    ASSERT_EQ(bar->view()->parent(), slot0);
    expectCentred(*bar, "after a refused drop");

    // A press that never moves.
    Pointer(K::Down, Centre(bar->view()));
    Run(0.05f);
    Pointer(K::Up, Centre(bar->view()));
    Run(0.5f);
    expectCentred(*bar, "after a tap");

    // A tap on the bar of five in the last slot, beside the holder, parks nothing.
    auto five = SlotShape(2);
    ASSERT_NE(five, nullptr);
    auto* slot2 = five->view()->parent();
    Pointer(K::Down, Centre(five->view()));
    Run(0.2f);
    Pointer(K::Up, Centre(five->view()));
    Run(0.5f);
    EXPECT_EQ(five->view()->parent(), slot2);
    EXPECT_EQ(game()->holder().GetBlockShape(), nullptr);
    expectCentred(*five, "the bar of five after a tap");

    // Parked in the holder.
    DragToHolder(*bar);
    ASSERT_EQ(game()->holder().GetBlockShape(), bar);
    expectCentred(*bar, "parked");
    std::string empty;
    for (int y = 0; y < 10; ++y)
        empty += "..........\n";
    EXPECT_EQ(BoardText(), empty) << "nothing landed";
}

// Numbered cases: ctest names each after the printed parameter.
INSTANTIATE_TEST_SUITE_P(Banner, DragViewTest, ::testing::Values(Banner{false}, Banner{true}));

} // namespace
} // namespace kbtest
