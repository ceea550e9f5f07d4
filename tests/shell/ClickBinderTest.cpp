// The click binder's three ad kinds with the default ad service and a recording analytics hub, the
// child walk's close and link buttons, and the link address check.
#include "ShellTestSupport.h"

#include "defs/App.h"
#include "defs/platform/AdService.h"
#include "defs/platform/AnalyticsHub.h"
#include "defs/platform/Links.h"
#include "platform/ui/Widgets.h"
#include "shell/CommonWindows.h"
#include "shell/ExtendGObject.h"

namespace kbtest {
namespace {

using kb::AD_TYPE;
using kb::WindowId;

// Writes each event as one line into a single list, so a test checks the order between different
// kinds of event as well as their content.
class RecordingHub : public kb::platform::IAnalyticsHub {
public:
    std::vector<std::string> events;
    void SendEventPage(bool isOpen, const std::string& page) override {
        events.push_back(std::string(isOpen ? "open " : "close ") + page);
    }
    void SendEventBtnClick(const std::string& page, const std::string& source) override {
        events.push_back("click " + page + " " + source);
    }
    // The ad type is written as its number: the tests below expect 2 for a rewarded click and 1
    // for an interstitial one.
    void SendEventAdFailed(int adType, const std::string& source, const std::string& reason) override {
        events.push_back("adfail " + std::to_string(adType) + " " + source + " " + reason);
    }
};

// A video that is always watched.
class WatchedVideos : public kb::platform::NoAdService {
public:
    // Calls the success action during the request and without a check, so the caller has to pass
    // one that is not empty.
    void showVideo(const std::string&, std::function<void()> onSuccess, std::function<void()>,
                   const std::string&) override {
        onSuccess();
    }
};

class ClickBinderTest : public ShellTest {
protected:
    // The hub goes in before any test binds or taps, so the first click is already recorded.
    void SetUp() override {
        ShellTest::SetUp();
        Kestro::app().analyticsHub.Set(hub);
        button = new kb::ui::GButton();
        // The name is part of what is tested: it becomes the source in the click event and appears
        // in the click log line.
        button->SetName("btnWatch");
        // A size and an opaque area are needed for the simulated tap to hit the button.
        button->SetSize(200, 100);
        button->SetOpaque(true);
        root->AddChild(button);
    }
    // These settings live in the app or behind static setters and so outlast one fixture. They are
    // cleared here to keep one test's table, hook or ad service out of the next.
    void TearDown() override {
        Kestro::app().analyticsHub.Set(nullptr);
        Kestro::app().adService.Set(nullptr);
        kb::platform::Links::SetTable({});
        kb::ExtendGObject::SetAfterRewardHook({});
        ShellTest::TearDown();
    }
    // gtest builds a new fixture for each test, so every test starts with an empty event list.
    std::shared_ptr<RecordingHub> hub = std::make_shared<RecordingHub>();
    kb::ui::GButton* button = nullptr;
    std::vector<std::string> calls;
    // The label is copied into the action, but the list is reached through the fixture pointer, so
    // the action must not run after the fixture is gone.
    kb::ExtendGObject::Action Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
};

TEST_F(ClickBinderTest, ARewardedClickWithoutAVideoShowsTheTipAndRunsTheFailure) {
    // No ad service was set, so the default one answers, and it has no video. The click action
    // still runs first, then the failure action in place of the success one.
    kb::ExtendGObject::SetOnClick(button, "PuzzleHintAd", Note("click"), AD_TYPE::Reward, Note("success"),
                                  Note("failed"));
    Tap(button);
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "failed"}));
    // The click is reported before the ad is asked for, so its event comes first, and both carry
    // the same page name.
    EXPECT_EQ(hub->events, (std::vector<std::string>{"click PuzzleHintAd btnWatch",
                                                     "adfail 2 PuzzleHintAd No Ad loaded"}));
    EXPECT_EQ(CountLog("Call Click obj:btnWatch"), 1u);
    // Several tips can be open at once, each with its own id, so the test asks for the list and
    // insists on exactly one.
    auto tips = wm().GetWindows(WindowId::TIPS);
    ASSERT_EQ(tips.size(), 1u);
    auto* tip = dynamic_cast<kb::TipWindow*>(wm().GetWindow(tips[0]));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->uiPanel->contextTxt->text(), "No video available right now. Please try again later.");

    // A watched video runs the success action, then lets the consent prompt ask for itself.
    calls.clear();
    // The button keeps the binding made above. The new service takes effect because it is looked
    // up at the click, not when the button was bound.
    Kestro::app().adService.Set(std::make_shared<WatchedVideos>());
    kb::ExtendGObject::SetAfterRewardHook(Note("consent"));
    Tap(button);
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "success", "consent"}));
}

