// Relations: children follow their parent's size (edges, centre, size), fit a box, cover the screen;
// the package reader takes them from the "relations" attribute; the root takes the logical size and the
// windows on it are told.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "UiTestSupport.h"
#include "platform/ui/Controller.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/Relations.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace kb::ui::test {
namespace {

TEST(RelationsParse, ReadsOneWordPerAxisOrOneFill) {
    using X = Relations::X;
    using Y = Relations::Y;
    using F = Relations::Fill;
    const struct {
        const char* text;
        X x;
        Y y;
        F fill;
    } good[] = {
        {"", X::Left, Y::Top, F::None},
        {"right", X::Right, Y::Top, F::None},
        {"bottom", X::Left, Y::Bottom, F::None},
        {"center, middle", X::Center, Y::Middle, F::None},
        {"height,width", X::Width, Y::Height, F::None},
        {"right,bottom", X::Right, Y::Bottom, F::None},
        {"screenwidth,top", X::ScreenWidth, Y::Top, F::None},
        {"fit", X::Left, Y::Top, F::Fit},
        {"cover", X::Left, Y::Top, F::Cover},
    };
    for (const auto& c : good) {
        auto r = Relations::Parse(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->x, c.x) << c.text;
        EXPECT_EQ(r->y, c.y) << c.text;
        EXPECT_EQ(r->fill, c.fill) << c.text;
    }
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"left,right", "two horizontal relations"},
        {"top,height", "two vertical relations"},
        {"fit,cover", "two fills"},
        {"cover,top", "a fill places the object on both axes; it takes no edge relation"},
        {"stretch", "unknown relation \"stretch\""},
    };
    for (const auto& c : bad) {
        std::string why;
        EXPECT_FALSE(Relations::Parse(c.text, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

struct FollowCase {
    const char* relations;
    Rect authored;
    Rect grown; // after the parent went from 1080 x 1920 to 1440 x 2400
    float scale = 1;
};

TEST_F(UiTest, ChildrenFollowTheirParentAndComeBackWhenItDoes) {
    const FollowCase cases[] = {
        {"left,top", {40, 50, 140, 140}, {40, 50, 140, 140}},
        {"right", {900, 50, 140, 140}, {1260, 50, 140, 140}},
        {"center,bottom", {0, 1430, 1080, 280}, {180, 1910, 1080, 280}},
        {"center,middle", {340, 760, 400, 400}, {520, 1000, 400, 400}},
        {"width", {0, 0, 1080, 220}, {0, 0, 1440, 220}},
        {"width,height", {30, 160, 1020, 1720}, {30, 160, 1380, 2200}},
        {"right,bottom", {920, 1740, 120, 120}, {1280, 2220, 120, 120}},
        // The board: its box keeps its margins, so it grows to 1360 x 1480; the board scales up to the
        // box's width (its height would allow more) and sits in the box's middle.
        {"fit", {40, 410, 1000, 1000}, {40, 470, 1000, 1000}, 1.36f},
    };
    for (const auto& c : cases) {
        auto* parent = new GComponent();
        parent->SetSize(1080, 1920);
        auto* child = new GGraph();
        child->SetPosition(c.authored.x, c.authored.y);
        child->SetSize(c.authored.w, c.authored.h);
        child->SetRelations(Relations::Parse(c.relations));
        parent->AddChild(child);
        root->AddChild(parent);

        parent->SetSize(1440, 2400);
        EXPECT_EQ((Rect{child->x(), child->y(), child->width(), child->height()}), c.grown) << c.relations;
        EXPECT_FLOAT_EQ(child->scaleX(), c.scale) << c.relations;

        parent->SetSize(1080, 1920);
        EXPECT_EQ((Rect{child->x(), child->y(), child->width(), child->height()}), c.authored) << c.relations;
        parent->Dispose();
    }
}

TEST_F(UiTest, AFittedBoardShrinksUniformlyIntoAShorterBox) {
    auto* parent = new GComponent();
    parent->SetSize(1080, 1920);
    auto* board = new GGraph();
    board->SetPosition(40, 410);
    board->SetSize(1000, 1000);
    board->SetPivot(0.5f, 0.5f); // a pivot does not move the box
    board->SetRelations(Relations::Parse("fit"));
    parent->AddChild(board);
    root->AddChild(parent);
    parent->SetSize(1080, 1420); // 500 less: the box is 1000 x 500
    EXPECT_FLOAT_EQ(board->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(board->scaleY(), 0.5f);
    Rect seen = board->LocalToGlobalRect({0, 0, board->width(), board->height()});
    EXPECT_NEAR(seen.x, 290, 0.01);
    EXPECT_NEAR(seen.y, 410, 0.01);
    EXPECT_NEAR(seen.w, 500, 0.01);
    EXPECT_NEAR(seen.h, 500, 0.01);
}

TEST_F(UiTest, ACoveringBackgroundCoversTheWholeRootWithItsProportions) {
    root->SetDesignSize(3413.33f, 1920); // a landscape screen
    auto* frame = new GComponent();
    frame->SetPosition(986.67f, 0); // the portrait frame in the middle
    frame->SetSize(1080, 1920);
    auto* bg = new GGraph();
    bg->SetSize(1080, 1920);
    bg->SetRelations(Relations::Parse("cover"));
    frame->AddChild(bg);
    root->AddChild(frame);
    frame->SetSize(1440, 1920);
    // 9:16 art over a 16:9 screen: as wide as the screen, taller than it, centred, never squashed.
    Rect seen = bg->LocalToGlobalRect({0, 0, bg->width(), bg->height()});
    EXPECT_NEAR(seen.x, 0, 0.05);
    EXPECT_NEAR(seen.w, 3413.33f, 0.05);
    EXPECT_NEAR(seen.h, 3413.33f * 1920 / 1080, 0.1);
    EXPECT_NEAR(seen.y + seen.h / 2, 960, 0.05);

    // A dimming band spans the screen's width and keeps its height and place.
    auto* band = new GGraph();
    band->SetPosition(0, 40);
    band->SetSize(1080, 380);
    band->SetRelations(Relations::Parse("screenwidth"));
    frame->AddChild(band);
    frame->SetSize(1441, 1920);
    Rect b = band->LocalToGlobalRect({0, 0, band->width(), band->height()});
    EXPECT_NEAR(b.x, 0, 0.05);
    EXPECT_NEAR(b.w, 3413.33f, 0.05);
    EXPECT_NEAR(b.y, 40, 0.05);
    EXPECT_NEAR(b.h, 380, 0.05);

    // The screen turns tall while the frame keeps its size: a refresh covers it again.
    root->SetDesignSize(1080, 2400);
    frame->SetPosition(0, 0);
    frame->RefreshCoverings();
    seen = bg->LocalToGlobalRect({0, 0, bg->width(), bg->height()});
    EXPECT_NEAR(seen.h, 2400, 0.05);
    EXPECT_NEAR(seen.w, 1350, 0.05);
    EXPECT_NEAR(seen.x, -135, 0.05);
    EXPECT_NEAR(seen.y, 0, 0.05);
    b = band->LocalToGlobalRect({0, 0, band->width(), band->height()});
    EXPECT_NEAR(b.x, 0, 0.05);
    EXPECT_NEAR(b.w, 1080, 0.05);
}

TEST_F(UiTest, ThePackageReaderTakesRelationsAndIgnoresBadOnesWithAWarning) {
    static std::string warnings;
    warnings.clear();
    Kestro::LogUtil::SetSink(
        [](Kestro::LogUtil::Level level, const std::string& line, void*) {
            if (level == Kestro::LogUtil::Level::Warning)
                warnings += line + "\n";
        },
        nullptr);
    UIPackage* pkg = UIPackage::AddPackage("Rel", [](const std::string&) -> std::optional<std::string> {
        return std::string(R"(<package name="Rel">
<component name="Frame" width="1080" height="1920">
  <graph name="bg" width="1080" height="1920" relations="cover"/>
  <graph name="top" width="1080" height="220" relations="width,top"/>
  <graph name="tray" y="1430" width="1080" height="280" relations="center,bottom"/>
  <graph name="odd" x="10" y="10" width="10" height="10" relations="left,sideways"/>
</component>
<component name="Home" width="1080" height="1920">
  <controller name="HasSelectMode" pages="0,1" selected="0"/>
  <graph name="play" x="220" y="1260" width="640" height="200" relations="center,middle">
    <gearXY controller="HasSelectMode" pages="0,1" values="220,1140|220,1260"/>
  </graph>
</component></package>)");
    });
    ASSERT_NE(pkg, nullptr);
    auto* frame = UIPackage::CreateObject("Rel", "Frame")->As<GComponent>();
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    root->AddChild(frame);
    EXPECT_NE(warnings.find("relations=\"left,sideways\" ignored: unknown relation \"sideways\""),
              std::string::npos)
        << warnings;
    frame->SetSize(1080, 2400);
    EXPECT_FLOAT_EQ(frame->GetChild("top")->width(), 1080);
    EXPECT_FLOAT_EQ(frame->GetChild("tray")->y(), 1910);
    EXPECT_FLOAT_EQ(frame->GetChild("odd")->y(), 10);
    EXPECT_EQ(frame->GetChild("odd")->relations(), nullptr);
    frame->Dispose();

    // A position gear's values are for the authored layout: they get the relations' shift, and so does
    // a move made by code (a safe-area shift) through later relayouts.
    auto* home = UIPackage::CreateObject("Rel", "Home")->As<GComponent>();
    ASSERT_NE(home, nullptr);
    root->AddChild(home);
    GObject* play = home->GetChild("play");
    EXPECT_FLOAT_EQ(play->y(), 1140);
    home->SetSize(1080, 2400);
    EXPECT_FLOAT_EQ(play->y(), 1380);
    home->GetController("HasSelectMode")->SetSelectedIndex(1);
    EXPECT_FLOAT_EQ(play->y(), 1500);
    play->SetY(play->y() + 90);
    home->SetSize(1080, 2500);
    EXPECT_FLOAT_EQ(play->y(), 1640);
    home->GetController("HasSelectMode")->SetSelectedIndex(0);
    EXPECT_FLOAT_EQ(play->y(), 1430); // the code's move is not the gear's to keep
    home->Dispose();
    UIPackage::RemovePackage("Rel");
}

struct Counting : Window {
    int resized = 0;
    void OnRootResized() override { ++resized; }
};

TEST_F(UiTest, TheRootTakesTheLogicalSizeWithItsLayersAndTellsItsWindows) {
    auto* shown = new Counting();
    shown->SetContentPane(new GComponent());
    shown->Show();
    auto hidden = std::make_unique<Counting>();
    root->SetDesignSize(1080, 2400);
    EXPECT_EQ(root->size(), (Vec2{1080, 2400}));
    EXPECT_EQ(root->topLayer()->size(), (Vec2{1080, 2400}));
    EXPECT_EQ(shown->resized, 1);
    EXPECT_EQ(hidden->resized, 0);
    root->SetDesignSize(1080, 2400); // no change, no news
    EXPECT_EQ(shown->resized, 1);
    root->SetDesignSize(0, 100); // nonsense is ignored
    EXPECT_EQ(root->size(), (Vec2{1080, 2400}));
    // The modal layer dims all of it.
    shown->modal = true;
    shown->BringToFront();
    EXPECT_EQ(root->HitTest({1070, 2390}), root->modalLayer());
}

} // namespace
} // namespace kb::ui::test
