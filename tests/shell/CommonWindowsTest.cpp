// The framework's own windows on the real Common package: dialogs and their queue, tips, the input
// dialog, loading tips, the input mask, the screen transition and package loading.
#include "ShellTestSupport.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <functional>

#include "TempDir.h"
#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "defs/platform/AdNetwork.h"
#include "platform/engine/Application.h"
#include "platform/engine/Jobs.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Render.h"
#include "platform/ui/UIPackage.h"
#include "rules/lang/LangProxy.h"
#include "shell/CommonWindows.h"
#include "shell/DialogUIMgr.h"
#include "shell/UITool.h"
#include "util/Loom.h"

namespace kbtest {
namespace {

using kb::DialogType;
using kb::WindowId;
using kb::WinTool;
using Level = Kestro::LogUtil::Level;

using CommonWindowsTest = ShellTest;

// Lives outside the tests because a plain function cannot capture a local counter. The package
// test sets it to 0 before use.
int plainCalls = 0;
// A plain function rather than a lambda, because a function pointer can be compared: that lets the
// loader notice that the same callback is already waiting.
void CountPlainCall(bool) {
    ++plainCalls;
}

// Gives null unless exactly one dialog is open, so each use also checks that two dialogs never
// show together.
kb::DialogWindow* TheDialog(kb::WindowManager& wm) {
    auto ids = wm.GetWindows(WindowId::DIALOG);
    return ids.size() == 1 ? dynamic_cast<kb::DialogWindow*>(wm.GetWindow(ids[0])) : nullptr;
}

TEST_F(CommonWindowsTest, ThreeDialogsShowOneAfterAnotherInRequestOrder) {
    std::vector<std::string> events;
    // The number is captured by copy since the loop variable is gone by the time a button is
    // tapped; the event list outlives the dialogs and is captured by reference.
    for (std::string n : {"1", "2", "3"})
        WinTool::ShowDialog(
            "func_txt_info", "dialog " + n, DialogType::YesNo, "confirm",
            [&events, n] { events.push_back("yes " + n); }, "cancel",
            [&events, n] { events.push_back("no " + n); });
    EXPECT_EQ(wm().GetWindowsCount(WindowId::DIALOG), 1);
    // Three requests: one is on screen and two wait their turn.
    EXPECT_EQ(Kestro::app().Get<kb::DialogUIMgr>().queued(), 2u);

    kb::DialogWindow* d = TheDialog(wm());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->modal);
    // The buttons reach their final size and place only after this animation, so the taps wait for
    // it.
    Run(0.4f); // scaled in
    ASSERT_NE(d->uiPanel, nullptr);
    // "dialog 1" is no text key and is shown as it stands, while "func_txt_info" is one and comes
    // out as "Notice".
    EXPECT_EQ(d->uiPanel->txtContent->text(), "dialog 1");
    EXPECT_EQ(d->uiPanel->title->text(), "Notice");
    EXPECT_EQ(d->uiPanel->btnOK->title(), "OK");
    EXPECT_EQ(d->uiPanel->btnCancel->title(), "Cancel");
    // The controller page picks the buttons: "YesNo" shows OK and Cancel and hides the centre one.
    EXPECT_EQ(d->uiPanel->mode->selectedPage(), "YesNo");
    EXPECT_TRUE(d->uiPanel->btnOK->internalVisible());
    EXPECT_FALSE(d->uiPanel->btnCenter->internalVisible());
    // No page name was passed, so the window's own id name is used.
    EXPECT_EQ(d->page, "DIALOG");

