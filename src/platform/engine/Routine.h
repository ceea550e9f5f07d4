#pragma once
// Waiting routines as C++20 coroutines:
//
//   Routine FadeIn(Thing* t) {
//       co_await WaitForSeconds(0.5f);             // game time
//       co_await WaitUntil([&] { return t->ready; });
//       co_await WaitForFrame();                   // the next frame
//   }
//   component->StartCoroutine(FadeIn(thing));
//
// A routine runs at once up to its first wait and is then resumed by the frame loop (after the
// components' Update) when its wait is over. A routine started on a component ends with it.
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "util/Timer.h"

namespace kb::engine {

class Routine {
public:
    struct promise_type {
        std::function<bool()> ready; // the current wait; empty = resume at the next frame
        // When the wait can end, for a frame loop that sleeps at rest: a due time on the game or the
        // real clock, or a condition that must be polled.
        double dueGame = -1, dueReal = -1;
        bool polled = false;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
uint64_t FrameCount();
// Runs of RoutineRunner::Tick: once per frame, more in a frame whose steps settle at once.
uint64_t PassCount();
double GameTime();
double RealTime();
} // namespace detail

// Resumes at the next frame.
struct WaitForFrame : detail::WaitBase {
    void await_suspend(Routine::Handle h) const {
        auto frame = detail::FrameCount();
        h.promise().ready = [frame] { return detail::FrameCount() > frame; };
    }
};

// Resumes on the first frame whose game time is at least `seconds` later.
struct WaitForSeconds : detail::WaitBase {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Handle h) const {
        double due = detail::GameTime() + seconds;
        h.promise().ready = [due] { return detail::GameTime() >= due; };
        h.promise().dueGame = due;
    }
};

// The same in real (unscaled) time.
struct WaitForSecondsRealtime : detail::WaitBase {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Handle h) const {
        double due = detail::RealTime() + seconds;
        h.promise().ready = [due] { return detail::RealTime() >= due; };
        h.promise().dueReal = due;
    }
};

// Resumes once the condition holds, checked from the runner's next pass on: the next frame, or a later
// pass of the same frame when the frame loop runs steps that became ready at once.
struct WaitUntil : detail::WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    void await_suspend(Routine::Handle h) const {
        auto pass = detail::PassCount();
        h.promise().ready = [pass, c = condition] { return detail::PassCount() > pass && c(); };
        h.promise().polled = true;
    }
};

// Runs the routines of the whole game. Owned routines stop when their owner expires.
class RoutineRunner {
public:
    static void Start(Routine routine, std::optional<Kestro::OwnerRef> owner = std::nullopt);
    // Resumes every routine whose wait is over; routines started meanwhile wait for the next pass.
    // Returns how many were resumed.
    static size_t Tick();
    // Seconds of real time until a routine may resume: 0 when one waits for the next frame, `pollEvery`
    // when one polls a condition, else the nearest due time (game seconds scaled by timeScale).
    static double NextWake(float timeScale, double pollEvery);
    static void StopOwnedBy(const Kestro::OwnerRef& owner);
    static size_t Count();
    static void Clear();
};

} // namespace kb::engine
