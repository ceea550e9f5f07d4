/*
 * Drives the prompt window for the advertising identifier through its three ways in and out:
 * direct Show() calls, its two buttons, and a rewarded video that ends. Each test first replaces
 * the app's identifier source with a lambda, because the string it returns decides whether the
 * window may open. The hasAskIdfa preference is the second gate: once a prompt has set it, Show()
 * returns false, so a test that wants another prompt clears it by hand. Run() steps the UI between
 * a request or tap and the window count that checks it.
 */
#include "HomeTestSupport.h"

#include "defs/App.h"
#include "defs/platform/AdService.h"
#include "defs/platform/AdTracking.h"
#include "platform/ui/Widgets.h"
#include "rules/player/UserDataMgr.h"
#include "screens/home/IDFAWindow.h"
#include "shell/ExtendGObject.h"

namespace kbtest {
namespace {

using kb::platform::AdTracking;

class IDFAWindowTest : public HomeTest {};

TEST_F(IDFAWindowTest, OpensOnceAndOnlyForAZeroIdentifier) {
    // The row that opens has to stay last. It sets hasAskIdfa, which would make Show() refuse in
    // later rows, and the window it leaves open is the one closed after the loop.
    struct Case {
        const char* id;
        bool opens;
    } cases[] = {{"", false},
                 {"6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f", false},
                 {"00000000-0000-0000-0000-000000000000", true}};
    for (const Case& c : cases) {
        Kestro::app().advertisingIdSource = [id = std::string(c.id)] { return id; };
        EXPECT_EQ(kb::IDFAWindow::Show(), c.opens) << c.id;
        Run(0.5f);
        EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::IDFA), c.opens ? 1 : 0)
            << c.id;
        EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().Prefs().hasAskIdfa, c.opens) << c.id;
    }
    // Never a second time, not even after a new launch of the app.
    Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::IDFA);
    Run(0.5f);
    EXPECT_FALSE(kb::IDFAWindow::Show());
    // These two calls stand in for the relaunch: the flag read next has to come from what was
    // saved, not from the object used so far.
    Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
    Kestro::app().Forget<kb::UserDataMgr>();
    EXPECT_TRUE(Kestro::app().Get<kb::UserDataMgr>().Prefs().hasAskIdfa);
    EXPECT_FALSE(kb::IDFAWindow::Show());
}

TEST_F(IDFAWindowTest, ButtonsCloseAndTheFirstOpensTheSettingsPage) {
    Kestro::app().advertisingIdSource = [] { return std::string("00000000-0000-0000-0000-000000000000"); };
    int opened = 0;
    Kestro::app().adTrackingSettingsOpener = [&] { ++opened; };
    ASSERT_TRUE(kb::IDFAWindow::Show());
    Run(0.5f);
    auto* w = Window<kb::IDFAWindow>(kb::WindowId::IDFA);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->btnCenter);
    Run(0.5f);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::IDFA), 0);

    // The first prompt set the flag, so without this reset the next Show() would return false.
    Kestro::app().Get<kb::UserDataMgr>().Prefs().hasAskIdfa = false;
    ASSERT_TRUE(kb::IDFAWindow::Show());
    Run(0.5f);
    w = Window<kb::IDFAWindow>(kb::WindowId::IDFA);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->btnNo);
    Run(0.5f);
    // Still 1 from the first button: btnNo closes the window without calling the settings opener.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::IDFA), 0);
}

// An ad network whose rewarded videos are always watched to the end.
class WatchedVideos : public kb::platform::NoAdService {
public:
    // Calls onSuccess before returning, so the reward is given inside the click and no frames are
    // needed. The second callback is dropped.
    void showVideo(const std::string&, std::function<void()> onSuccess, std::function<void()>,
                   const std::string&) override {
        onSuccess();
    }
};

TEST_F(IDFAWindowTest, AWatchedRewardedVideoAsksForThePrompt) {
    Kestro::app().advertisingIdSource = [] { return std::string("00000000-0000-0000-0000-000000000000"); };
    Kestro::app().adService.Set(std::make_shared<WatchedVideos>());
    auto* button = new kb::ui::GButton();
    root->AddChild(button);
    int rewarded = 0;
    kb::ExtendGObject::SetOnClick(button, "TEST", {}, kb::AD_TYPE::Reward, [&] { ++rewarded; });
    // Both clicks come before any UI step. Each one pays its reward, yet the two prompts they ask
    // for must end in a single window.
    button->DispatchEvent(kb::ui::EventType::Click);
    button->DispatchEvent(kb::ui::EventType::Click);
    Run(0.5f);
    EXPECT_EQ(rewarded, 2);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::IDFA), 1);
    Kestro::app().adService.Set(nullptr);
}

} // namespace
} // namespace kbtest
