/*
 * Sends log lines to spdlog and to an optional sink. The public calls for the three levels,
 * including the multi-line block, end in Write, which applies the quiet flag to spdlog alone. Mask
 * and Fingerprint only build text for callers to log.
 */
#include "util/LogUtil.h"

#include <atomic>
#include <mutex>

#include <spdlog/spdlog.h>

#include "util/DateTime.h"
#include "util/MD5Util.h"

namespace Kestro {
namespace {
std::mutex g_sinkMutex;
LogUtil::Sink g_sink = nullptr;
void* g_sinkUser = nullptr;
std::atomic<bool> g_quiet{false};

void Write(LogUtil::Level level, std::string_view msg) {
    if (!g_quiet.load(std::memory_order_relaxed)) {
        switch (level) {
        case LogUtil::Level::Info:
            // The message is passed as an argument, so braces in it are not read as placeholders.
            spdlog::info("{}", msg);
            break;
        case LogUtil::Level::Warning:
            spdlog::warn("{}", msg);
            break;
        case LogUtil::Level::Error:
            spdlog::error("{}", msg);
            break;
        }
    }
    // Held while the sink runs, so SetSink returns only once a running call has ended. The mutex
    // is not recursive: a sink that logs or calls SetSink would deadlock.
    std::lock_guard lock(g_sinkMutex);
    if (g_sink)
        g_sink(level, std::string(msg), g_sinkUser);
}
} // namespace

void LogUtil::Log(std::string_view msg) {
    Write(Level::Info, msg);
}
void LogUtil::LogWarning(std::string_view msg) {
    Write(Level::Warning, msg);
}
void LogUtil::LogError(std::string_view msg) {
    Write(Level::Error, msg);
}
void LogUtil::LogException(const std::exception& failure) {
    Write(Level::Error, failure.what());
}

void LogUtil::Log(std::string_view channel, std::string_view content) {
    // One reading of the clock: formatting the seconds and the milliseconds from two readings could
    // straddle a second and print a time that never was.
    std::string block =
        DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss:fff ") + "Debug " + std::string(channel) + ",";
    int line = 0;
    size_t start = 0;
    while (true) {
        size_t end = content.find('\n', start);
        std::string_view piece = content.substr(start, end == std::string_view::npos ? end : end - start);
        block.append(piece);
        block.push_back('\n');
        bool last = end == std::string_view::npos;
        // Emptied after line 45, after every further 45 lines, and after the last line.
        if (last || (line >= 45 && (line - 45) % 45 == 0)) {
            Write(Level::Info, block);
            block.clear();
        }
        if (last)
            break;
        start = end + 1;
        ++line;
    }
}

std::string LogUtil::Mask(std::string_view secret) {
    if (secret.empty())
        return {};
    std::string shown = "\u2026";
    // Eight bytes or fewer show the ellipsis alone, since four of them would give away half or
    // more of the secret.
    if (secret.size() > 8)
        shown.append(secret.substr(secret.size() - 4));
    return shown;
}

std::string LogUtil::Fingerprint(std::string_view bytes) {
    // MD5Hex returns "" for empty input, so the dash stands in: "0 bytes, md5 -".
    return std::to_string(bytes.size()) + " bytes, md5 " +
           (bytes.empty() ? std::string("-") : MD5Util::MD5Hex(bytes));
}

void LogUtil::SetSink(Sink sink, void* user) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = sink;
    g_sinkUser = user;
}

void LogUtil::SetQuiet(bool quiet) {
    g_quiet.store(quiet);
}

} // namespace Kestro
