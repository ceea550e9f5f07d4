/*
 * Plays one transition on a box and samples its position, alpha and visibility as UI time
 * advances. The fixture builds a 1 s timeline: x moves for the full second, alpha rises in the
 * second half, and two instant keys hide and show the box. The tests then run that timeline
 * forwards, backwards, delayed, looped, stopped and time-scaled, counting completion callbacks.
 */
#include "platform/ui/Transition.h"
#include "UiTestSupport.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

class TransitionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        comp = new GComponent();
        comp->SetSize(400, 400);
        box = new GGraph();
        box->SetName("box");
        box->DrawRect(50, 50, {255, 255, 255, 255});
        comp->AddChild(box);
        root->AddChild(comp);
        tr = &comp->AddTransition("show");
        TransitionItem move;
        move.targetName = "box";
        move.type = TransitionAction::XY;
        move.time = 0;
        move.duration = 1;
        move.start = {0, 0, 0, 0};
        move.end = {100, 0, 0, 0};
        move.ease = EaseType::Linear;
        tr->AddItem(move);
        // The copy keeps the target name and linear ease. Starting at 0.5 and lasting 0.5, the
        // fade ends at 1, together with the move, so the total duration stays 1.
        TransitionItem fade = move;
        fade.type = TransitionAction::Alpha;
        fade.time = 0.5f;
        fade.duration = 0.5f;
        fade.start = {0, 0, 0, 0};
        fade.end = {1, 0, 0, 0};
        tr->AddItem(fade);
        TransitionItem hide;
        hide.targetName = "box";
        hide.type = TransitionAction::Visible;
        hide.time = 0.25f;
        hide.start = {0, 0, 0, 0};
        tr->AddItem(hide);
        TransitionItem show = hide;
        show.time = 0.75f;
        show.start = {1, 0, 0, 0};
        tr->AddItem(show);
    }
    GComponent* comp = nullptr;
    GGraph* box = nullptr;
    Transition* tr = nullptr;
};

TEST_F(TransitionTest, KeyframesApplyAtTheirTimesAndCompletionRunsOnce) {
    EXPECT_FLOAT_EQ(tr->totalDuration(), 1);
    int done = 0;
    tr->Play([&] { ++done; });
    EXPECT_TRUE(tr->playing());
    // Before its first key a track shows the first tween's start.
    EXPECT_FLOAT_EQ(box->alpha(), 0);
    EXPECT_TRUE(box->visible());
    Run(0.3f);
    // At 0.3 s the linear move has covered 30 of 100, the hide key at 0.25 has fired and the fade
    // has not begun.
    EXPECT_NEAR(box->x(), 30, 0.5);
    EXPECT_FALSE(box->visible());
    EXPECT_FLOAT_EQ(box->alpha(), 0);
    Run(0.5f);
    EXPECT_NEAR(box->x(), 80, 0.5);
    // At 0.8 s the fade is (0.8 - 0.5) / 0.5 = 0.6 through, and the show key at 0.75 has passed.
    EXPECT_NEAR(box->alpha(), 0.6, 0.05);
    EXPECT_TRUE(box->visible());
    EXPECT_EQ(done, 0);
    Run(0.3f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(tr->playing());
    EXPECT_FLOAT_EQ(box->x(), 100);
    EXPECT_FLOAT_EQ(box->alpha(), 1);
    Run(1);
    EXPECT_EQ(done, 1);
}

TEST_F(TransitionTest, ReverseDelayLoopAndStop) {
    int done = 0;
    tr->PlayReverse([&] { ++done; });
    EXPECT_FLOAT_EQ(box->x(), 100);
    Run(0.4f);
    // Playing backwards, 0.4 s in corresponds to 0.6 on the timeline, so x is 60.
    EXPECT_NEAR(box->x(), 60, 0.5);
    Run(0.7f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(box->x(), 0);
    EXPECT_FLOAT_EQ(box->alpha(), 0);

    // Delay holds the first frame back; two passes complete once, at the end of the second.
    tr->Play([&] { ++done; }, 2, 0.5f);
    Run(0.45f);
    EXPECT_FLOAT_EQ(box->x(), 0);
    // 1.65 s since Play less the 0.5 s delay is 1.15 s, inside the second pass; the next 0.9 s
    // brings it to 2.05, past the end of both.
    Run(1.2f);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(tr->playing());
    Run(0.9f);
    EXPECT_EQ(done, 2);

    // A loop never completes by itself; Stop can finish it with or without the callback.
    tr->Play([&] { ++done; }, -1);
    Run(5.3f);
    EXPECT_TRUE(tr->playing());
    // 5.3 s is five full passes and 0.3 of the sixth.
    EXPECT_NEAR(box->x(), 30, 1);
    // The first argument jumps to the end state, the second decides whether the callback runs.
    tr->Stop(true, false);
    EXPECT_FALSE(tr->playing());
    EXPECT_FLOAT_EQ(box->x(), 100);
    EXPECT_EQ(done, 2);
    tr->Play([&] { ++done; });
    tr->Stop(false, true);
    EXPECT_EQ(done, 3);
}

TEST_F(TransitionTest, CallbackMayDisposeTheOwnerAndTimeScaleSpeedsUp) {
    tr->SetTimeScale(2);
    bool done = false;
    tr->Play([&] {
        done = true;
        comp->Dispose();
    });
    // At double speed the 1 s timeline takes 0.5 s of UI time. Nothing after this line touches
    // comp, box or tr, since the callback has disposed the owner.
    Run(0.55f);
    EXPECT_TRUE(done);
    EXPECT_EQ(root->numChildren(), 1); // only the top layer is left
}

} // namespace
} // namespace kb::ui::test
