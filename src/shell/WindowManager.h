#pragma once
// The window registry and the open / close state of every window. A single-instance window id is in
// exactly one state: not open, opening (Open until shown), opened (shown until Close), closing (Close
// until hidden), or opened-but-hidden after an only-hide close. multiOpen windows make a new instance on
// every open and are tracked by instance id only. Refused requests are logged and change nothing.
// Main thread only.
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "defs/App.h"
#include "defs/WinTool.h"
#include "platform/ui/GObject.h"
#include "shell/WindowExtend.h"

namespace kb {

using WindowFactory = std::function<WindowExtend*(const WinArgs& values)>;

struct WindowInfo {
    WindowId windowId = WindowId::NONE;
    std::string packageName;
    std::string binderType; // the package's binder ("CommonBinder" ...)
    std::string skinType;   // the component's item name in the package
    std::string windowType; // the window class's name
    WindowFactory factory;  // makes the window class; empty until the class is bound
    bool multiOpen = false;
    bool canOverlay = false;
};

// Makes T from the open values when it takes them, else with its default constructor.
template <class T> WindowFactory MakeWindowFactory() {
    return [](const WinArgs& values) -> WindowExtend* {
        if constexpr (std::is_constructible_v<T, const WinArgs&>)
            return new T(values);
        else
            return new T();
    };
}

class WindowManager {
    friend class Kestro::App; // made on first use by the app context

public:
    ~WindowManager();

    // An id registered before is refused with a warning. `factory` may be empty: the class is bound
    // later with SetWindowClass (windows of later screens are registered up front).
    void Register(WindowId windowId, const std::string& packageName, const std::string& binderType,
                  const std::string& uiType, const std::string& windowType, WindowFactory factory,
                  bool multiOpen, bool canOverlay);
    // Binds (or replaces) the class of a registered id; false (logged) when the id is not registered.
    bool SetWindowClass(WindowId windowId, WindowFactory factory);
    template <class T> bool SetWindowClass(WindowId windowId) {
        return SetWindowClass(windowId, MakeWindowFactory<T>());
    }

    const WindowInfo* GetWindowInfo(WindowId windowId) const;
    // Whether Open could make the window now: registered, with a class bound. why says what is missing.
    bool CanMake(WindowId windowId, std::string* why = nullptr) const;
    // A window that cannot be opened: one log line naming it, why and the window that stays, and a
    // short tip for the player ("SCREEN_UNAVAILABLE"). Nothing else changes.
    void RefuseOpen(WindowId windowId, const std::string& why);
    static constexpr const char* kUnavailableTip = "SCREEN_UNAVAILABLE";
    // The windows on screen now, in the order they were made.
    std::vector<WindowId> ShowingWindows() const;
    bool IsRegistered(WindowId windowId) const { return GetWindowInfo(windowId) != nullptr; }

    // A window that cannot overlay becomes the current one; opening never closes other windows.
    std::string Open(WindowId windowId, const WinArgs& values = {});
    // The instance id, or "" when nothing was opened.
    std::string Open(WindowId windowId, std::function<void()> onOpened, const WinArgs& values);

    void Close(WindowId windowId, bool onlyHideWhenClose = false);
    void Close(const std::string& uuid, bool onlyHideWhenClose = false);
    void CloseAllWindow();
    void CloseAllWindowWithout(const std::vector<WindowId>& ids);

    bool IsOpened(WindowId windowId) const;
    bool IsOpening(WindowId windowId) const;
    bool IsClosing(WindowId windowId) const;
    WindowExtend* GetWindow(WindowId windowId) const;
    WindowExtend* GetWindow(const std::string& uuid) const;
    std::vector<std::string> GetWindows(WindowId windowId) const;
    int GetWindowsCount(WindowId windowId) const;
    WindowId curWindowId() const { return _curWindowId; }

    // Every window disposed and every record dropped, registrations included (tests, restart).
    void Reset();

private:
    WindowManager() = default;
    struct WinEntry {
        WindowExtend* win = nullptr;
        ui::ObjRef ref; // empty once the toolkit has destroyed the window (with its root)
        WindowId id = WindowId::NONE;
    };
    WindowExtend* Live(const WinEntry& inst) const;
    void OnWindowOpened(const std::string& uuid, std::function<void()> onOpened);
    void OnWindowClosed(const std::string& uuid);
    static void Remove(std::vector<WindowId>& list, WindowId id);
    static bool Contains(const std::vector<WindowId>& list, WindowId id);

    std::map<WindowId, WindowInfo> _dicWindowInfo;
    std::vector<WindowId> _lstOpeningWindow;
    std::vector<WindowId> _lstOpenedWindow;
    std::vector<WindowId> _lstClosingWindow;
    std::map<std::string, WinEntry> _dicInstancedWindow;
    std::vector<std::string> order_; // instance ids in the order they were made
    WindowId _curWindowId = WindowId::NONE;
};

} // namespace kb
