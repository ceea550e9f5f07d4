/*
 * Shows queued windows one by one: curShowWindowId_ marks the slot as taken, Enqueue starts
 * ShowNext only while it is NONE, and a matching CLOSE_UI frees it for the next.
 */
#include "shell/DialogUIMgr.h"

#include "defs/App.h"
#include "defs/Messages.h"
#include "shell/WindowManager.h"

namespace kb {

DialogUIMgr::DialogUIMgr() {
    Kestro::Message::AddListener<MsgType::CLOSE_UI>(this, &DialogUIMgr::OnCloseUI);
}

DialogUIMgr::~DialogUIMgr() {
    Kestro::Message::RemoveListener<MsgType::CLOSE_UI>(this, &DialogUIMgr::OnCloseUI);
}

void DialogUIMgr::Enqueue(WindowId windowId, WinArgs values) {
    uiQueue.emplace_back(windowId, std::move(values));
    if (curShowWindowId_ == WindowId::NONE)
        ShowNext();
}

void DialogUIMgr::ShowNext() {
    while (!uiQueue.empty()) {
        auto [id, values] = std::move(uiQueue.front());
        uiQueue.pop_front();
        // Set before Open, so an Enqueue made while this window opens only joins the queue instead
        // of starting a second one.
        curShowWindowId_ = id;
        if (!Kestro::app().Get<WindowManager>().Open(id, values).empty())
            return;
        curShowWindowId_ = WindowId::NONE; // could not be opened: go on with the next
    }
}

void DialogUIMgr::OnCloseUI(const MsgWindowsChange& msg) {
    // The id test keeps the closing of other windows from advancing the queue.
    if (curShowWindowId_ == WindowId::NONE || msg.windowId != curShowWindowId_)
        return;
    curShowWindowId_ = WindowId::NONE;
    ShowNext();
}

void DialogUIMgr::Clear() {
    uiQueue.clear();
    curShowWindowId_ = WindowId::NONE;
}

} // namespace kb
