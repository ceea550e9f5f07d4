#pragma once
// The process's event of last resort: a failure that no game code caught, after the frame loop has
// stopped it at a component notice, a routine or a scene factory. The frame loop goes on; the handler
// (start-up installs one that logs and shows a dialog) decides what the player sees.
#include <functional>
#include <string>

namespace kb::engine {

class UnhandledFailure {
public:
    // sender: who failed (a component's object name, "routine", a scene); what: the failure's text.
    using Handler = std::function<void(const std::string& sender, const std::string& what)>;
    // Hands the failure to the app context's handler (Kestro::app().unhandledFailure, one per
    // context: start-up installs it); with no handler yet (early start-up) it is logged as
    // "sender:what" at error level. A handler that fails itself is logged and ignored.
    static void Raise(const std::string& sender, const std::string& what);
    // From the first line of main: a failure that escapes everything (main itself, a worker thread)
    // is logged with its text before the process ends.
    static void InstallTerminateLogger();
};

} // namespace kb::engine
