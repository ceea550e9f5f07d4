/*
 * Exercises page controllers and the gears that tie an object's visibility, position, look and
 * colour to the selected page. Objects built in code come first, then objects authored in the Demo
 * package. A selection by name or index, or a press on a button, goes through a controller to its
 * gears, and the checks read the result from the object itself.
 */
#include <vector>

#include "UiTestSupport.h"
#include "ui/Controller.h"
#include "ui/Text.h"
#include "ui/UIPackage.h"
#include "ui/Widgets.h"

namespace kb::ui::test {
namespace {

using ControllerTest = UiTest;

TEST_F(ControllerTest, PagesSelectionAndChangeEvents) {
    GComponent c;
    Controller& ctl = c.AddController("mode");
    ctl.AddPage("YesNo");
    ctl.AddPage("Yes");
    EXPECT_EQ(ctl.selectedIndex(), 0);
    std::vector<int> seen;
    ctl.OnChanged([&](Controller& x) { seen.push_back(x.selectedIndex()); });
    ctl.SetSelectedPage("Yes");
    ctl.SetSelectedPage("Yes");   // same page: no event
    ctl.SetSelectedIndex(5);      // refused
    ctl.SetSelectedPage("Maybe"); // refused
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(ctl.selectedPage(), "Yes");
    // Neither the repeated selection nor the refused ones touch the previous index; had the second
    // "Yes" been recorded, this would read 1.
    EXPECT_EQ(ctl.previousIndex(), 0);
    // The silent form moves the page without calling the listener, so seen keeps its single entry.
    ctl.SetSelectedIndexSilently(0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(ctl.selectedPage(), "YesNo");
}

TEST_F(ControllerTest, GearsFollowThePageInCode) {
    GComponent c;
    Controller& ctl = c.AddController("state");
    ctl.AddPage("a");
    ctl.AddPage("b");
    auto* g = new GGraph();
    g->DrawRect(10, 10, {255, 0, 0, 255});
    c.AddChild(g);
    auto& disp = static_cast<GearDisplay&>(g->EnsureGear(GearType::Display));
    disp.SetController(&ctl);
    // Lists the page indices on which the object shows; page 0 is selected, so it starts hidden.
    disp.pages = {1};
    auto& xy = static_cast<GearXY&>(g->EnsureGear(GearType::XY));
    xy.SetController(&ctl);
    // The default serves a page with no entry in values: here page 0, while page 1 has its own
    // position.
    xy.defaultValue = {5, 6};
    xy.values[1] = {50, 60};
    auto& look = static_cast<GearLook&>(g->EnsureGear(GearType::Look));
    look.SetController(&ctl);
    // The fields are alpha, rotation, grayed and touchable, in that order.
    look.defaultValue = {1, 0, false, true};
    look.values[1] = {0.5f, 90, true, false};
    auto& col = static_cast<GearColor&>(g->EnsureGear(GearType::Color));
    col.SetController(&ctl);
    col.defaultValue = {255, 0, 0, 255};
    col.values[1] = {0, 0, 255, 255};
    // Page 0 was selected before the gears were set up, and selecting it again would be no change,
    // so the starting state has to be applied by hand.
    c.ApplyController(&ctl);
    // The gear's verdict shows in internalVisible(); the object's own visible() flag stays as it
    // was.
    EXPECT_FALSE(g->internalVisible());
    EXPECT_TRUE(g->visible());
    EXPECT_EQ(g->position(), Vec2(5, 6));

    ctl.SetSelectedIndex(1);
    EXPECT_TRUE(g->internalVisible());
    EXPECT_EQ(g->position(), Vec2(50, 60));
    EXPECT_FLOAT_EQ(g->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(g->rotation(), 90);
    EXPECT_TRUE(g->grayed());
    EXPECT_FALSE(g->touchable());
    EXPECT_EQ(g->color(), (Color{0, 0, 255, 255}));

    ctl.SetSelectedIndex(0);
    EXPECT_EQ(g->position(), Vec2(5, 6));
    EXPECT_FLOAT_EQ(g->alpha(), 1);
    EXPECT_TRUE(g->touchable());
}

TEST_F(ControllerTest, AuthoredGearsOfThePackage) {
    GObject* obj = UIPackage::CreateObject("Demo", "DemoFrame");
    ASSERT_NE(obj, nullptr);
    root->AddChild(obj);
    auto* frame = obj->As<GComponent>();
    Controller* mode = frame->GetController("mode");
    ASSERT_NE(mode, nullptr);
    GObject* ok = frame->GetChild("btnOK");
    GObject* cancel = frame->GetChild("btnCancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(cancel->internalVisible());
    EXPECT_EQ(ok->position(), Vec2(120, 1400));
    mode->SetSelectedPage("Yes");
    EXPECT_FALSE(cancel->internalVisible());
    EXPECT_EQ(ok->position(), Vec2(360, 1400));
    mode->SetSelectedPage("YesNo");
    EXPECT_TRUE(cancel->internalVisible());
    EXPECT_EQ(ok->position(), Vec2(120, 1400));

    // A hidden button cannot be hit: the press goes to what lies under it.
    mode->SetSelectedPage("Yes");
    EXPECT_NE(root->HitTest({700, 1460}), cancel);
}

TEST_F(ControllerTest, ButtonStateDrivesItsControllerAndGears) {
    GObject* obj = UIPackage::CreateObject("Demo", "Button");
    ASSERT_NE(obj, nullptr);
    root->AddChild(obj);
    auto* btn = obj->As<GButton>();
    ASSERT_NE(btn, nullptr);
    GObject* shade = btn->GetChild("shade");
    EXPECT_FALSE(shade->internalVisible());
    // The test never sets a page itself: the press changes the button's state, and the shade
    // appearing is the evidence that its controller and gear followed.
    Press(100, 60);
    EXPECT_TRUE(btn->down());
    EXPECT_TRUE(shade->internalVisible());
    Release(100, 60);
    EXPECT_FALSE(shade->internalVisible());
}

} // namespace
} // namespace kb::ui::test