    Tap(d->uiPanel->btnOK);
    // The "yes" action has run by the end of the tap, before the hide animation; "no" is
    // different, as the next dialog shows.
    EXPECT_EQ(events, std::vector<std::string>{"yes 1"});
    Run(0.1f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::DIALOG), 1) << "the next waits for the hide animation";
    Run(0.3f);
    // Looked up again because the dialog behind the old pointer has been closed.
    d = TheDialog(wm());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->info().infoTxt, "dialog 2");

    Run(0.4f);
    Tap(d->uiPanel->btnCancel); // not answered: the "no" action runs when it is hidden
    Run(0.4f);
    d = TheDialog(wm());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->info().infoTxt, "dialog 3");
    Run(0.4f);
    // Leaving by the close button counts as "no", just like Cancel, hence "no 3" in the final
    // list.
    Tap(d->uiPanel->closeBtn);
    Run(0.4f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::DIALOG), 0);
    // After the last dialog the queue holds no current window, so a later request can show at
    // once.
    EXPECT_EQ(Kestro::app().Get<kb::DialogUIMgr>().curShowWindowId(), WindowId::NONE);
    EXPECT_EQ(events, (std::vector<std::string>{"yes 1", "no 2", "no 3"}));
}

TEST_F(CommonWindowsTest, AOneButtonDialogShowsItsPageAndOneButton) {
    bool yes = false;
    // The one-button kind also accepts a cancel label and an empty cancel action, and the last
    // argument replaces the default page name.
    WinTool::ShowDialog(
        "func_txt_info", "keyBack_info", DialogType::Yes, "confirm", [&] { yes = true; }, "No", {},
        "MY_PAGE");
    Run(0.4f);
    kb::DialogWindow* d = TheDialog(wm());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->page, "MY_PAGE");
    EXPECT_EQ(d->uiPanel->mode->selectedPage(), "Yes");
    // The single button is the centre one, a different object from the OK button of the two-button
    // page, so the "confirm" action must be bound to it as well.
    EXPECT_TRUE(d->uiPanel->btnCenter->internalVisible());
    EXPECT_FALSE(d->uiPanel->btnOK->internalVisible());
    EXPECT_EQ(d->uiPanel->txtContent->text(), "Do you want to quit the game?");
    Tap(d->uiPanel->btnCenter);
    Run(0.4f);
    EXPECT_TRUE(yes);
}

TEST_F(CommonWindowsTest, TwoTipsShowAtOnceAndCloseAfterTheirTime) {
    WinTool::ShowTips("no_video_hints", 1.0f);
    WinTool::ShowTips("plain words", 2.0f);
    // Unlike dialogs, tips do not queue: both are open before any frame has run, each under its
    // own id.
    auto ids = wm().GetWindows(WindowId::TIPS);
    ASSERT_EQ(ids.size(), 2u);
    auto* first = dynamic_cast<kb::TipWindow*>(wm().GetWindow(ids[0]));
    auto* second = dynamic_cast<kb::TipWindow*>(wm().GetWindow(ids[1]));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isShowing());
    EXPECT_TRUE(second->isShowing());
    EXPECT_FALSE(first->modal);
    // The tip spans the full design width of 1080.
    EXPECT_FLOAT_EQ(first->width(), 1080);
    EXPECT_EQ(first->uiPanel->contextTxt->text(), "No video available right now. Please try again later.");
    EXPECT_EQ(second->uiPanel->contextTxt->text(), "plain words");
    // show 0.25 s, wait 1 s, hide 0.3 s.
    Run(1.45f);
    // The first tip lives 0.25 + 1 + 0.3 = 1.55 s, so it is still there at 1.45 s and gone at 1.65
    // s. The second lives 2.55 s and is gone by 2.65 s.
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 2);
    Run(0.2f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 1);
    Run(1.0f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 0);
}

