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
    }
};

// The same in real (unscaled) time.
struct WaitForSecondsRealtime : detail::WaitBase {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Routine::Handle h) const {
        double due = detail::RealTime() + seconds;
        h.promise().ready = [due] { return detail::RealTime() >= due; };
    }
};

// Resumes on the first frame where the condition holds (checked once per frame, from the next one on).
struct WaitUntil : detail::WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    void await_suspend(Routine::Handle h) const {
        auto frame = detail::FrameCount();
        h.promise().ready = [frame, c = condition] { return detail::FrameCount() > frame && c(); };
    }
};

// Runs the routines of the whole game. Owned routines stop when their owner expires.
class RoutineRunner {
public:
    static void Start(Routine routine, std::optional<Kestro::OwnerRef> owner = std::nullopt);
    // Resumes every routine whose wait is over; routines started meanwhile wait for the next frame.
    static void Tick();
    static void StopOwnedBy(const Kestro::OwnerRef& owner);
    static size_t Count();
    static void Clear();
};

} // namespace kb::engine
