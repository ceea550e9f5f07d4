/*
 * Changes the page of a controller and checks what follows from it. A controller holds named pages
 * and one selected index; gears tied to it hold a value per page and put it on their object when
 * the page changes, at once or through a tween. The tests do this with gears made in code, with
 * those authored in the Demo package, and with a button that drives its own controller. Groups and
 * loaders are covered too, since they also change the visibility, place or reachability of other
 * objects.
 */
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Controller.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

using ControllerTest = UiTest;

TEST_F(ControllerTest, PagesSelectionAndChangeEvents) {
    GComponent c;
    Controller& ctl = c.AddController("mode");
    ctl.AddPage("YesNo");
    ctl.AddPage("Yes");
    // The first page added is selected without being asked for.
    EXPECT_EQ(ctl.selectedIndex(), 0);
    std::vector<int> seen;
    ctl.OnChanged([&](Controller& x) { seen.push_back(x.selectedIndex()); });
    ctl.SetSelectedPage("Yes");
    ctl.SetSelectedPage("Yes");   // same page: no event
    ctl.SetSelectedIndex(5);      // refused
    ctl.SetSelectedPage("Maybe"); // refused
    // Of the four calls only the first was a real change, so there is one event, carrying index 1.
    // Refused calls leave the selection and the previous index as they were.
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(ctl.selectedPage(), "Yes");
    EXPECT_EQ(ctl.previousIndex(), 0);
    // The silent setter moves the page but calls no listener, so seen keeps its single entry.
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
    // EnsureGear returns the base class, so the type asked for and the type cast to must belong
    // together.
    auto& disp = static_cast<GearDisplay&>(g->EnsureGear(GearType::Display));
    disp.SetController(&ctl);
    disp.pages = {1};
    auto& xy = static_cast<GearXY&>(g->EnsureGear(GearType::XY));
    // values is keyed by page index, and a page without an entry uses defaultValue: page 0 gives
    // (5, 6), page 1 gives (50, 60).
    xy.SetController(&ctl);
    xy.defaultValue = {5, 6};
    xy.values[1] = {50, 60};
    auto& look = static_cast<GearLook&>(g->EnsureGear(GearType::Look));
    look.SetController(&ctl);
    // The members are alpha, rotation, grayed and touchable, in that order.
    look.defaultValue = {1, 0, false, true};
    look.values[1] = {0.5f, 90, true, false};
    auto& col = static_cast<GearColor&>(g->EnsureGear(GearType::Color));
    col.SetController(&ctl);
    col.defaultValue = {255, 0, 0, 255};
    col.values[1] = {0, 0, 255, 255};
    // The gears were attached when page 0 was already selected, so no page change has reached
    // them. This call applies the current page once.
    c.ApplyController(&ctl);
    // A display gear works on internalVisible and leaves the object's own visible flag alone, so
    // code that shows or hides the object does not clash with the page.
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
    // The page with a single button also moves OK from x 120 to 360; going back to the first page
    // restores both the place and the second button.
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
    // Press and release alone move the button between the pages of its own controller, and a
    // display gear on the shade follows. No page is set here by hand.
    Press(100, 60);
    EXPECT_TRUE(btn->down());
    EXPECT_TRUE(shade->internalVisible());
    Release(100, 60);
    EXPECT_FALSE(shade->internalVisible());

    // Check mode toggles on every click and reports the change; a disabled button takes no clicks.
    btn->SetMode(GButton::Mode::Check);
    int changes = 0, clicks = 0;
    btn->On(EventType::Changed, [&](EventContext&) { ++changes; });
    btn->OnClick([&] { ++clicks; });
    // Two taps select and deselect, giving two changes and two clicks. The third tap falls on the
    // disabled button and leaves both the clicks and the selection untouched.
    Tap(100, 60);
    EXPECT_TRUE(btn->selected());
    Tap(100, 60);
    EXPECT_FALSE(btn->selected());
    EXPECT_EQ(changes, 2);
    btn->SetEnabled(false);
    Tap(100, 60);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(btn->selected());
}

