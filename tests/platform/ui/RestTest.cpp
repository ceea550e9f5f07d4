// What lets a screen rest: decorative motion under a modal or full-screen window is neither updated nor
// drawn, a window under an opaque full-screen one is not drawn at all, decorative motion reports its own
// rate, and a transition standing still between its keys asks for no frames.
#include <SDL.h>

#include "UiTestSupport.h"
#include "platform/ui/Render.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

// Counts the frames the root gives it.
class Spinner : public GGraph {
public:
    // Does not call the base Update. The count therefore tells whether the root reached this
    // object, whatever the object would have drawn.
    void Update(float dt) override { ++updates; }
    int updates = 0;
};

// Each test starts with a window already shown, holding a decorative object and a plain one. Tests
// then put a second window over it, or add an animated component to it, and watch what the lower
// window still costs.
class RestTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        below = NewWindow(false);
        shine = new Spinner();
        shine->DrawRect(40, 200, {255, 255, 255, 120});
        shine->SetDecorative(true, 10);
        below->contentPane()->AddChild(shine);
        plain = new GGraph();
        plain->DrawRect(100, 100, {255, 0, 0, 255});
        below->contentPane()->AddChild(plain);
        below->Show();
    }
    // A window whose content is a single rectangle of `size` (opaque when `opaque`).
    Window* NewWindow(bool opaque, float size = 0) {
        // The pane takes the root's size, but a size of 0 leaves it without a background, so such
        // a window has nothing opaque to hide others with. The see-through variant uses alpha 200.
        // The caller owns the window: the tests hide and delete the ones they put on top.
        auto* w = new Window();
        auto* pane = new GComponent();
        pane->SetSize(root->width(), root->height());
        if (size > 0) {
            auto* bg = new GGraph();
            bg->DrawRect(size, size, {20, 30, 90, static_cast<uint8_t>(opaque ? 255 : 200)});
            pane->AddChild(bg);
        }
        w->SetContentPane(pane);
        return w;
    }
    const engine::ViewTransform view = GRoot::ComputeView(540, 960);
    Window* below = nullptr;
    Spinner* shine = nullptr;
    GGraph* plain = nullptr;
};

