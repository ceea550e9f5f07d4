// Fit types on screens of other shapes, with the real Common package: full-screen windows take the
// portrait frame and their backgrounds cover the whole root, centred windows stay centred, and both
// follow the root when it changes size while they are open.
#include "ShellTestSupport.h"

#include "platform/engine/Screen.h"
#include "shell/CommonWindows.h"
#include "shell/DialogUIMgr.h"

namespace kbtest {
namespace {

using kb::WindowId;
using kb::WinTool;
using kb::ui::Rect;

using WindowFitTest = ShellTest;

Rect Seen(kb::ui::GObject* o) {
    return o->LocalToGlobalRect({0, 0, o->width(), o->height()});
}

void ExpectRect(const Rect& seen, const Rect& want, const char* what) {
    EXPECT_NEAR(seen.x, want.x, 0.05) << what;
    EXPECT_NEAR(seen.y, want.y, 0.05) << what;
    EXPECT_NEAR(seen.w, want.w, 0.05) << what;
    EXPECT_NEAR(seen.h, want.h, 0.05) << what;
}

TEST_F(WindowFitTest, FullScreenWindowsTakeThePortraitFrameAndCoverTheRestOnEveryShape) {
    WinTool::ShowLoadingTips(true);
    auto* ad = dynamic_cast<kb::ADLoadingTipWindow*>(wm().GetWindow(WindowId::AD_LOADING_TIP));
    ASSERT_NE(ad, nullptr);
    auto* dim = ad->contentPane()->GetChild("dim");
    auto* plate = ad->contentPane()->GetChild("plate");
    ASSERT_TRUE(dim && plate);
    const struct {
        float w, h;   // the root's logical size
        Rect frame;   // where the window lies
        Rect dimSeen; // the 9:16 dimming, covering
    } cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}},
        {1080, 2400, {0, 0, 1080, 2400}, {-135, 0, 1350, 2400}},
        {1440, 1920, {0, 0, 1440, 1920}, {0, -320, 1440, 2560}},
        {3413.33f, 1920, {986.67f, 0, 1440, 1920}, {0, -2074.07f, 3413.33f, 6068.14f}},
    };
    for (const auto& c : cases) {
        root->SetDesignSize(c.w, c.h);
        ExpectRect(Seen(ad), c.frame, "window");
        ExpectRect(Seen(dim), c.dimSeen, "dim");
        // The plate stays in the middle of the screen.
        Rect p = Seen(plate);
        EXPECT_NEAR(p.x + p.w / 2, c.w / 2, 0.05);
        EXPECT_NEAR(p.y + p.h / 2, c.h / 2, 0.05);
    }
    WinTool::CloseLoadingTips(true);
}

TEST_F(WindowFitTest, DialogsStayCentredAndTheInputMaskTakesTouchesBesideTheFrame) {
    root->SetDesignSize(1080, 2400);
    WinTool::ShowDialog("func_txt_info", "keyBack_info", kb::DialogType::YesNo, "confirm", {}, "cancel", {});
    Run(0.5f);
    auto ids = wm().GetWindows(WindowId::DIALOG);
    ASSERT_EQ(ids.size(), 1u);
    auto* dialog = wm().GetWindow(ids[0]);
    Rect d = Seen(dialog);
    EXPECT_NEAR(d.x + d.w / 2, 540, 0.05);
    EXPECT_NEAR(d.y + d.h / 2, 1200, 0.05);
    root->SetDesignSize(3413.33f, 1920); // turned while open
    d = Seen(dialog);
    EXPECT_NEAR(d.x + d.w / 2, 1706.67, 0.05);
    EXPECT_NEAR(d.y + d.h / 2, 960, 0.05);
    EXPECT_EQ(root->HitTest({20, 20}), root->modalLayer()) << "the dimming covers the whole screen";
    wm().CloseAllWindow();
    Run(0.5f);

    WinTool::ShowInputMask();
    kb::ui::GObject* hit = root->HitTest({20, 960});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), "cover");
    WinTool::HideInputMask();
}

} // namespace
} // namespace kbtest
