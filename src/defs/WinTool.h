#pragma once
// The facade through which managers and screens open and close windows by WindowId, without holding
// any window. It is declared here, below the rules, and served by the window framework, which installs
// its backend at start-up. Until a backend is installed every call is logged and ignored (IsShowing
// answers false), so rules code runs headless; tests install a recording backend.
#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "defs/WindowId.h"

namespace kb {

enum class DialogType : int { YesNo = 0, Yes = 1 };

// A window's arguments: a struct of its own that names the window it opens (kId). The structs are in
// defs/WindowArgs.h, beside DialogInfo here, so that managers and windows share them.
// (kId is asked first: a struct holding a WinArgs member, such as the switch's, would otherwise send the
// copy check of WinArgs back through its own constructor.)
template <class T>
concept NamesAWindow = requires {
    { T::kId } -> std::convertible_to<WindowId>;
};
template <class T>
concept WindowArgs = NamesAWindow<T> && std::copy_constructible<T>;

// What a window is opened with: one arguments struct, or nothing. The window reads it back as its own
// type; a different type (or nothing) gives the window's defaults, the mismatch with a log line.
class WinArgs {
public:
    WinArgs() = default;
    template <class T>
    requires(!std::same_as<T, WinArgs> && WindowArgs<T>) WinArgs(T args)
        : windowId_(T::kId), value_(std::move(args)) {}

    bool empty() const { return !value_.has_value(); }
    // The window the arguments were made for (NONE when empty).
    WindowId windowId() const { return windowId_; }

    template <WindowArgs T> T Get() const {
        if (const T* args = std::any_cast<T>(&value_))
            return *args;
        if (!empty())
            LogMismatch(T::kId, value_.type());
        return T{};
    }

private:
    static void LogMismatch(WindowId reader, const std::type_info& given);

    WindowId windowId_ = WindowId::NONE;
    std::any value_;
};

struct DialogInfo {
    static constexpr WindowId kId = WindowId::DIALOG;
    std::string titleTxt;
    std::string infoTxt;
    DialogType dialogType = DialogType::YesNo;
    std::string yesTitle;
    std::function<void()> onYesAction;
    std::string noTitle = "No";
    std::function<void()> onNoAction;
    std::string page; // analytics page name; "DIALOG" when left empty
};

// What the window framework provides.
class WinToolBackend {
public:
    virtual ~WinToolBackend() = default;
    virtual void RegisterWindows() = 0;
    // packages: UI packages to load first (empty: open at once).
    virtual void OpenWindow(WindowId windowId, const WinArgs& values,
                            const std::vector<std::string>& packages) = 0;
    virtual void SwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values) = 0;
    // The switch when the target can be made; false when it cannot (the framework then keeps the current
    // window, logs why and tells the player).
    virtual bool TrySwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values) {
        SwitchWindow(packageName, windowId, values);
        return true;
    }
    // Opens the window once play has settled (no finger down, a placement's effects over); at once
    // where nothing is played.
    virtual void OpenWindowWhenSettled(WindowId windowId, const WinArgs& values,
                                       const std::vector<std::string>& packages) {
        OpenWindow(windowId, values, packages);
    }
    virtual void CloseWindow(WindowId windowId) = 0;
    virtual bool IsShowing(WindowId windowId) const = 0;
    virtual void ShowTips(const std::string& content, float duration) = 0;
    // Queued: dialogs show one at a time, in request order.
    virtual void ShowDialog(const DialogInfo& info) = 0;
    virtual void ShowLoadingTips(bool isAd) = 0;
    virtual void CloseLoadingTips(bool isAd) = 0;
    virtual void ShowInputMask() = 0;
    virtual void HideInputMask() = 0;
};

class WinTool {
public:
    // Installed by the window framework (nullptr removes it).
    static void SetBackend(std::shared_ptr<WinToolBackend> backend);
    static bool HasBackend();

    static void RegisterWindows();
    static void OpenWindow(WindowId windowId, const WinArgs& values = {});
    // The window the arguments name, with them.
    template <WindowArgs T> static void OpenWindow(T args, const std::vector<std::string>& packages = {}) {
        OpenWindow(T::kId, WinArgs(std::move(args)), packages);
    }
    static void OpenWindow(WindowId windowId, const WinArgs& values,
                           const std::vector<std::string>& packages);
    // A window that comes unasked (a push) and must not open mid-move: it waits until no finger is down
    // and the last placement's effects are over.
    static void OpenWindowWhenSettled(WindowId windowId, const WinArgs& values,
                                      const std::vector<std::string>& packages = {});
    // False when the switch was refused at once (the target window cannot be made); a caller that would
    // close its own window after the switch keeps it open then.
    static bool SwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values = {});
    static void CloseWindow(WindowId windowId);
    static bool IsShowing(WindowId windowId);
    static void ShowTips(const std::string& content, float duration);
    static void ShowDialog(const std::string& titleTxt, const std::string& infoTxt, DialogType dialogType,
                           const std::string& yesTitle, std::function<void()> onYesAction,
                           const std::string& noTitle = "No", std::function<void()> onNoAction = {},
                           const std::string& page = {});
    static void ShowDialog(DialogInfo info);
    static void ShowLoadingTips(bool isAd = false);
    static void CloseLoadingTips(bool isAd = false);
    static void ShowHideLoading(bool show, bool isAd = false);
    static void ShowInputMask();
    static void HideInputMask();
};

} // namespace kb