TEST_F(RestTest, DecorativeMotionStopsUnderAModalOrFullScreenWindowAndComesBack) {
    using C = engine::FrameChange;
    root->Prepare(view);
    // A null renderer draws nothing, yet the prepared frame still becomes the one the next Prepare
    // compares with, which is all these tests need.
    root->Submit(nullptr);
    shine->SetX(shine->x() + 10);
    EXPECT_EQ(root->Prepare(view), C::Decorative);
    EXPECT_FLOAT_EQ(root->decorativeFps(), 10) << "the rate of the object that moved";
    root->Submit(nullptr);
    // Shows that updates do arrive while nothing is on top. Otherwise the unchanged count checked
    // later would prove nothing.
    Run(0.1f);
    EXPECT_GT(shine->updates, 0);

    struct Case {
        const char* what;
        bool modal, opaque;
        float size;
        bool hidesBelow; // nothing of the window below is drawn
    };
    // Both windows stop the decorative motion below, but for different reasons. The modal one is
    // smaller and the window under it stays drawn, while the opaque one, at 5000 larger than the
    // root, hides it completely.
    const Case cases[] = {
        {"a modal dialog", true, false, 400, false},
        {"a full-screen opaque window", false, true, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* over = NewWindow(c.opaque, c.size);
        over->modal = c.modal;
        over->Show();
        root->Prepare(view);
        root->Submit(nullptr);
        // Taken once the covering window is up, so whatever Run adds from here on would be an
        // update of a covered object.
        const int updates = shine->updates;
        Run(0.5f);
        EXPECT_EQ(shine->updates, updates) << "not updated while covered";
        EXPECT_TRUE(below->covered());
        EXPECT_EQ(below->hiddenBelow(), c.hidesBelow);
        shine->SetX(shine->x() + 10);
        EXPECT_EQ(root->Prepare(view), C::None) << "covered motion draws nothing";
        root->Submit(nullptr);
        // Moving the plain object is tried just for the full-screen case, since under a modal
        // dialog the lower window is still drawn and its plain changes count.
        if (c.hidesBelow) {
            plain->SetX(plain->x() + 10);
            EXPECT_EQ(root->Prepare(view), C::None) << "a window hidden below is not drawn";
            root->Submit(nullptr);
        }
        over->HideImmediately();
        delete over;
        EXPECT_EQ(root->Prepare(view), C::Changed) << "uncovered, it shows again";
        root->Submit(nullptr);
        Run(0.1f);
        EXPECT_GT(shine->updates, updates);
        EXPECT_FALSE(below->covered());
    }
}

TEST_F(RestTest, AWindowThatLeavesPartsOfTheRootOpenOrFadesHidesNothing) {
    struct Case {
        const char* what;
        float size;
        float alpha;
        bool opaque;
    };
    // Each case breaks one condition for hiding what lies below: full size, an opaque rectangle,
    // or a window at full alpha. The other two hold, so a failure points to the condition that was
    // ignored.
    const Case cases[] = {
        {"a rectangle smaller than the root", 600, 1, true},
        {"a see-through rectangle", 5000, 1, false},
        {"a window fading in", 5000, 0.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window* over = NewWindow(c.opaque, c.size);
        over->SetAlpha(c.alpha);
        over->Show();
        root->Prepare(view);
        EXPECT_FALSE(over->CoversRoot());
        EXPECT_FALSE(below->covered()) << "not modal either";
        over->HideImmediately();
        delete over;
    }
}

TEST_F(RestTest, ALoopingTransitionAsksForFramesOnlyWhileItMovesAndSlowerWhenDecorative) {
    auto* comp = new GComponent();
    comp->SetSize(100, 100);
    auto* icon = new GGraph();
    icon->SetName("icon");
    icon->DrawRect(50, 50, {255, 255, 255, 255});
    comp->AddChild(icon);
    below->contentPane()->AddChild(comp);
    // A wiggle of 0.6 s, then still until the pass ends at 1.2 s (the star box's loop).
    Transition& t = comp->AddTransition("show");
    TransitionItem turn;
    turn.targetName = "icon";
    turn.type = TransitionAction::Rotation;
    turn.duration = 0.6f;
    turn.start = {0, 0, 0, 0};
    turn.end = {10, 0, 0, 0};
    t.AddItem(turn);
    // A key of no length at 1.2 s turns the icon back to 0 and stretches the pass to that time.
    // Without it the pass would end with the turn at 0.6 s and there would be no still stretch to
    // measure.
    TransitionItem rest = turn;
    rest.time = 1.2f;
    rest.duration = 0;
    rest.start = {0, 0, 0, 0};
    t.AddItem(rest);
    t.Play({}, -1);
    Run(0.1f);
    EXPECT_EQ(UITime::NextWake(), 0.0) << "moving: every frame";
    Run(0.6f);
    // 0.7 s have run, so the turn is over and the next key at 1.2 s is 0.5 s away. The tolerance
    // covers the frame steps.
    EXPECT_NEAR(UITime::NextWake(), 0.5, 0.02) << "still: until its next key";
    Run(0.6f);
    // At 1.3 s the second pass is 0.1 s in and the icon is turning again, which would ask for
    // every frame. Marking the parent decorative at 10 frames a second lowers that to one each 0.1
    // s, with no further Run needed.
    comp->SetDecorative(true, 10);
    EXPECT_NEAR(UITime::NextWake(), 0.1, 1e-6) << "decorative: its own rate";
    Window* dialog = NewWindow(false, 400);
    dialog->modal = true;
    dialog->Show();
    Run(1.0f / 60);
    EXPECT_GE(UITime::NextWake(), 1e6) << "unseen: no frames at all";
    dialog->HideImmediately();
    delete dialog;
    t.Stop();
}

} // namespace
} // namespace kb::ui::test