// A tip draws above the ad views (the top layer's ad view layer, as the ad network makes it) and under
// what was put on the top layer before it (a hand); a dialog opened over the tip covers it as a window
// does, and the tip comes back above the ads when the dialog goes. It follows a resize, is hit by no tap,
// and leaves nothing on the top layer when it closes.
TEST_F(CommonWindowsTest, ATipDrawsAboveTheAdViewsUnlessAWindowOpensOverIt) {
    kb::ui::GComponent* top = root->topLayer();
    auto* hand = new kb::ui::GComponent();
    top->AddChild(hand);
    auto* ads = new kb::ui::GComponent();
    // The tip finds the ad layer by this name, so the test has to use the shared constant.
    ads->SetName(kb::platform::kAdViewLayer);
    // Put at index 0, below the hand. The tip layer must then slip in between: ads 0, tip layer 1,
    // hand 2.
    top->AddChildAt(ads, 0);
    auto* banner = new kb::ui::GGraph();
    banner->SetSize(1080, 120);
    // The banner covers y 1800 to 1920, the bottom edge of the design screen, and is drawn so that
    // it can be hit.
    banner->SetPosition(0, 1800);
    banner->DrawRect(1080, 120, {48, 57, 107, 255});
    ads->AddChild(banner);

    WinTool::ShowTips("plain words", 2.0f);
    auto* tip = dynamic_cast<kb::TipWindow*>(wm().GetWindow(WindowId::TIPS));
    ASSERT_NE(tip, nullptr);
    // Only the content moves to the top layer; the window itself stays where it is in the window
    // order.
    kb::ui::GComponent* content = tip->contentPane();
    kb::ui::GObject* layer = top->GetChild(kb::platform::kTipLayer);
    ASSERT_NE(layer, nullptr);
    // The parent of the content tells where the tip is drawn: the tip layer when lifted, the
    // window itself when covered.
    auto lifted = [&] { return content->parent() == layer; };
    EXPECT_TRUE(lifted());
    EXPECT_EQ(top->GetChildIndex(layer), top->GetChildIndex(ads) + 1) << "right above the ad views";
    EXPECT_GT(top->GetChildIndex(hand), top->GetChildIndex(layer)) << "a hand stays above the tip";
    EXPECT_EQ(root->HitTest({540, 1230}), nullptr) << "a tip takes no tap";
    // 1860 is the middle of the banner's height, 1800 + 120 / 2.
    EXPECT_EQ(root->HitTest({540, 1860}), banner) << "the banner under a tip still takes its taps";

    WinTool::ShowDialog("func_txt_info", "keyBack_info", DialogType::YesNo, "confirm", {}, "cancel", {});
    Run(0.4f);
    // Back inside its window, the content follows the normal window order, which puts the later
    // dialog on top.
    EXPECT_EQ(content->parent(), tip) << "a dialog opened over the tip lies over it";
    wm().Close(WindowId::DIALOG, false);
    Run(0.4f);
    EXPECT_TRUE(lifted()) << "the tip is back above the ads";

    root->SetDesignSize(1080, 2400);
    kb::ui::GObject* text = tip->uiPanel->contextTxt;
    // Measured in global coordinates, because the content now hangs under the tip layer and its
    // local position says nothing about the screen.
    const kb::ui::Rect seen = text->LocalToGlobalRect({0, 0, text->width(), text->height()});
    // The screen grows by 2400 - 1920 = 480, so its middle, and the tip with it, moves down by
    // half of that, 240.
    EXPECT_NEAR(seen.y + seen.h / 2, 1230 + 240, 0.5) << "the tip stays in the middle of the taller screen";
    root->SetDesignSize(1080, 1920);

    // Longer than the whole 2.55 s that a tip of 2 s takes, so it must be gone whatever time has
    // passed already.
    Run(2.8f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 0);
    // The layer stays for later tips, but it must be empty, or old content would stay on screen
    // without a window to remove it.
    EXPECT_EQ(layer->As<kb::ui::GComponent>()->numChildren(), 0) << "the closed tip left its content";
}

