/*
 * Runs each job on its own detached thread and counts those still running, so that WaitAll can
 * block until the count is back at zero.
 */
#include "platform/engine/Jobs.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "util/LogUtil.h"

namespace kb::engine {

namespace {
std::mutex g_lock;
std::condition_variable g_cv;
int g_running = 0;
} // namespace

void Jobs::Run(std::function<void()> work) {
    {
        // Counted before the thread starts, so a WaitAll right after Run cannot miss the job.
        std::lock_guard<std::mutex> g(g_lock);
        ++g_running;
    }
    std::thread([work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            Kestro::LogUtil::LogErrorFormat("background job failed: {0}", e.what());
        }
        std::lock_guard<std::mutex> g(g_lock);
        --g_running;
        g_cv.notify_all();
    }).detach();
}

int Jobs::Running() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_running;
}

void Jobs::WaitAll() {
    std::unique_lock<std::mutex> g(g_lock);
    g_cv.wait(g, [] { return g_running == 0; });
}

} // namespace kb::engine
