/*
 * Fills the framework's windows from their arguments and decides when they close themselves.
 * Constructors store the arguments and set display options; OnInit then writes the values into the
 * bound panel and wires its buttons, skipping this when there is no panel. The dialog and the
 * input dialog wait for a click, while the tip and the transition window move on through timers,
 * transitions and a package load. Those later callbacks hold a ui::ObjRef to the window and test
 * it before they touch its members.
 */
#include "shell/CommonWindows.h"

#include "defs/App.h"
#include "shell/ExtendGObject.h"
#include "shell/UITool.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace kb {

// ---- dialog -----------------------------------------------------------------------------------------

DialogWindow::DialogWindow(const WinArgs& values) {
    info_ = values.Get<DialogInfo>();
    // Missing arguments are logged but do not stop the window: it is still built from whatever Get
    // returns, under the page name "DIALOG" if that info names none.
    if (values.empty())
        Kestro::LogUtil::LogError("@DialogWindow opened without its DialogInfo");
    modal = true;
    fitType = FitType::Center;
    fadeWhenShow = true;
    fadeWhenHide = true;
    isAdMerc = true;
    page = info_.page.empty() ? "DIALOG" : info_.page;
}

void DialogWindow::OnInit() {
    BaseWindow::OnInit();
    ApplyInfo();
    if (!uiPanel)
        return;
    // OK and the centre button give the same yes answer and get the same title, so this code need
    // not know which of them the mode page offers. Cancel only closes; the no action follows from
    // OnHide.
    ExtendGObject::SetOnClick(uiPanel->btnOK, page, [this] { Answer(); });
    ExtendGObject::SetOnClick(uiPanel->btnCenter, page, [this] { Answer(); });
    ExtendGObject::SetOnClick(uiPanel->btnCancel, page, [this] { Close(); });
}

// Runs from OnInit and again from OnShown, so it must stay repeatable: it writes values and adds
// no listeners. A dialogType other than Yes selects the two-answer page.
void DialogWindow::ApplyInfo() {
    if (!uiPanel)
        return;
    if (uiPanel->mode)
        uiPanel->mode->SetSelectedPage(info_.dialogType == DialogType::Yes ? "Yes" : "YesNo");
    SetText(uiPanel->title, info_.titleTxt);
    SetText(uiPanel->txtContent, info_.infoTxt);
    SetText(uiPanel->btnOK, info_.yesTitle);
    SetText(uiPanel->btnCenter, info_.yesTitle);
    SetText(uiPanel->btnCancel, info_.noTitle);
}

void DialogWindow::Answer() {
    if (answered_)
        return;
    if (info_.onYesAction)
        info_.onYesAction();
    // Must be set before Close, because OnHide reads it to tell a yes from a no; otherwise a yes
    // would run onNoAction as well. It also makes a later click on the closing dialog do nothing.
    answered_ = true;
    Close();
}

void DialogWindow::OnShown() {
    BaseWindow::OnShown();
    ApplyInfo();
}

void DialogWindow::OnHide() {
    BaseWindow::OnHide();
    // Closing without a yes counts as a no, whether it came from cancel or from code that closed
    // the window.
    if (!answered_ && info_.onNoAction)
        info_.onNoAction();
}

// ---- tip --------------------------------------------------------------------------------------------

TipWindow::TipWindow(const WinArgs& values) {
    const auto args = values.Get<TipArgs>();
    content_ = args.content;
    duration_ = args.duration;
    fitType = FitType::FullScreen;
    ignoreAd = true;
    aboveAds = true;
}

void TipWindow::OnInit() {
    BaseWindow::OnInit();
    if (uiPanel)
        SetText(uiPanel->contextTxt, content_);
}

// Chains the tip's life: show transition, a wait of duration_ seconds, hide transition, Close. A
// missing transition is skipped, so with neither of them the tip closes duration_ seconds after it
// is shown.
void TipWindow::OnShown() {
    BaseWindow::OnShown();
    ui::ObjRef self(this);
    auto hideAndClose = [this, self] {
        if (!self)
            return;
        if (uiPanel && uiPanel->hide)
            uiPanel->hide->Play([this, self] {
                if (self)
                    Close();
            });
        else
            Close();
    };
    auto wait = [this, self, hideAndClose] {
        if (self)
            CallFuncDelay(duration_, hideAndClose);
    };
    if (uiPanel && uiPanel->show)
        uiPanel->show->Play(wait);
    else
        wait();
}

// ---- input dialog -----------------------------------------------------------------------------------

InputWindow::InputWindow(const WinArgs& values) {
    auto args = values.Get<InputDialogArgs>();
    title_ = std::move(args.title);
    iptValue_ = std::move(args.value);
    onFinish_ = std::move(args.onFinish);
    modal = true;
    fitType = FitType::Center;
}

void InputWindow::Show(const std::string& title, const std::string& iptValue, FinishFn OnFinish) {
    WinTool::OpenWindow(InputDialogArgs{title, iptValue, std::move(OnFinish)});
}

void InputWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    SetText(uiPanel->bg, title_);
    if (uiPanel->iptValue)
        uiPanel->iptValue->SetText(iptValue_);
    // The text is read at the click and handed over as typed, even when empty. onFinish_ runs from
    // this button alone, so closing the window another way reports nothing to the caller.
    ExtendGObject::SetOnClick(uiPanel->btnOK, page, [this] {
        std::string text = uiPanel->iptValue ? uiPanel->iptValue->text() : std::string();
        if (onFinish_)
            onFinish_(text);
        Close();
    });
}

// ---- loading tips -----------------------------------------------------------------------------------