TEST_F(CommonWindowsTest, TheInputDialogHandsBackWhatWasTyped) {
    // Starts as "-" so that a callback that never ran can be told from one that handed back an
    // empty text.
    std::string got = "-";
    kb::InputWindow::Show("LB_INPUT_TITLE", "12", [&](const std::string& s) { got = s; });
    auto ids = wm().GetWindows(WindowId::InputDialog);
    ASSERT_EQ(ids.size(), 1u);
    auto* w = dynamic_cast<kb::InputWindow*>(wm().GetWindow(ids[0]));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->uiPanel->bg->title(), Kestro::app().Get<kb::LangProxy>().getText("LB_INPUT_TITLE"));
    EXPECT_EQ(w->uiPanel->iptValue->text(), "12");
    Tap(w->uiPanel->iptValue);
    // The tap gave the field the focus, and typing appends to the text already there: "12" and
    // "34" give "1234".
    root->InputText("34");
    Tap(w->uiPanel->btnOK);
    EXPECT_EQ(got, "1234");
    // The dialog closes within the tap on OK; no frame is run before this check.
    EXPECT_EQ(wm().GetWindowsCount(WindowId::InputDialog), 0);
}

TEST_F(CommonWindowsTest, LoadingTipsAndTheInputMask) {
    // The flag picks the window: false the plain loading tip, true the ad loading tip. Closing has
    // to pass the same flag.
    WinTool::ShowLoadingTips(false);
    EXPECT_TRUE(WinTool::IsShowing(WindowId::LOADING_TIP));
    auto* loading = dynamic_cast<kb::LoadingTipWindow*>(wm().GetWindow(WindowId::LOADING_TIP));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->uiPanel->txtLoading->text(), Kestro::app().Get<kb::LangProxy>().getText("LB_LOADING"));
    float r0 = loading->uiPanel->icon->rotation();
    Run(0.25f);
    // The icon turns 360 degrees a second, so a quarter of a second gives 90. Adding 360 before
    // the remainder keeps the result positive if the angle wrapped round.
    EXPECT_FLOAT_EQ(std::fmod(loading->uiPanel->icon->rotation() - r0 + 360.0f, 360.0f), 90.0f);
    WinTool::ShowHideLoading(false, false);
    EXPECT_FALSE(WinTool::IsShowing(WindowId::LOADING_TIP));

    WinTool::ShowLoadingTips(true);
    auto* ad = dynamic_cast<kb::ADLoadingTipWindow*>(wm().GetWindow(WindowId::AD_LOADING_TIP));
    ASSERT_NE(ad, nullptr);
    Run(0.5f);
    // The fill follows the time in seconds: 0.5 after half a second, and 1.25 s in total leaves
    // 0.25 of the next round. The tolerance allows for whole frames.
    EXPECT_NEAR(ad->uiPanel->icon->fillAmount(), 0.5f, 0.05f);
    Run(0.75f);
    EXPECT_NEAR(ad->uiPanel->icon->fillAmount(), 0.25f, 0.05f) << "starts again every second";
    WinTool::CloseLoadingTips(true);
    EXPECT_FALSE(WinTool::IsShowing(WindowId::AD_LOADING_TIP));

    // The mask lies over everything below it and takes their touches.
    bool clicked = false;
    WinTool::ShowInputMask();
    auto* button = new kb::ui::GButton();
    button->SetSize(200, 200);
    button->SetOpaque(true);
    button->SetPosition(400, 800);
    button->OnClick([&] { clicked = true; });
    // Added at index 0 so that it lies below the mask that is already up; added on top, it would
    // take the tap itself.
    root->AddChildAt(button, 0);
    Tap(button);
    EXPECT_FALSE(clicked);
    WinTool::HideInputMask();
    // The same tap again without the mask proves that it was the mask, and not the button's place,
    // that stopped the first one.
    Tap(button);
    EXPECT_TRUE(clicked);
}

