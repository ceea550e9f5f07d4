#pragma once
// The framework's own windows: dialog, tip, input dialog, the two loading tips, the input mask and the
// transition window. Their open values are listed with each class.
#include <any>
#include <functional>
#include <string>

#include "defs/WinTool.h"
#include "shell/BaseWindow.h"
#include "shell/CommonUI.h"
#include "util/LogUtil.h"

namespace kb {

// The value at `index` as T, or `fallback` (logged) when it is missing or of another type. Texts may
// come as std::string or const char*, numbers as float, double or int.
template <class T> T WinValue(const WinValues& values, size_t index, T fallback, const char* window) {
    if (index >= values.size())
        return fallback;
    const std::any& v = values[index];
    if (auto p = std::any_cast<T>(&v))
        return *p;
    if constexpr (std::is_same_v<T, std::string>) {
        if (auto p = std::any_cast<const char*>(&v))
            return *p ? std::string(*p) : std::string();
    }
    if constexpr (std::is_arithmetic_v<T>) {
        if (auto p = std::any_cast<float>(&v))
            return static_cast<T>(*p);
        if (auto p = std::any_cast<double>(&v))
            return static_cast<T>(*p);
        if (auto p = std::any_cast<int>(&v))
            return static_cast<T>(*p);
    }
    Kestro::LogUtil::LogErrorFormat("@{0} open value {1} has an unexpected type", window, index);
    return fallback;
}

// DIALOG, values: (DialogInfo). Modal, centred, scales in and out, native ad below.
class DialogWindow : public BaseWindow<UIDialogFrame> {
public:
    explicit DialogWindow(const WinValues& values);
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

// TIPS, values: (content text or key, duration in seconds). Full screen, no modal layer, no ads;
// several can be on screen at once.
class TipWindow : public BaseWindow<UITipFrame> {
public:
    explicit TipWindow(const WinValues& values);

protected:
    void OnInit() override;
    void OnShown() override;

private:
    std::string content_;
    float duration_ = 2;
};

// InputDialog, values: (title key, initial text, std::function<void(std::string)> OnFinish).
class InputWindow : public BaseWindow<UIInputDialog> {
public:
    using FinishFn = std::function<void(const std::string&)>;
    explicit InputWindow(const WinValues& values);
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

// SwitchWindow, values: (package name, target WindowId, target's WinValues). Loads the target's
// package while "fadeIn" plays; once both are done, opens the target, plays "fadeOut" on top of it and
// closes itself when that ends. When the package cannot be loaded the target is refused (logged, a
// tip) and the window that was current at the switch is shown again if it has closed meanwhile.
class SwitchWindow : public BaseWindow<UIChangeWindowFrame> {
public:
    explicit SwitchWindow(const WinValues& values);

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
    WinValues targetValues_;
    bool loaded_ = false, fadedIn_ = false, finished_ = false;
};

} // namespace kb
