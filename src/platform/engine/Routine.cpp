/*
 * Runs waiting coroutines from one shared list. Start resumes a routine up to its first wait and
 * lists it if it has not ended; Tick asks the wait stored in each promise whether it is over,
 * resumes those that are ready, and frees ended or stopped ones after its loop. NextWake reads the
 * same promise fields to tell a sleeping frame loop how long it can rest.
 */
#include "platform/engine/Routine.h"
#include "platform/engine/UnhandledFailure.h"

#include <algorithm>
#include <vector>

#include "platform/engine/Time.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace {
uint64_t g_passes = 0;
}

namespace detail {
uint64_t PassCount() {
    return g_passes;
}
uint64_t FrameCount() {
    return Time::frameCount();
}
double GameTime() {
    return Time::time();
}
double RealTime() {
    return Time::unscaledTime();
}
} // namespace detail

// Runs while the exception is being handled, so the bare throw brings it back to read its text.
// After a normal return the routine stands at its final suspend point and is freed like one that
// ended.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("routine failed: {0}", e.what());
        UnhandledFailure::Raise("routine", e.what());
    } catch (...) {
        Kestro::LogUtil::LogError("routine failed");
        UnhandledFailure::Raise("routine", "unknown failure");
    }
}

namespace {
struct Running {
    Routine::Handle handle;
    // Tells a routine started without an owner, which runs on, from one whose owner has expired.
    bool owned = false;
    Kestro::OwnerRef owner;
    bool stopped = false;
};
std::vector<Running>& List() {
    static std::vector<Running> list;
    return list;
}
bool SameOwner(const Kestro::OwnerRef& a, const Kestro::OwnerRef& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
} // namespace

void RoutineRunner::Start(Routine routine, std::optional<Kestro::OwnerRef> owner) {
    // The runner takes over the coroutine frame; left in the parameter, it would be destroyed with
    // it.
    Routine::Handle h = routine.release();
    if (!h)
        return;
    h.resume(); // up to the first wait
    if (h.done()) {
        h.destroy();
        return;
    }
    Running r;
    r.handle = h;
    if (owner) {
        r.owned = true;
        r.owner = *owner;
    }
    List().push_back(std::move(r));
}

size_t RoutineRunner::Tick() {
    // Counted before the loop: a WaitUntil begun after pass 7 can be tested in pass 8, and one
    // begun during pass 8 waits for pass 9.
    ++g_passes;
    size_t resumed = 0;
    auto& list = List();
    size_t n = list.size(); // routines started during this tick wait for the next one
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        Running& r = list[i];
        if (r.stopped)
            continue;
        if (r.owned && r.owner.expired()) {
            r.stopped = true;
            continue;
        }
        auto& p = r.handle.promise();
        if (p.ready && !p.ready())
            continue;
        // The old wait is wiped before resuming, as the next one sets only its own fields. A due
        // time left by WaitForSeconds would make NextWake overlook the polled flag of a following
        // WaitUntil.
        p.ready = nullptr;
        p.dueGame = p.dueReal = -1;
        p.polled = false;
        Routine::Handle h = r.handle; // list may grow while it runs
        ++resumed;
        h.resume();
        // Indexed anew, since a routine started meanwhile may have moved the list's storage and
        // left r dangling.
        if (h.done())
            list[i].stopped = true;
    }
    for (auto& r : list)
        if (r.stopped && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    list.erase(std::remove_if(list.begin(), list.end(), [](const Running& r) { return !r.handle; }),
               list.end());
    return resumed;
}

double RoutineRunner::NextWake(float timeScale, double pollEvery) {
    double next = 1e9;
    for (auto& r : List()) {
        if (r.stopped || !r.handle)
            continue;
        auto& p = r.handle.promise();
        if (!p.ready)
            return 0;
        // An unset due time is -1. Game seconds are turned into real ones: 2 s at a timeScale of
        // 0.5 are 4 s away, and at 0 the game clock stands, so 1e9 means no wake-up.
        if (p.dueReal >= 0)
            next = std::min(next, std::max(0.0, p.dueReal - detail::RealTime()));
        else if (p.dueGame >= 0)
            next = std::min(next,
                            timeScale > 0 ? std::max(0.0, p.dueGame - detail::GameTime()) / timeScale : 1e9);
        else if (p.polled) {
            // A condition that already holds (set by the UI's timers or the end of the last frame)
            // resumes on the very next frame, not after a poll interval.
            if (p.ready())
                return 0;
            next = std::min(next, pollEvery);
        } else
            return 0; // a wait the runner cannot see into: check every frame
    }
    return next;
}

void RoutineRunner::StopOwnedBy(const Kestro::OwnerRef& owner) {
    // Only marks them; the next Tick frees the frames. The caller may be one of these routines,
    // and a coroutine must not be destroyed while it runs.
    for (auto& r : List())
        if (r.owned && SameOwner(r.owner, owner))
            r.stopped = true;
}

size_t RoutineRunner::Count() {
    size_t n = 0;
    for (auto& r : List())
        if (!r.stopped)
            ++n;
    return n;
}

void RoutineRunner::Clear() {
    // Frames are destroyed at once here, so this must not be called from inside a routine.
    for (auto& r : List())
        if (r.handle)
            r.handle.destroy();
    List().clear();
}

} // namespace kb::engine
