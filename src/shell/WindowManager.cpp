/*
 * Holds the window registrations and the window instances made from them, and moves
 * single-instance ids through the opening, opened and closing lists. Open makes a window with its
 * registered factory, records it under a fresh instance id, and shows it; the window's onOpened
 * and onClosed events then come back to OnWindowOpened and OnWindowClosed, which finish the state
 * change. An id must therefore be registered and have a class bound before it can open. Instances
 * are looked up by instance id, while order_ keeps them in creation order for searches by window
 * id and for closing in bulk.
 */
#include "shell/WindowManager.h"

#include <algorithm>

#include "defs/WindowArgs.h"
#include "util/LogUtil.h"
#include "util/StringUtils.h"

namespace kb {

using Kestro::LogUtil;

WindowManager::~WindowManager() {
    // The toolkit may already be gone at exit; only windows it has not destroyed are ours to free.
    for (auto& [uuid, inst] : _dicInstancedWindow)
        if (WindowExtend* w = Live(inst))
            w->Dispose();
}

void WindowManager::Register(WindowId windowId, const std::string& packageName, const std::string& binderType,
                             const std::string& uiType, const std::string& windowType, WindowFactory factory,
                             bool multiOpen, bool canOverlay) {
    if (_dicWindowInfo.count(windowId)) {
        LogUtil::LogWarning("@WindowManager registered " + std::string(ToString(windowId)));
        return;
    }
    WindowInfo info;
    info.windowId = windowId;
    info.packageName = packageName;
    info.binderType = binderType;
    info.skinType = uiType;
    info.windowType = windowType;
    info.factory = std::move(factory);
    info.multiOpen = multiOpen;
    info.canOverlay = canOverlay;
    _dicWindowInfo.emplace(windowId, std::move(info));
}

// Only later opens use the new factory; instances that already exist keep the class they were made
// with.
bool WindowManager::SetWindowClass(WindowId windowId, WindowFactory factory) {
    auto it = _dicWindowInfo.find(windowId);
    if (it == _dicWindowInfo.end()) {
        LogUtil::LogError("@WindowManager cannot bind a class to unregistered window " +
                          std::string(ToString(windowId)));
        return false;
    }
    it->second.factory = std::move(factory);
    return true;
}

const WindowInfo* WindowManager::GetWindowInfo(WindowId windowId) const {
    auto it = _dicWindowInfo.find(windowId);
    return it == _dicWindowInfo.end() ? nullptr : &it->second;
}

// The raw pointer may be used only while ref is set, so lookups come through here and treat null
// as a window that is gone though its record remains.
WindowExtend* WindowManager::Live(const WinEntry& inst) const {
    return inst.ref ? inst.win : nullptr;
}

bool WindowManager::Contains(const std::vector<WindowId>& list, WindowId id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void WindowManager::Remove(std::vector<WindowId>& list, WindowId id) {
    std::erase(list, id);
}

bool WindowManager::CanMake(WindowId windowId, std::string* why) const {
    const WindowInfo* info = GetWindowInfo(windowId);
    if (!info || !info->factory) {
        if (why)
            *why = info ? "no window class is bound (" + info->windowType + ")" : "it is not registered";
        return false;
    }
    return true;
}

void WindowManager::RefuseOpen(WindowId windowId, const std::string& why) {
    LogUtil::LogWarning("@WindowManager cannot open " + std::string(ToString(windowId)) + ": " + why + "; " +
                        std::string(ToString(_curWindowId)) + " stays open");
    // A refused TIPS window gets just the log line, and a tip window without a class is not tried,
    // because Open would come straight back here.
    if (windowId != WindowId::TIPS && CanMake(WindowId::TIPS))
        Open(WindowId::TIPS, TipArgs{kUnavailableTip, 2.0f});
}

std::vector<WindowId> WindowManager::ShowingWindows() const {
    std::vector<WindowId> out;
    for (const std::string& uuid : order_) {
        auto it = _dicInstancedWindow.find(uuid);
        if (it == _dicInstancedWindow.end())
            continue;
        if (WindowExtend* w = Live(it->second); w && w->isShowing())
            out.push_back(it->second.id);
    }
    return out;
}

std::string WindowManager::Open(WindowId windowId, const WinArgs& values) {
    const WindowInfo* info = GetWindowInfo(windowId);
    const WindowId before = _curWindowId;
    // The current window changes before the open, so code run by the factory or by Show already
    // sees the new id. The check is CanMake alone; a later refusal, such as a window already on
    // stage, is undone below. The overload taking onOpened does not set the current window itself.
    if (info && !info->canOverlay && CanMake(windowId))
        _curWindowId = windowId;
    std::string uuid = Open(windowId, nullptr, values);
    // A refused open leaves the current window as it was.
    if (uuid.empty() && _curWindowId == windowId)
        _curWindowId = before;
    return uuid;
}

std::string WindowManager::Open(WindowId windowId, std::function<void()> onOpened, const WinArgs& values) {
    const WindowInfo* info = GetWindowInfo(windowId);
    if (std::string why; !CanMake(windowId, &why)) {
        RefuseOpen(windowId, why);
        return {};
    }
    std::string name(ToString(windowId));
    if (!info->multiOpen) {
        if (IsOpening(windowId)) {
            LogUtil::LogWarning("@WindowManager can't open opening window " + name);
            return {};
        }
        // Tested before IsOpened because a closing id stays in _lstOpenedWindow until
        // OnWindowClosed takes it out.
        if (IsClosing(windowId)) {
            LogUtil::LogWarning("@WindowManager can't open closing window " + name);
            return {};
        }
        if (IsOpened(windowId)) {
            WindowExtend* win = GetWindow(windowId);
            if (win && win->isShowing()) {
                LogUtil::LogWarning("@WindowManager window has added into stage " + name);
                return {};
            }
            if (win) {
                // Closed with onlyHideWhenClose: the same instance comes back.
                std::string uuid = win->uuid();
                // An only-hide close leaves the id in _lstOpenedWindow, so it does not pass
                // through the opening list again. The factory is not run here, and values is not
                // used.
                win->onOpened.Add([this, uuid, onOpened] { OnWindowOpened(uuid, onOpened); });
                win->Show();
                return uuid;
            }
            // Its instance went away with the toolkit: forget it and make a new one.
            Remove(_lstOpenedWindow, windowId);
        }
    }
    // Checked before the factory runs, so no window is made that has nowhere to be shown.
    if (!ui::GRoot::inst()) {
        LogUtil::LogError("@WindowManager no UI root to show " + name);
        return {};
    }
    WindowExtend* win = nullptr;
    // Arguments made for another window are not handed over: this one opens with its defaults.
    const bool foreign = !values.empty() && values.windowId() != windowId;
    if (foreign)
        LogUtil::LogError("@WindowManager " + name + " was given the arguments of " +
                          std::string(ToString(values.windowId())) + "; it opens with its defaults");
    // Nothing has been recorded yet, so a factory that throws a standard exception or returns null
    // leaves no state to undo.
    try {
        win = info->factory(foreign ? WinArgs{} : values);
    } catch (const std::exception& e) {
        LogUtil::LogError("@WindowManager window " + name + " could not be made: " + e.what());
        return {};
    }
    if (!win)
        return {};
    std::string uuid = Kestro::StringUtils::GetUUID();
    // The window is handed a pointer into _dicWindowInfo. Map nodes do not move, so registering
    // more windows leaves that pointer valid.
    win->Attach(info, uuid);
    // The record, the opening state and the listener must all be in place before Show. If the
    // window reports itself opened during that call, OnWindowOpened has to find the uuid, or it
    // returns early and the id stays in the opening list.
    _dicInstancedWindow[uuid] = WinEntry{win, ui::ObjRef(win), windowId};
    order_.push_back(uuid);
    if (!info->multiOpen)
        _lstOpeningWindow.push_back(windowId);
    win->onOpened.Add([this, uuid, onOpened] { OnWindowOpened(uuid, onOpened); });
    win->Show();
    return uuid;
}

void WindowManager::OnWindowOpened(const std::string& uuid, std::function<void()> onOpened) {
    auto it = _dicInstancedWindow.find(uuid);
    if (it == _dicInstancedWindow.end())
        return;
    // Drops the listener added by this open; otherwise showing a hidden instance again would also
    // run the earlier caller's onOpened.
    if (WindowExtend* w = Live(it->second))
        w->onOpened.Clear();
    const WindowInfo* info = GetWindowInfo(it->second.id);
    if (info && !info->multiOpen) {
        Remove(_lstOpeningWindow, info->windowId);
        // A window coming back from an only-hide close is still listed, so this keeps its id from
        // being added twice.
        if (!Contains(_lstOpenedWindow, info->windowId))
            _lstOpenedWindow.push_back(info->windowId);
    }
    if (onOpened)
        onOpened();
}

void WindowManager::Close(WindowId windowId, bool onlyHideWhenClose) {
    // GetWindows returns a copy, so a close may remove entries from order_ during the loop. With
    // no instance of the id, nothing happens and nothing is logged.
    for (const std::string& uuid : GetWindows(windowId))
        Close(uuid, onlyHideWhenClose);
}

void WindowManager::Close(const std::string& uuid, bool onlyHideWhenClose) {
    auto it = _dicInstancedWindow.find(uuid);
    if (it == _dicInstancedWindow.end()) {
        LogUtil::LogWarning("@WindowManager no window instance " + uuid);
        return;
    }
    WindowId id = it->second.id;
    const WindowInfo* info = GetWindowInfo(id);
    std::string name(ToString(id));
    bool multi = info && info->multiOpen;
    if (!multi) {
        if (IsOpening(id)) {
            LogUtil::LogWarning("@WindowManager can't close opening window " + name);
            return;
        }
        if (IsClosing(id)) {
            LogUtil::LogWarning("@WindowManager can't close closing window " + name);
            return;
        }
    }
    WindowExtend* win = Live(it->second);
    // There is no window left to hide and wait for, so the record is dropped at once.
    if (!win) {
        OnWindowClosed(uuid);
        return;
    }
    if (!multi)
        _lstClosingWindow.push_back(id);
    if (multi && onlyHideWhenClose) {
        LogUtil::LogError("@WindowExtend multi open window must be dispose when close!");
        onlyHideWhenClose = false;
    }
    // Set before Hide, because OnWindowClosed reads this flag from the window to decide between
    // keeping and disposing it.
    win->onlyHideWhenClose = onlyHideWhenClose;
    win->onClosed.Add([this, uuid] { OnWindowClosed(uuid); });
    // A window hidden by Close(id, true) and then closed with Close(id) is not showing, so it
    // skips Hide and is disposed directly through OnWindowClosed.
    if (win->isShowing())
        win->Hide();
    else
        OnWindowClosed(uuid); // already hidden (an earlier only-hide close)
}

void WindowManager::OnWindowClosed(const std::string& uuid) {
    auto it = _dicInstancedWindow.find(uuid);
    if (it == _dicInstancedWindow.end())
        return;
    WindowExtend* win = Live(it->second);
    WindowId id = it->second.id;
    if (win)
        win->onClosed.Clear();
    // Must come before the only-hide return: an id left in the closing list would have its next
    // Open and Close both refused.
    Remove(_lstClosingWindow, id);
    if (win && win->onlyHideWhenClose)
        return;
    const WindowInfo* info = GetWindowInfo(id);
    if (!info || !info->multiOpen) {
        Remove(_lstOpenedWindow, id);
        Remove(_lstOpeningWindow, id);
    }
    // The record goes before Dispose, so a lookup made while the window is being torn down no
    // longer finds it.
    _dicInstancedWindow.erase(it);
    std::erase(order_, uuid);
    if (win)
        win->Dispose();
}

void WindowManager::CloseAllWindow() {
    // Walks a copy because Close edits order_, and checks each id again because closing one window
    // may have removed another. Single-instance windows that are still opening or closing are
    // refused by Close and stay.
    for (const std::string& uuid : std::vector<std::string>(order_))
        if (_dicInstancedWindow.count(uuid))
            Close(uuid, false);
}

void WindowManager::CloseAllWindowWithout(const std::vector<WindowId>& ids) {
    for (const std::string& uuid : std::vector<std::string>(order_)) {
        auto it = _dicInstancedWindow.find(uuid);
        if (it != _dicInstancedWindow.end() && !Contains(ids, it->second.id))
            Close(uuid, false);
    }
}

// The three state lists hold single-instance ids only, so these queries are false for multiOpen
// windows. IsOpened also stays true for a window hidden by an only-hide close; ask isShowing for
// visibility.
bool WindowManager::IsOpened(WindowId windowId) const {
    return Contains(_lstOpenedWindow, windowId);
}
bool WindowManager::IsOpening(WindowId windowId) const {
    return Contains(_lstOpeningWindow, windowId);
}
bool WindowManager::IsClosing(WindowId windowId) const {
    return Contains(_lstClosingWindow, windowId);
}

// The oldest record of the id decides the answer; use GetWindows to reach further instances of a
// multiOpen window.
WindowExtend* WindowManager::GetWindow(WindowId windowId) const {
    for (const std::string& uuid : order_) {
        auto it = _dicInstancedWindow.find(uuid);
        if (it != _dicInstancedWindow.end() && it->second.id == windowId)
            return Live(it->second);
    }
    return nullptr;
}

WindowExtend* WindowManager::GetWindow(const std::string& uuid) const {
    auto it = _dicInstancedWindow.find(uuid);
    return it == _dicInstancedWindow.end() ? nullptr : Live(it->second);
}

std::vector<std::string> WindowManager::GetWindows(WindowId windowId) const {
    std::vector<std::string> out;
    for (const std::string& uuid : order_) {
        auto it = _dicInstancedWindow.find(uuid);
        if (it != _dicInstancedWindow.end() && it->second.id == windowId)
            out.push_back(uuid);
    }
    return out;
}

// Counts records, so hidden windows are included, unlike in ShowingWindows.
int WindowManager::GetWindowsCount(WindowId windowId) const {
    return static_cast<int>(GetWindows(windowId).size());
}

void WindowManager::Reset() {
    // The records are moved out and the listeners cleared before anything is disposed, so a
    // teardown cannot call back into OnWindowClosed or change the map being walked.
    auto instances = std::move(_dicInstancedWindow);
    _dicInstancedWindow.clear();
    for (auto& [uuid, inst] : instances)
        if (WindowExtend* w = Live(inst)) {
            w->onOpened.Clear();
            w->onClosed.Clear();
            w->Dispose();
        }
    order_.clear();
    _lstOpeningWindow.clear();
    _lstOpenedWindow.clear();
    _lstClosingWindow.clear();
    // Cleared after the windows are disposed, since Attach gave them pointers to these entries.
    _dicWindowInfo.clear();
    _curWindowId = WindowId::NONE;
}

} // namespace kb
