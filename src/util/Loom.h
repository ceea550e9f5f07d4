#pragma once
// The main-thread queue. Any thread may queue an action; the frame loop runs what has fallen due once
// per frame (Update, called by the engine with the current game time). An action queued while a batch
// runs waits for the next frame. Once the application is quitting, queued actions are dropped.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Kestro {

class Loom {
public:
    using Action = std::function<void()>;
    struct DelayedQueueItem {
        double time; // due time in game seconds
        Action action;
    };

    // The queue, made on first use (a main-thread operation); nullptr once the application is quitting.
    static Loom* Current();
    static void QueueOnMainThread(Action action) { QueueOnMainThread(std::move(action), 0.0f); }
    static void QueueOnMainThread(Action action, float time);

    // The frame step: runs the actions queued for this frame, then the delayed ones whose due time is
    // at or before gameTime.
    // Returns how many actions ran.
    size_t Update(double gameTime);
    // Game seconds from gameTime until the next queued action is due: 0 when one waits for the next
    // frame, a large value when nothing is queued.
    double NextDueIn(double gameTime);
    // Called (from whichever thread queues) after an action is queued, so a frame loop asleep on its
    // events can wake; must be thread-safe.
    static void SetWakeHook(std::function<void()> hook);

    // Set when the application starts to quit; never cleared in a real run (tests may reset).
    static void SetQuitting(bool quitting);
    static bool IsQuitting();
    // Drops everything queued and forgets the game time (tests).
    void Clear();
    size_t PendingCount();

private:
    Loom() = default;
    std::mutex actionsLock_;
    std::vector<Action> _actions;
    std::mutex delayedLock_;
    std::vector<DelayedQueueItem> _delayed;
    std::vector<Action> _currentActions;
    std::vector<DelayedQueueItem> _currentDelayed;
    std::atomic<double> now_{0.0};
};

} // namespace Kestro
