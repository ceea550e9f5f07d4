#include "util/Loom.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "util/LogUtil.h"

namespace Kestro {
namespace {
std::atomic<bool> g_quitting{false};

// A failing action is logged and the batch goes on: one bad SDK callback must neither end the frame
// loop nor drop the actions queued after it.
void RunGuarded(const Loom::Action& action) {
    try {
        action();
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("Loom action failed: {0}", e.what());
    } catch (...) {
        LogUtil::LogError("Loom action failed: unknown failure");
    }
}
} // namespace

Loom* Loom::Current() {
    if (g_quitting.load()) return nullptr;
    static Loom* loom = new Loom(); // lives for the whole process; other threads may hold it at exit
    return loom;
}

namespace {
std::mutex g_wakeLock;
std::function<void()> g_wakeHook;
} // namespace

void Loom::SetWakeHook(std::function<void()> hook) {
    std::lock_guard lock(g_wakeLock);
    g_wakeHook = std::move(hook);
}

void Loom::QueueOnMainThread(Action action, float time) {
    Loom* loom = Current();
    if (!loom || !action) return;
    if (time == 0.0f) {
        std::lock_guard lock(loom->actionsLock_);
        loom->_actions.push_back(std::move(action));
    } else {
        std::lock_guard lock(loom->delayedLock_);
        loom->_delayed.push_back({loom->now_.load() + time, std::move(action)});
    }
    std::lock_guard lock(g_wakeLock);
    if (g_wakeHook) g_wakeHook();
}

double Loom::NextDueIn(double gameTime) {
    {
        std::lock_guard lock(actionsLock_);
        if (!_actions.empty()) return 0;
    }
    double next = 1e9;
    std::lock_guard lock(delayedLock_);
    for (auto& item : _delayed) next = std::min(next, std::max(0.0, item.time - gameTime));
    return next;
}

size_t Loom::Update(double gameTime) {
    now_.store(gameTime);
    {
        std::lock_guard lock(actionsLock_);
        _currentActions.clear();
        _currentActions.swap(_actions);
    }
    for (auto& a : _currentActions) RunGuarded(a);
    size_t ran = _currentActions.size();
    _currentActions.clear();

    {
        std::lock_guard lock(delayedLock_);
        _currentDelayed.clear();
        // One pass that keeps both the due and the waiting items in the order they were queued.
        auto due = std::stable_partition(_delayed.begin(), _delayed.end(),
                                         [gameTime](const DelayedQueueItem& item) { return item.time > gameTime; });
        std::move(due, _delayed.end(), std::back_inserter(_currentDelayed));
        _delayed.erase(due, _delayed.end());
    }
    for (auto& item : _currentDelayed) RunGuarded(item.action);
    ran += _currentDelayed.size();
    _currentDelayed.clear();
    return ran;
}

void Loom::SetQuitting(bool quitting) { g_quitting.store(quitting); }
bool Loom::IsQuitting() { return g_quitting.load(); }

void Loom::Clear() {
    {
        std::lock_guard lock(actionsLock_);
        _actions.clear();
    }
    std::lock_guard lock(delayedLock_);
    _delayed.clear();
    now_.store(0.0);
}

size_t Loom::PendingCount() {
    size_t n;
    {
        std::lock_guard lock(actionsLock_);
        n = _actions.size();
    }
    std::lock_guard lock(delayedLock_);
    return n + _delayed.size();
}

} // namespace Kestro