// A window that cannot be made keeps the current one open, says why in one line and shows a tip.
TEST_F(CommonWindowsTest, AWindowThatCannotBeMadeKeepsTheCurrentOneAndShowsATip) {
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::HOME));
    wm().Open(WindowId::HOME);
    Run(0.35f);
    ASSERT_EQ(wm().curWindowId(), WindowId::HOME);
    // Each case opens a window in a different way and must end in the same state. Only
    // SwitchWindow returns a result worth checking; the other cases return false so that one loop
    // can test them all.
    const struct {
        const char* what;
        std::function<bool()> open;
        const char* logged;
    } cases[] = {
        {"switch to a window without a class",
         [] { return WinTool::SwitchWindow("Shop", WindowId::ShopMain); },
         "@WindowManager cannot open ShopMain: no window class is bound (ShopMainWindow); HOME stays open"},
        {"open a window without a class",
         [] {
             WinTool::OpenWindow(kb::ShopMainArgs{true});
             return false;
         },
         "@WindowManager cannot open ShopMain: no window class is bound (ShopMainWindow); HOME stays open"},
        {"open with packages first",
         [] {
             // Common is a package that exists, so the refusal must come from the missing class
             // and not from loading.
             WinTool::OpenWindow(WindowId::ShopMain, {}, {"Common"});
             return false;
         },
         "@WindowManager cannot open ShopMain: no window class is bound (ShopMainWindow); HOME stays open"},
        {"open an unregistered id",
         [] {
             // NONE fails earlier than ShopMain: ShopMain is registered and lacks a class, while
             // NONE is not registered at all, hence the other message.
             Kestro::app().Get<kb::WindowManager>().Open(WindowId::NONE);
             return false;
         },
         "@WindowManager cannot open NONE: it is not registered; HOME stays open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Three cases log the same line, so the log is emptied to count each one by itself.
        log.clear();
        EXPECT_FALSE(c.open());
        EXPECT_EQ(CountLog(Kestro::LogUtil::Level::Warning, c.logged), 1u);
        EXPECT_EQ(wm().curWindowId(), WindowId::HOME);
        EXPECT_TRUE(WinTool::IsShowing(WindowId::HOME));
        // A refused switch must not leave its fade behind, since that would cover the screen that
        // stays.
        EXPECT_EQ(wm().GetWindowsCount(WindowId::SwitchWindow), 0);
        EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 1) << "no tip for the player";
        // Also gives the next case a clean start, as it expects exactly one tip.
        Run(3.5f); // the tip goes by itself
        EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 0);
    }
}