TEST_F(ControllerTest, TweenedGearMovesOverTimeOnStage) {
    auto* c = new GComponent();
    root->AddChild(c);
    Controller& ctl = c->AddController("side");
    ctl.AddPage("left");
    ctl.AddPage("right");
    auto* g = new GGraph();
    c->AddChild(g);
    auto& xy = static_cast<GearXY&>(g->EnsureGear(GearType::XY));
    xy.SetController(&ctl);
    xy.values[1] = {300, 0};
    xy.tween = true;
    xy.tweenDuration = 0.4f;
    xy.tweenEase = EaseType::Linear;
    ctl.SetSelectedIndex(1);
    // With a tween the page change only starts the movement, so the object has not moved yet.
    EXPECT_FLOAT_EQ(g->x(), 0);
    Run(0.2f);
    // Half of the 0.4 s has passed and the ease is linear, so x is near 150 of 300. The tolerance
    // covers the frame steps; the next run brings the total to 0.5 s, past the end, where x is
    // exact.
    EXPECT_NEAR(g->x(), 150, 2);
    Run(0.3f);
    EXPECT_FLOAT_EQ(g->x(), 300);
}

TEST_F(ControllerTest, GroupsHideAndMoveTheirMembers) {
    GComponent c;
    auto* group = new GGroup();
    group->SetPosition(100, 100);
    c.AddChild(group);
    auto* a = new GGraph();
    a->DrawRect(10, 10, {});
    a->SetPosition(110, 120);
    a->SetGroup(group);
    c.AddChild(a);
    auto* loose = new GGraph();
    c.AddChild(loose);
    EXPECT_EQ(group->Members(), std::vector<GObject*>{a});
    // Members move by the group's offset, not to its position: the group moves by (50, -10), so
    // (110, 120) becomes (160, 110).
    group->SetPosition(150, 90);
    EXPECT_EQ(a->position(), Vec2(160, 110));
    EXPECT_EQ(loose->position(), Vec2(0, 0));
    group->SetVisible(false);
    // The group hides its member through internalVisible; the member's own flag stays true.
    EXPECT_FALSE(a->internalVisible());
    EXPECT_TRUE(a->visible());
}

TEST_F(ControllerTest, LoaderShowsPicturesAndComponentsThatStayReachable) {
    auto* loader = new GLoader();
    loader->SetSize(200, 200);
    root->AddChild(loader);
    loader->SetURL("ui://Demo/star");
    ASSERT_NE(loader->imageItem(), nullptr);
    EXPECT_EQ(loader->component(), nullptr);
    // A loader shows either a picture or a component, so setting one kind of address lets go of
    // the other.
    loader->SetURL("ui://Demo/Button");
    ASSERT_NE(loader->component(), nullptr);
    EXPECT_EQ(loader->imageItem(), nullptr);
    // The button is 360 wide and the loader 200, which gives a scale of about 0.56.
    EXPECT_FLOAT_EQ(loader->component()->scaleX(), 200.0f / 360.0f); // fitted into the loader
    int clicks = 0;
    loader->OnClick([&] { ++clicks; });
    Tap(100, 100); // lands on the button inside and bubbles through the loader
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(loader->component()->onStage());
    root->AddChild(new GComponent());
    auto* holder = new GComponent();
    holder->SetName("holder");
    loader->SetName("slot");
    holder->AddChild(loader);
    root->AddChild(holder);
    // The path steps from the loader straight into the component it shows, so callers need not
    // know that a loader lies between.
    EXPECT_EQ(holder->GetChildByPath("slot.title"), loader->component()->GetChild("title"));
    // An address that cannot be found clears the loader instead of leaving the old component in
    // it.
    loader->SetURL("ui://Demo/missing");
    EXPECT_EQ(loader->component(), nullptr);
}

} // namespace
} // namespace kb::ui::test
