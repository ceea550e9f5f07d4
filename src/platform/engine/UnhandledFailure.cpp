/*
 * Passes a caught failure to the handler held in the app context, or logs it when there is none or
 * one is already running. A separate terminate hook logs what nobody caught and then aborts.
 */
#include "platform/engine/UnhandledFailure.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb::engine {
namespace {
UnhandledFailure::Handler& Slot() {
    return Kestro::app().unhandledFailure;
}
bool& Raising() {
    static bool raising = false;
    return raising;
}
} // namespace

void UnhandledFailure::Raise(const std::string& sender, const std::string& what) {
    // A failure inside the handler would come back here through the same guards; report it once.
    if (!Slot() || Raising()) {
        Kestro::LogUtil::LogError(sender + ":" + what);
        return;
    }
    Raising() = true;
    try {
        // A copy is called, so a handler that replaces the slot while it runs does not destroy the
        // function being executed.
        auto handler = Slot();
        handler(sender, what);
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("the unhandled-failure handler failed: {0}", e.what());
    } catch (...) {
        Kestro::LogUtil::LogError("the unhandled-failure handler failed");
    }
    Raising() = false;
}

void UnhandledFailure::InstallTerminateLogger() {
    std::set_terminate([] {
        // Stays as it is when terminate was reached without an exception, as when a joinable
        // std::thread is destroyed.
        std::string what = "no failure in flight";
        if (auto current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
                what = "a failure of unknown type";
            }
        }
        Kestro::LogUtil::LogError("uncaught failure, the program ends: " + what);
        std::fputs(("uncaught failure, the program ends: " + what + "\n").c_str(), stderr);
        // A terminate handler must not return.
        std::abort();
    });
}

} // namespace kb::engine