// A switch whose package cannot load opens nothing and brings back the window it started from.
TEST_F(CommonWindowsTest, ASwitchWhosePackageCannotLoadBringsBackTheWindowItLeft) {
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::HOME));
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::GAME));
    kb::UITool::UI_DIR = BuildDir() + "/ui/";
    kbtest::TempDir data; // the failed bundle load tries a fresh copy into the data folder
    // The data path is shared by the whole process, so it is kept here and put back at the end,
    // before the temporary folder is removed.
    const std::string oldData = kb::engine::Application::persistentDataPath();
    kb::engine::Application::SetPersistentDataPath(data.str());
    wm().Open(WindowId::HOME);
    Run(0.35f);
    // The switch is accepted because GAME has a class; the missing package shows only later, when
    // the load fails.
    ASSERT_TRUE(WinTool::SwitchWindow("Nowhere", WindowId::GAME));
    wm().Close(WindowId::HOME); // as a screen does once it has asked for the switch
    // A failed load goes through several steps. Each round waits for the background jobs, runs
    // what they handed to the main thread, then lets a frame step react, which may start the next
    // job. Twenty rounds of 0.05 s give it one second.
    for (int i = 0; i < 20; ++i) {
        kb::engine::Jobs::WaitAll();
        Kestro::Loom::Current()->Update(0);
        Run(0.05f);
    }
    EXPECT_EQ(
        CountLog(Kestro::LogUtil::Level::Warning,
                 "@WindowManager cannot open GAME: its package Nowhere could not be loaded; HOME stays open"),
        1u);
    EXPECT_FALSE(WinTool::IsShowing(WindowId::GAME));
    // HOME was closed by hand above, so it can only be showing because the failed switch opened it
    // again.
    EXPECT_TRUE(WinTool::IsShowing(WindowId::HOME)) << "a blank screen";
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 1);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::SwitchWindow), 0);

    // Opening with a package first: the loading tip goes, the window is refused the same way.
    log.clear();
    // Here nothing has closed HOME, and there is no fade; the loading tip covers the wait instead.
    WinTool::OpenWindow(WindowId::GAME, {}, {"Nowhere"});
    EXPECT_TRUE(WinTool::IsShowing(WindowId::LOADING_TIP));
    for (int i = 0; i < 20; ++i) {
        kb::engine::Jobs::WaitAll();
        Kestro::Loom::Current()->Update(0);
        Run(0.05f);
    }
    EXPECT_EQ(
        CountLog(Kestro::LogUtil::Level::Warning,
                 "@WindowManager cannot open GAME: its package Nowhere could not be loaded; HOME stays open"),
        1u);
    // The tip has to go on failure too, or the player would be stuck behind it.
    EXPECT_FALSE(WinTool::IsShowing(WindowId::LOADING_TIP));
    EXPECT_FALSE(WinTool::IsShowing(WindowId::GAME));
    EXPECT_TRUE(WinTool::IsShowing(WindowId::HOME));
    // Both settings are static and would otherwise send later tests to this folder or to a deleted
    // one.
    kb::UITool::UI_DIR.clear();
    kb::engine::Application::SetPersistentDataPath(oldData);
}

TEST_F(CommonWindowsTest, SwitchWindowOpensTheTargetUnderItsFadeAndCloses) {
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::GAME));
    WinTool::SwitchWindow("Common", WindowId::GAME);
    // Right after the call only the fade exists; the target waits until the screen is covered and
    // its package is there.
    EXPECT_EQ(wm().GetWindowsCount(WindowId::SwitchWindow), 1);
    EXPECT_FALSE(WinTool::IsShowing(WindowId::GAME));
    Run(0.35f); // fadeIn done and the package is there
    EXPECT_TRUE(WinTool::IsShowing(WindowId::GAME));
    // The fade is found through the id list, and at(0) throws if it has already gone.
    auto* sw = wm().GetWindow(wm().GetWindows(WindowId::SwitchWindow).at(0));
    EXPECT_EQ(root->GetTopWindow(), sw) << "the fade stays over the new screen";
    EXPECT_TRUE(kb::UITool::IsLoaded("Common"));
    // The second half of the fade uncovers the new screen, and then the switch window closes
    // itself.
    Run(0.35f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::SwitchWindow), 0);
    EXPECT_TRUE(WinTool::IsShowing(WindowId::GAME));
}

