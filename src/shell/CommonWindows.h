#pragma once
// The framework's own windows: dialog, tip, input dialog, the two loading tips, the input mask and the
// transition window. Their arguments (defs/WindowArgs.h) are named with each class.
#include <functional>
#include <string>

#include "defs/WinTool.h"
#include "defs/WindowArgs.h"
#include "shell/BaseWindow.h"
#include "shell/CommonUI.h"
#include "util/LogUtil.h"

namespace kb {

// DIALOG, arguments: DialogInfo. Modal, centred, scales in and out, native ad below.
class DialogWindow : public BaseWindow<UIDialogFrame> {
public:
    explicit DialogWindow(const WinArgs& values);
    const DialogInfo& info() const { return info_; }

protected:
    void OnInit() override;
    void OnShown() override;
    void OnHide() override;

private:
    void ApplyInfo();
    void Answer();
    DialogInfo info_;
    bool answered_ = false;
};

// TIPS, arguments: TipArgs. Full screen, no modal layer, no ads;
// several can be on screen at once.
class TipWindow : public BaseWindow<UITipFrame> {
public:
    explicit TipWindow(const WinArgs& values);

protected:
    void OnInit() override;
    void OnShown() override;

private:
    std::string content_;
    float duration_ = 2;
};

// InputDialog, arguments: InputDialogArgs.
class InputWindow : public BaseWindow<UIInputDialog> {
public:
    using FinishFn = std::function<void(const std::string&)>;
    explicit InputWindow(const WinArgs& values);
    static void Show(const std::string& title, const std::string& iptValue, FinishFn OnFinish);

protected:
    void OnInit() override;

private:
    std::string title_, iptValue_;
    FinishFn onFinish_;
};

// LOADING_TIP: full screen, no modal layer, no ads; the spinner turns 45 degrees every 0.1 s.
class LoadingTipWindow : public BaseWindow<UILoadingFrame> {
public:
    LoadingTipWindow();

protected:
    void OnInit() override;
};

// AD_LOADING_TIP: as the loading tip; its "icon" fills from 0 to 1 every second, forever.
class ADLoadingTipWindow : public BaseWindow<UIADLoadingFrame> {
public:
    ADLoadingTipWindow();

protected:
    void OnInit() override;
};

// InputMask: a full-screen invisible window that swallows every touch.
class InputMaskWindow : public BaseWindow<UIInputMaskFrame> {
public:
    InputMaskWindow();
};

// SwitchWindow, arguments: SwitchArgs. Loads the target's
// package while "fadeIn" plays; once both are done, opens the target, plays "fadeOut" on top of it and
// closes itself when that ends. When the package cannot be loaded the target is refused (logged, a
// tip) and the window that was current at the switch is shown again if it has closed meanwhile.
class SwitchWindow : public BaseWindow<UIChangeWindowFrame> {
public:
    explicit SwitchWindow(const WinArgs& values);

    // The fade-in and the fade-out are designed waits of their own length: an observer (start-up's
    // figures) hears when one starts (true) and ends (false), with the fade's length in seconds.
    // Empty: nobody listens.
    using FadeObserver = std::function<void(bool fading, float seconds)>;
    static void SetFadeObserver(FadeObserver observer);

protected:
    void OnInit() override;

private:
    void TryFinish();
    std::string packageName_;
    WindowId target_ = WindowId::NONE;
    WindowId from_ = WindowId::NONE;
    bool loadFailed_ = false;
    WinArgs targetValues_;
    bool loaded_ = false, fadedIn_ = false, finished_ = false;
};

} // namespace kb
