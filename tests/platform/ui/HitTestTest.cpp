#include "UiTestSupport.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

using HitTestTest = UiTest;

GGraph* Box(GComponent* parent, const char* name, float x, float y, float w, float h) {
    auto* g = new GGraph();
    g->SetName(name);
    g->DrawRect(w, h, {255, 255, 255, 255});
    g->SetPosition(x, y);
    parent->AddChild(g);
    return g;
}

TEST_F(HitTestTest, ScaleRotationPivotAndCoordinateConversion) {
    auto* c = new GComponent();
    c->SetSize(200, 100);
    c->SetPosition(100, 100);
    root->AddChild(c);
    GGraph* g = Box(c, "g", 0, 0, 200, 100);
    EXPECT_EQ(root->HitTest({150, 150}), g);
    EXPECT_EQ(root->HitTest({350, 150}), nullptr);

    c->SetScale(2, 2); // grows to the right and down from its top-left
    EXPECT_EQ(root->HitTest({450, 250}), g);
    EXPECT_EQ(root->HitTest({510, 150}), nullptr);
    Vec2 l = g->GlobalToLocal({300, 200});
    EXPECT_NEAR(l.x, 100, 1e-3);
    EXPECT_NEAR(l.y, 50, 1e-3);

    // Rotated a quarter turn about its centre: 100 wide and 200 tall on screen.
    c->SetScale(1, 1);
    c->SetPivot(0.5f, 0.5f);
    c->SetRotation(90);
    EXPECT_EQ(root->HitTest({200, 60}), g);
    EXPECT_EQ(root->HitTest({120, 150}), nullptr);
    Vec2 gp = g->LocalToGlobal({0, 0});
    EXPECT_NEAR(gp.x, 250, 1e-3);
    EXPECT_NEAR(gp.y, 50, 1e-3);

    // Pivot as anchor: the position is where the centre lies.
    c->SetRotation(0);
    c->SetPivot(0.5f, 0.5f, true);
    c->SetPosition(500, 500);
    EXPECT_EQ(root->HitTest({420, 460}), g);
    EXPECT_EQ(root->HitTest({390, 460}), nullptr);
}

TEST_F(HitTestTest, ClippingTouchableVisibleAndOrder) {
    auto* c = new GComponent();
    c->SetSize(100, 100);
    root->AddChild(c);
    GGraph* inside = Box(c, "inside", 0, 0, 100, 100);
    GGraph* overflow = Box(c, "overflow", 50, 50, 200, 200);
    EXPECT_EQ(root->HitTest({150, 150}), overflow);
    EXPECT_EQ(root->HitTest({75, 75}), overflow); // the later child is on top
    c->SetClipping(true);
    EXPECT_EQ(root->HitTest({150, 150}), nullptr);
    EXPECT_EQ(root->HitTest({75, 75}), overflow);

    overflow->SetTouchable(false);
    EXPECT_EQ(root->HitTest({75, 75}), inside);
    c->SetTouchable(false); // a non-touchable parent hides its whole subtree from touches
    EXPECT_EQ(root->HitTest({25, 25}), nullptr);
    c->SetTouchable(true);
    inside->SetVisible(false);
    EXPECT_EQ(root->HitTest({25, 25}), nullptr);
    c->SetOpaque(true); // an opaque component takes touches on its empty area
    EXPECT_EQ(root->HitTest({25, 25}), c);
    c->SetScale(0, 0);
    EXPECT_EQ(root->HitTest({0, 0}), nullptr);
}

TEST_F(HitTestTest, UniformViewFitsTheDesignSurface) {
    auto v = GRoot::ComputeView(540, 960);
    EXPECT_FLOAT_EQ(v.scale, 0.5f);
    EXPECT_FLOAT_EQ(v.offsetX, 0);
    auto wide = GRoot::ComputeView(1920, 1080);
    EXPECT_FLOAT_EQ(wide.scale, 1080.0f / 1920.0f);
    EXPECT_NEAR(wide.offsetX, (1920 - 1080 * wide.scale) / 2, 1e-3);
    Vec2 d = GRoot::PixelToDesign(wide, wide.offsetX + 540 * wide.scale, 960 * wide.scale);
    EXPECT_NEAR(d.x, 540, 1e-2);
    EXPECT_NEAR(d.y, 960, 1e-2);
}

} // namespace
} // namespace kb::ui::test
