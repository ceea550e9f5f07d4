/*
 * Checks how windows stack on the root, how the modal layer follows them and when their lifecycle
 * hooks run. Test windows append each hook call to a shared log, so the tests can compare the
 * order of init, shown and hide. An animated variant delays shown and hide until its scale tweens
 * end, which the tests reach by advancing UI time.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {
namespace {

// Keeps only a reference to the log, so the log must outlive the window; the tests declare it
// first.
class LoggingWindow : public Window {
public:
    LoggingWindow(std::vector<std::string>& log, std::string name, bool isModal) : log_(log) {
        SetName(std::move(name));
        modal = isModal;
        auto* pane = new GComponent();
        pane->SetSize(400, 300);
        pane->SetOpaque(true);
        SetContentPane(pane);
    }

protected:
    void OnInit() override { log_.push_back(name() + ".init"); }
    void OnShown() override { log_.push_back(name() + ".shown"); }
    void OnHide() override { log_.push_back(name() + ".hide"); }

private:
    std::vector<std::string>& log_;
};

// Shows with a scale-up and hides with a scale-down, touches off meanwhile, as the game's windows do.
class AnimatedWindow : public LoggingWindow {
public:
    using LoggingWindow::LoggingWindow;

protected:
    void DoShowAnimation() override {
        SetPivot(0.5f, 0.5f);
        SetTouchable(false);
        SetScale(0, 0);
        // This override replaces the default show step, so OnShown has to be called here, once the
        // window has its full size and takes touches again.
        TweenScale({1, 1}, 0.3f).OnComplete([this] {
            SetTouchable(true);
            OnShown();
        });
    }
    void DoHideAnimation() override {
        SetTouchable(false);
        // The window goes on showing until the tween completes; HideImmediately then takes it off,
        // which leads to OnHide.
        TweenScale({0, 0}, 0.3f).OnComplete([this] { HideImmediately(); });
    }
};

using WindowTest = UiTest;

TEST_F(WindowTest, ShowHideBringToFrontAndTheModalLayer) {
    std::vector<std::string> log;
    LoggingWindow a(log, "a", false), b(log, "b", true), c(log, "c", false);
    root->SetModalAlpha(0.3f);
    a.Show();
    b.Show();
    c.Show();
    EXPECT_EQ(root->GetTopWindow(), &c);
    EXPECT_TRUE(root->hasModalWindow());
    // The modal layer sits right under the modal window, the top layer above everything.
    EXPECT_EQ(root->GetChildIndex(root->modalLayer()) + 1, root->GetChildIndex(&b));
    EXPECT_EQ(root->GetChildAt(root->numChildren() - 1), root->topLayer());
    EXPECT_FLOAT_EQ(root->modalLayer()->alpha(), 0.3f);

    // Raising b takes the modal layer along, directly beneath it, so c, which was on top, ends up
    // under the layer.
    b.BringToFront();
    EXPECT_TRUE(b.isTop());
    EXPECT_EQ(root->GetChildIndex(root->modalLayer()) + 1, root->GetChildIndex(&b));
    EXPECT_LT(root->GetChildIndex(&c), root->GetChildIndex(root->modalLayer()));

    int modalClicks = 0;
    root->onModalClick = [&] { ++modalClicks; };
    Tap(1000, 1800); // outside every window: the modal layer takes it
    EXPECT_EQ(modalClicks, 1);

    b.Hide();
    EXPECT_FALSE(b.isShowing());
    EXPECT_FALSE(root->hasModalWindow());
    b.Show(); // init only on the first show
    EXPECT_EQ(log, (std::vector<std::string>{"a.init", "a.shown", "b.init", "b.shown", "c.init", "c.shown",
                                             "b.hide", "b.shown"}));
    // a, b and c are all showing at this point.
    root->CloseAllWindows();
    EXPECT_TRUE(root->Windows().empty());
}

TEST_F(WindowTest, AnimatedShowAndHideReportWhenDone) {
    std::vector<std::string> log;
    AnimatedWindow w(log, "w", true);
    w.Show();
    // Show runs init at once, but shown waits for the 0.3 s tween, which the 0.35 s run covers.
    EXPECT_EQ(log, std::vector<std::string>{"w.init"});
    EXPECT_FALSE(w.touchable());
    Run(0.35f);
    EXPECT_EQ(log.back(), "w.shown");
    EXPECT_FLOAT_EQ(w.scaleX(), 1);
    w.Hide();
    // Hide has only started the scale-down here.
    EXPECT_TRUE(w.isShowing());
    Run(0.35f);
    EXPECT_FALSE(w.isShowing());
    EXPECT_EQ(log.back(), "w.hide");
}

} // namespace
} // namespace kb::ui::test
