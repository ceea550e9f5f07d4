/*
 * Keeps three process-wide lists of callbacks and calls them, in the order they were added, when
 * the matching event is raised. The lists share one handle counter, so Remove can search all three
 * without being told the kind of hook. An unknown handle is ignored.
 */
#include "util/AppEvents.h"

#include <algorithm>

namespace Kestro {
namespace {
template <class F> struct Entry {
    int handle;
    F fn;
};
struct Hooks {
    int next = 1;
    std::vector<Entry<AppEvents::Hook>> endOfFrame;
    std::vector<Entry<AppEvents::PauseHook>> pause;
    std::vector<Entry<AppEvents::Hook>> quit;
};
Hooks& H() {
    static Hooks h;
    return h;
}
template <class V> void Erase(V& v, int handle) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e.handle == handle; }), v.end());
}
} // namespace

int AppEvents::AddEndOfFrame(Hook hook) {
    int h = H().next++;
    H().endOfFrame.push_back({h, std::move(hook)});
    return h;
}
int AppEvents::AddPause(PauseHook hook) {
    int h = H().next++;
    H().pause.push_back({h, std::move(hook)});
    return h;
}
int AppEvents::AddQuit(Hook hook) {
    int h = H().next++;
    H().quit.push_back({h, std::move(hook)});
    return h;
}
void AppEvents::Remove(int handle) {
    Erase(H().endOfFrame, handle);
    Erase(H().pause, handle);
    Erase(H().quit, handle);
}
// Copies before calling: a hook may add or remove hooks.
void AppEvents::RaiseEndOfFrame() {
    // A hook removed during this round still runs from the copy, and one added waits for the next
    // round.
    auto copy = H().endOfFrame;
    for (auto& e : copy) e.fn();
}
void AppEvents::RaisePause(bool paused) {
    auto copy = H().pause;
    for (auto& e : copy) e.fn(paused);
}
void AppEvents::RaiseQuit() {
    auto copy = H().quit;
    for (auto& e : copy) e.fn();
}
// The handle counter keeps its value, so a handle from before cannot remove a hook added later.
void AppEvents::Clear() {
    H().endOfFrame.clear();
    H().pause.clear();
    H().quit.clear();
}

} // namespace Kestro