TEST_F(ClickBinderTest, InterstitialAndPlainClicksAlwaysGoOnWithTheirAction) {
    // An interstitial that is not ready must not hold the player up: "go on" runs as it would
    // after an ad, and the failure action, noted as "never", stays out of the list.
    kb::ExtendGObject::SetOnClick(button, "HOME", Note("click"), AD_TYPE::Interstitial, Note("go on"),
                                  Note("never"));
    Tap(button);
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "go on"}));
    // The missed interstitial is still reported to analytics although the player sees no tip,
    // unlike the rewarded case.
    EXPECT_EQ(hub->events.back(), "adfail 1 HOME not ready");
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 0);

    auto* plain = new kb::ui::GButton();
    plain->SetName("btnPlain");
    plain->SetSize(100, 100);
    plain->SetOpaque(true);
    // Placed away from the fixture's button so that each tap reaches the one it is meant for.
    plain->SetPosition(500, 500);
    root->AddChild(plain);
    calls.clear();
    // A click without an ad runs both actions in turn and accepts an empty failure action. The
    // last argument makes the binding good for one click.
    kb::ExtendGObject::SetOnClick(plain, "SETTING", Note("click"), AD_TYPE::none, Note("after"), {}, true);
    Tap(plain);
    Tap(plain); // detached after the first click
    // Two taps, yet each action is noted once, which shows the second tap found no binding.
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "after"}));
    // The click is the last event: without an ad kind, no ad failure follows it.
    EXPECT_EQ(hub->events.back(), "click SETTING btnPlain");
}

TEST_F(ClickBinderTest, OnlyWebAddressesReachTheBrowser) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"https://example.org/terms", true},
        {"HTTP://example.org", true},
        {"http://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://x#Intent;end", false},
        {"https://a.b/x y", false},
        {"ftp://example.org", false},
        {"", false},
        {" https://example.org", false},
        {"https://a.b/\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kb::platform::Links::IsWebAddress(c.url), c.web) << c.url;

    std::vector<std::string> opened;
    // Stands in for the browser and reports success, so a false from OpenLink below comes from the
    // checks made before it.
    kb::platform::Links::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // "bad" has an entry on purpose: it is found and then refused for its scheme, while "missing"
    // and the empty key fail because the table does not hold them.
    kb::platform::Links::SetTable({{"terms", "https://example.org/terms"}, {"bad", "file:///etc/passwd"}});
    EXPECT_TRUE(kb::platform::Links::OpenLink("terms"));
    EXPECT_FALSE(kb::platform::Links::OpenLink("bad"));
    EXPECT_FALSE(kb::platform::Links::OpenLink("missing"));
    EXPECT_FALSE(kb::platform::Links::OpenLink(""));
    // The opener was called once, so the three refused links never reached it.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/terms"});
    EXPECT_EQ(CountLog(Kestro::LogUtil::Level::Warning,
                       "Links: refused to open \"file:///etc/passwd\": only http and https addresses open"),
              1u);
}

// A window whose content has a link button and a close button: the child walk wires both.
class LinkProbe : public ProbeWindow {
public:
    using ProbeWindow::ProbeWindow;
    // Both pointers stay null until the content is created; the test uses them to aim its taps.
    kb::ui::GButton* link = nullptr;
    kb::ui::GButton* close = nullptr;

protected:
    // Neither button gets a click handler here. The walk has only their names and data to go by,
    // so those must be set by the time the content is returned.
    kb::ui::GComponent* CreateContent() override {
        auto* c = ProbeWindow::CreateContent();
        link = new kb::ui::GButton();
        link->SetName("btnTerms");
        // The data holds a key of the link table, not an address; the address is looked up when
        // the button is tapped.
        link->SetData("terms");
        link->SetSize(100, 100);
        link->SetOpaque(true);
        c->AddChild(link);
        close = new kb::ui::GButton();
        close->SetName("CloseBtn");
        close->SetSize(100, 100);
        close->SetOpaque(true);
        // Moved to the right so that it does not cover the link button, which is 100 wide.
        close->SetPosition(400, 0);
        c->AddChild(close);
        return c;
    }
};