LoadingTipWindow::LoadingTipWindow() {
    fitType = FitType::FullScreen;
    ignoreAd = true;
    aboveAds = true;
}

void LoadingTipWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel || !uiPanel->icon)
        return;
    ui::GObject* icon = uiPanel->icon;
    // Turning about the middle keeps the icon in place while it spins.
    icon->SetPivot(0.5f, 0.5f);
    // Eight steps make a full turn in 0.8 s. At 315 degrees the next step gives 360, which fmod
    // brings back to 0, so the angle stays below 360.
    ui::Timers::Add(
        0.1f, 0, [icon] { icon->SetRotation(std::fmod(icon->rotation() + 45.0f, 360.0f)); }, this);
}

ADLoadingTipWindow::ADLoadingTipWindow() {
    fitType = FitType::FullScreen;
    ignoreAd = true;
    aboveAds = true;
}

void ADLoadingTipWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel || !uiPanel->icon)
        return;
    ui::GImage* icon = uiPanel->icon;
    icon->SetFillMethod(ui::FillMethod::Radial360);
    icon->SetFillAmount(0);
    // Linear easing makes the fill follow the time: 0.25 s into a round the icon is a quarter
    // full.
    ui::GTween::To(0.0f, 1.0f, 1.0f)
        .SetEase(ui::EaseType::Linear)
        .SetRepeat(-1)
        .SetTarget(this)
        .OnUpdate([icon](ui::GTweener& t) { icon->SetFillAmount(t.value().x); });
}

InputMaskWindow::InputMaskWindow() {
    fitType = FitType::FullScreen;
    ignoreAd = true;
}

// ---- transition window ------------------------------------------------------------------------------

namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct FadeObserverSeam {
    SwitchWindow::FadeObserver observer;
};
} // namespace
// Returns a reference into the app context, so SetFadeObserver can assign through it and a fade
// step uses the observer installed at that moment, not the one present when the window opened.
SwitchWindow::FadeObserver& FadeObserverSlot() {
    return Kestro::app().Get<FadeObserverSeam>().observer;
}
} // namespace

void SwitchWindow::SetFadeObserver(FadeObserver observer) {
    FadeObserverSlot() = std::move(observer);
}

SwitchWindow::SwitchWindow(const WinArgs& values) {
    auto args = values.Get<SwitchArgs>();
    packageName_ = std::move(args.packageName);
    target_ = args.target;
    targetValues_ = std::move(args.targetArgs);
    // Read at construction, so window changes during the load do not alter which window a failed
    // switch goes back to.
    from_ = Kestro::app().Get<WindowManager>().curWindowId();
    fitType = FitType::FullScreen;
    ignoreAd = true;
}

// Starts the package load and the fade-in side by side. Each sets its own flag and calls
// TryFinish, so they may end in either order. An empty package name counts as loaded at once, and
// a panel without fadeIn as faded at once.
void SwitchWindow::OnInit() {
    BaseWindow::OnInit();
    ui::ObjRef self(this);
    if (packageName_.empty()) {
        loaded_ = true;
    } else {
        UITool::LoadUIPackage(packageName_, [this, self](bool loaded) {
            if (!self)
                return;
            loaded_ = true;
            loadFailed_ = !loaded;
            TryFinish();
        });
    }
    const float fade = uiPanel && uiPanel->fadeIn ? uiPanel->fadeIn->totalDuration() : 0.0f;
    auto faded = [this, self, fade] {
        // Reported ahead of the self test, so an observer that heard the fade start also hears its
        // end when the window is gone by then.
        if (fade > 0 && FadeObserverSlot())
            FadeObserverSlot()(false, fade);
        if (!self)
            return;
        fadedIn_ = true;
        TryFinish();
    };
    if (uiPanel && uiPanel->fadeIn) {
        if (fade > 0 && FadeObserverSlot())
            FadeObserverSlot()(true, fade);
        uiPanel->fadeIn->Play(faded);
    } else {
        faded();
    }
}

// Called by both the load and the fade, and passes only when both are done. If the package is
// ready at 0.2 s and the fade ends at 0.5 s, the first call returns and the second does the
// switch. finished_ keeps it from happening twice.
void SwitchWindow::TryFinish() {
    if (!loaded_ || !fadedIn_ || finished_)
        return;
    finished_ = true;
    WindowManager& wm = Kestro::app().Get<WindowManager>();
    if (loadFailed_) {
        // The earlier window is reopened, without arguments, only if it is neither open nor on its
        // way, and only if it is not the very window that failed to load.
        if (from_ != WindowId::NONE && from_ != target_ && !wm.IsOpened(from_) && !wm.IsOpening(from_))
            wm.Open(from_);
    } else if (target_ != WindowId::NONE) {
        wm.Open(target_, targetValues_);
    }
    ui::ObjRef self(this);
    // Comes after the Open calls, so the cover lies above the window just opened and fadeOut can
    // reveal it.
    BringToFront();
    // The tip goes above the window that stays and above the fading cover, so the player reads it.
    if (loadFailed_)
        wm.RefuseOpen(target_, "its package " + packageName_ + " could not be loaded");
    if (uiPanel && uiPanel->fadeOut) {
        if (!uiPanel->fadeOut->playing()) {
            const float fade = uiPanel->fadeOut->totalDuration();
            if (fade > 0 && FadeObserverSlot())
                FadeObserverSlot()(true, fade);
            uiPanel->fadeOut->Play([this, self, fade] {
                if (fade > 0 && FadeObserverSlot())
                    FadeObserverSlot()(false, fade);
                if (self)
                    Close();
            });
        }
    } else {
        Close();
    }
}

} // namespace kb
