#pragma once
// Background work of the engine (file fetches, bundle reads). A job runs on its own thread and hands
// its result to the main thread through Kestro::Loom; the engine waits for running jobs at shutdown.
#include <functional>

namespace kb::engine {

class Jobs {
public:
    static void Run(std::function<void()> work);
    static int Running();
    // Blocks until every started job has returned (their Loom completions may still be queued).
    static void WaitAll();
};

} // namespace kb::engine
