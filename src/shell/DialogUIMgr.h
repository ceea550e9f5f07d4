#pragma once
// The dialog queue: dialogs appear one at a time, in the order they were asked for. The next one opens
// when CLOSE_UI reports that the one on screen has closed.
#include <deque>
#include <utility>

#include "defs/MsgType.h"
#include "defs/App.h"
#include "defs/WinTool.h"
#include "util/Message.h"

namespace kb {

class DialogUIMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    ~DialogUIMgr();
    void Enqueue(WindowId windowId, WinArgs values);
    void ShowDialog(const DialogInfo& info) { Enqueue(WindowId::DIALOG, {info}); }
    WindowId curShowWindowId() const { return curShowWindowId_; }
    size_t queued() const { return uiQueue.size(); }
    // Forgets the queue (the dialog on screen stays).
    void Clear();

private:
    DialogUIMgr();
    void ShowNext();
    void OnCloseUI(const MsgWindowsChange& msg);
    std::deque<std::pair<WindowId, WinArgs>> uiQueue;
    WindowId curShowWindowId_ = WindowId::NONE;
};

} // namespace kb