TEST_F(ClickBinderTest, TheChildWalkWiresLinkButtonsAndTheCloseButton) {
    std::vector<std::string> opened, sounds;
    kb::platform::Links::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Records clip names instead of playing them. The link tap must give one "click", and the
    // close tap brings the count to two.
    kb::WindowExtend::SetSoundPlayer([&](const std::string& clip) { sounds.push_back(clip); });
    kb::platform::Links::SetTable({{"terms", "https://example.org/terms"}});
    ASSERT_TRUE(wm().SetWindowClass<LinkProbe>(WindowId::GAME));
    wm().Open(WindowId::GAME);
    auto* win = dynamic_cast<LinkProbe*>(wm().GetWindow(WindowId::GAME));
    ASSERT_NE(win, nullptr);
    Tap(win->link);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/terms"});
    EXPECT_EQ(sounds, std::vector<std::string>{"click"});
    // Closing takes effect within the tap: the window is checked right after it, with no frames
    // run between.
    Tap(win->close);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_FALSE(kb::WinTool::IsShowing(WindowId::GAME));
    EXPECT_EQ(CountLog("Call Close:GAME"), 1u);
    // Page views of the window reach the analytics hub; the clicks were not bound through the binder.
    EXPECT_EQ(hub->events, (std::vector<std::string>{"open GAME", "close GAME"}));
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

// Records the banner and native-ad requests windows make.
class RecordingAds : public kb::platform::NoAdService {
public:
    // Banner and native requests share one list because the order in which they alternate is what
    // the test checks.
    std::vector<std::string> calls;
    // Follows the show and hide calls, so windows that ask whether a banner is up get an answer
    // that fits their own requests.
    bool banner = false;
    void showBannerAd(const std::string& page) override {
        calls.push_back("banner " + page);
        banner = true;
    }
    void hideBannerAd() override {
        calls.push_back("hide banner");
        banner = false;
    }
    bool IsBannerShowing() const override { return banner; }
    void showNativeAd(const std::string& page) override { calls.push_back("native " + page); }
    void hideNativeAd() override { calls.push_back("hide native"); }
};

class BannerProbe : public ProbeWindow {
public:
    // Set in the constructor so that the wish for a banner is known before the window is first
    // shown.
    explicit BannerProbe(const kb::WinArgs& v) : ProbeWindow(v) { isAdBanner = true; }
};

using WindowAdsTest = ShellTest;

TEST_F(WindowAdsTest, WindowsShowAndHideTheirAdsAndACoveringWindowBringsTheBannerBack) {
    auto ads = std::make_shared<RecordingAds>();
    Kestro::app().adService.Set(ads);
    ASSERT_TRUE(wm().SetWindowClass<BannerProbe>(WindowId::GAME));
    // This window does not ask for a banner, so any banner call made around it is for the game
    // screen below.
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::HIGH_SCORE));
    wm().Open(WindowId::GAME);
    wm().Open(WindowId::HIGH_SCORE); // covers the game screen: the banner goes, and comes back after
    wm().Close(WindowId::HIGH_SCORE);
    kb::WinTool::ShowDialog("func_txt_info", "keyBack_info", kb::DialogType::Yes, "confirm", {});
    // Gives the dialog time to scale in before it is closed, and the next wait does the same for
    // its hide animation.
    Run(0.4f);
    wm().Close(WindowId::DIALOG);
    Run(0.4f);
    kb::WinTool::ShowTips("confirm", 0.1f); // tips leave ads alone
    wm().Close(WindowId::GAME);
    // In pairs: GAME shows the banner, HIGH_SCORE hides it and its closing brings it back under
    // the page "HIGH_SCORE_close". The dialog swaps the banner for a native ad; on closing, the
    // banner returns before the native ad goes. The last hide belongs to GAME, and the tip adds no
    // line.
    EXPECT_EQ(ads->calls, (std::vector<std::string>{"banner GAME", "hide banner", "banner HIGH_SCORE_close",
                                                    "hide banner", "native DIALOG", "banner DIALOG_close",
                                                    "hide native", "hide banner"}));
    // This suite uses ShellTest directly, without the teardown of the click tests, so the test
    // takes its own service out.
    Kestro::app().adService.Set(nullptr);
}

class ModalProbe : public ProbeWindow {
public:
    // The three settings work together: modal puts the layer behind the window,
    // closeWhenClickModal lets a click on that layer close it, and 0.6 is an alpha the test can
    // recognise on the root.
    explicit ModalProbe(const kb::WinArgs& v) : ProbeWindow(v) {
        modal = true;
        closeWhenClickModal = true;
        modalAlpha = 0.6f;
    }
};

TEST_F(WindowAdsTest, AClickOnTheModalLayerClosesTheTopWindowThatAsksForIt) {
    ASSERT_TRUE(wm().SetWindowClass<ModalProbe>(WindowId::GAME));
    wm().Open(WindowId::GAME);
    EXPECT_TRUE(root->hasModalWindow());
    EXPECT_FLOAT_EQ(root->modalAlpha(), 0.6f);
    Tap(root->modalLayer()); // the centre lies inside the window: not the layer
    EXPECT_TRUE(kb::WinTool::IsShowing(WindowId::GAME));
    // Built by hand because the tap helper aims at the centre. Down and Up at the same point near
    // the corner, outside the window, make one click on the layer.
    kb::engine::PointerEvent e;
    e.x = 20;
    e.y = 20;
    e.kind = kb::engine::PointerEvent::Kind::Down;
    root->OnPointer(e);
    e.kind = kb::engine::PointerEvent::Kind::Up;
    root->OnPointer(e);
    EXPECT_FALSE(kb::WinTool::IsShowing(WindowId::GAME));
    // With its only modal window closed, the root must have dropped the modal state too, or the
    // layer would go on taking touches.
    EXPECT_FALSE(root->hasModalWindow());
}

} // namespace
} // namespace kbtest
