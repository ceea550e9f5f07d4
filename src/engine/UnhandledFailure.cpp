#include "engine/UnhandledFailure.h"

#include <exception>

#include "util/LogUtil.h"

namespace kb::engine {
namespace {
UnhandledFailure::Handler& Slot() {
    static UnhandledFailure::Handler h;
    return h;
}
bool& Raising() {
    static bool raising = false;
    return raising;
}
} // namespace

void UnhandledFailure::SetHandler(Handler handler) {
    Slot() = std::move(handler);
}

bool UnhandledFailure::HasHandler() {
    return static_cast<bool>(Slot());
}

void UnhandledFailure::Raise(const std::string& sender, const std::string& what) {
    // A failure inside the handler would come back here through the same guards; report it once.
    if (!Slot() || Raising())
        return;
    Raising() = true;
    try {
        auto handler = Slot();
        handler(sender, what);
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("the unhandled-failure handler failed: {0}", e.what());
    } catch (...) {
        Kestro::LogUtil::LogError("the unhandled-failure handler failed");
    }
    Raising() = false;
}

} // namespace kb::engine