TEST_F(CommonWindowsTest, PackagesLoadOnceAndEveryWaitingCallerIsCalledInOrder) {
    kb::UITool::UI_DIR = BuildDir() + "/ui/";
    // The test base has Common in the toolkit already; removing it makes the requests below do a
    // real load.
    kb::ui::UIPackage::RemovePackage("Common");
    std::vector<int> order;
    // This first request starts the load, and those that follow join it, although their third
    // argument differs.
    kb::UITool::LoadUIPackage(
        "Common", [&](bool) { order.push_back(1); }, true, "", false);
    kb::UITool::LoadUIPackage(
        "Common", [&](bool) { order.push_back(2); }, false, "", false);
    // The same plain function waits only once.
    plainCalls = 0;
    kb::UITool::LoadUIPackage("Common", &CountPlainCall, false, "", false);
    kb::UITool::LoadUIPackage("Common", &CountPlainCall, false, "", false);
    EXPECT_TRUE(kb::UITool::IsLoading("Common"));
    // No callback may run inside the first request, so callers can finish their own setup before
    // it comes.
    EXPECT_TRUE(order.empty());
    Run(0.02f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Two requests with the same function give one call, whereas the two lambdas above count as
    // different callers.
    EXPECT_EQ(plainCalls, 1);
    EXPECT_TRUE(kb::UITool::IsLoaded("Common"));
    EXPECT_NE(kb::ui::UIPackage::GetByName("Common"), nullptr);
    // Listed once although four requests were made for it.
    EXPECT_EQ(kb::UITool::PackagesToDisposeWhenRestart(), std::vector<std::string>{"Common"});
    // The package is loaded now, so the callback runs before the call returns, with no frame
    // between. The sign carries the result: -3 would mean the load was reported as failed.
    kb::UITool::LoadUIPackage("Common", [&](bool loaded) { order.push_back(loaded ? 3 : -3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    // A missing package is reported as such to every caller waiting for it.
    std::vector<bool> results;
    kb::UITool::LoadUIPackage(
        "Nowhere", [&](bool loaded) { results.push_back(loaded); }, false, "", false);
    kb::UITool::LoadUIPackage(
        "Nowhere", [&](bool loaded) { results.push_back(loaded); }, false, "", false);
    Run(0.02f);
    // Each lambda is a caller of its own, so both hear of the failure.
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
    EXPECT_FALSE(kb::UITool::IsLoaded("Nowhere"));
    // The failed package is left neither loaded nor loading, so nothing goes on waiting for it.
    EXPECT_FALSE(kb::UITool::IsLoading("Nowhere"));

    // OpenWindow with packages shows the loading tip meanwhile.
    ASSERT_TRUE(wm().SetWindowClass<ProbeWindow>(WindowId::GAME));
    kb::UITool::Reset(); // the records only: the toolkit keeps the package
    // With its record gone Common counts as not loaded, so the window opens only after a frame,
    // and the loading tip must be gone by then.
    WinTool::OpenWindow(WindowId::GAME, {}, {"Common"});
    EXPECT_FALSE(WinTool::IsShowing(WindowId::GAME));
    Run(0.02f);
    EXPECT_TRUE(WinTool::IsShowing(WindowId::GAME));
    EXPECT_FALSE(WinTool::IsShowing(WindowId::LOADING_TIP));
    kb::UITool::UI_DIR.clear();
}

// Renders the exit dialog the way the game shows it and keeps the picture for review
// (<build>/shots/dialog.png).
TEST_F(CommonWindowsTest, TheDialogRendersItsFrameButtonsAndTexts) {
    WinTool::ShowDialog("func_txt_info", "keyBack_info", DialogType::YesNo, "confirm", {}, "cancel", {});
    Run(0.5f);
    // Half the design size of 1080 by 1920, so a pixel position below is half the design position.
    const int w = 540, h = 960;
    // Four bytes per pixel, which the pixel reader below relies on.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    // Draws straight into the surface, so the test needs no window and can read the pixels back.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    // The blue of this background is 210. The last colour check looks for less than that, which is
    // only the case if the modal layer was drawn over it.
    SDL_SetRenderDrawColor(renderer, 61, 99, 210, 255);
    SDL_RenderClear(renderer);
    root->Render(renderer, kb::ui::GRoot::ComputeView(w, h));
    // SDL may hold back drawing commands; this makes sure they have reached the surface before its
    // pixels are read.
    SDL_RenderPresent(renderer);
    auto pixel = [&](int x, int y) {
        // The pitch is the length of a row in bytes and may include padding, so it is divided by 4
        // to count in pixels instead of using the width.
        uint32_t v = static_cast<uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
        uint8_t r, g, b;
        SDL_GetRGB(v, surface->format, &r, &g, &b);
        return std::array<int, 3>{r, g, b};
    };
    // Cream body left of the message, green OK button, blue Cancel button, dimmed background above.
    auto body = pixel(60, 420);
    EXPECT_GT(body[0], 200);
    EXPECT_GT(body[2], 180);
    auto ok = pixel(370, 575);
    // The buttons are judged by how far one channel leads another, which leaves room for shading
    // and small changes to the artwork.
    EXPECT_GT(ok[1], ok[0] + 40);
    auto cancel = pixel(170, 575);
    EXPECT_GT(cancel[2], cancel[0] + 60);
    auto dim = pixel(20, 40);
    EXPECT_LT(dim[2], 210) << "the modal layer darkens what lies behind";
    std::filesystem::create_directories(BuildDir() + "/shots");
    EXPECT_EQ(IMG_SavePNG(surface, (BuildDir() + "/shots/dialog.png").c_str()), 0);
    // Textures belong to the renderer that made them, so the cache lets go of them first, then the
    // renderer goes, and last the surface it draws into.
    kb::ui::TextureCache::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

TEST_F(CommonWindowsTest, TheParticleComponentPlaysItsTemplateWhileOnScreen) {
    // The component sits in a holder so that the test can hide it or take it off the stage through
    // its parent, without touching the component itself.
    auto* holder = new kb::ui::GComponent();
    holder->SetSize(200, 200);
    root->AddChild(holder);
    auto* com = dynamic_cast<kb::UIParticaleCom*>(kb::ui::UIPackage::CreateObject("Common", "ParticaleCom"));
    ASSERT_NE(com, nullptr);
    com->SetPosition(100, 100);
    holder->AddChild(com);
    // The effect is made while frames run, not when the component is created, so it is looked up
    // only after this.
    Run(0.1f);
    ASSERT_NE(com->effect(), nullptr);
    auto* burst = com->effect()->As<kb::ui::GComponent>();
    ASSERT_NE(burst, nullptr);
    auto* stars = burst->GetChildAs<kb::ui::GParticleEffect>("stars");
    ASSERT_NE(stars, nullptr);
    // Live particles show that the template is really playing and not merely loaded.
    EXPECT_GT(stars->liveCount(), 0);

    // Only the holder is hidden, so the component has to notice that a parent makes it invisible.
    // It then drops its effect instead of pausing it.
    holder->SetVisible(false);
    Run(0.05f);
    EXPECT_EQ(com->effect(), nullptr);
    holder->SetVisible(true);
    Run(0.05f);
    EXPECT_NE(com->effect(), nullptr) << "plays again each time it comes back";

    // Taken off the stage and put back: a fresh effect.
    root->RemoveChild(holder);
    // Frames pass while the holder is off the stage. It is not destroyed by the removal, so the
    // same object can be added again.
    Run(0.05f);
    root->AddChild(holder);
    Run(0.02f);
    EXPECT_NE(com->effect(), nullptr);

    std::vector<std::string> asked;
    // Notes what is asked for and answers with no object, which is how a missing template looks to
    // the component.
    kb::UIParticaleCom::SetTemplateLoader(
        [&](const std::string& group, const std::string& name) -> kb::ui::GObject* {
            asked.push_back(group + "/" + name);
            return nullptr;
        });
    // The new name is read when the effect is next made, so the holder is hidden and shown again
    // to force that.
    com->particlePath->SetText("Missing");
    holder->SetVisible(false);
    Run(0.02f);
    holder->SetVisible(true);
    Run(0.02f);
    // Asked once only: a missing template is not requested again on every frame, and the warning
    // below comes once as well.
    EXPECT_EQ(asked, std::vector<std::string>{"common/Missing"});
    EXPECT_EQ(com->effect(), nullptr);
    EXPECT_EQ(CountLog(Level::Warning, "@UIParticaleCom no particle template Missing"), 1u);
    // The loader is static and refers to the local list, so it has to be taken out before the test
    // ends.
    kb::UIParticaleCom::SetTemplateLoader({});
}

} // namespace
} // namespace kbtest
