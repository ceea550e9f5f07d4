#pragma once
// Runs the real program headless in a data folder of its own and keeps what it logged.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TempDir.h"

namespace kbtest {

inline std::string BuildDir() {
    const char* build = std::getenv("KB_BUILD_DIR");
    return build ? build : ".";
}

struct RunResult {
    int exitCode = -1;
    std::string log;
    bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
    // What the script's last "windows" line reported ("GAME", "HOME TIPS" ...), "" when none.
    std::string Windows() const {
        const std::string key = "script: windows: ";
        auto at = log.rfind(key);
        if (at == std::string::npos)
            return {};
        auto end = log.find('\n', at);
        return log.substr(at + key.size(),
                          end == std::string::npos ? std::string::npos : end - at - key.size());
    }
};

// Runs of the app show no ads unless the test set the local ad network's settings itself: screens keep
// their ad-free layout, and no interstitial covers what a script plays on.
inline void NoAdsUnlessSet(const TempDir& data) {
    const std::filesystem::path settings = data.path() / "localAdNetwork.json";
    if (!std::filesystem::exists(settings))
        std::ofstream(settings) << R"({"fillRate":0})";
}

// `args` go after --headless and --data-dir; the log (stdout and stderr) is kept. The analytics debug
// log is on, so each event's "EventMap" text is in the log.
inline RunResult RunApp(const TempDir& data, const std::string& args) {
    NoAdsUnlessSet(data);
    std::filesystem::path logFile = data.path().parent_path() / (data.path().filename().string() + ".log");
    std::string cmd = "KB_DEBUG_LOG=1 " + BuildDir() + "/bin/kestro-blocks --headless --data-dir " +
                      data.str() + " " + args + " >" + logFile.string() + " 2>&1";
    RunResult r;
    int rc = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(logFile);
    std::stringstream s;
    s << in.rdbuf();
    r.log = s.str();
    std::filesystem::remove(logFile);
    return r;
}

// Runs `script` (its lines) with the given extra arguments; the script file lives beside the data folder.
inline RunResult RunScript(const TempDir& data, const std::string& script, const std::string& args = {}) {
    std::filesystem::path file = data.path().parent_path() / (data.path().filename().string() + ".script");
    std::ofstream(file) << script;
    RunResult r = RunApp(data, "--frames 100000 --window 540x960 --script " + file.string() + " " + args);
    std::filesystem::remove(file);
    return r;
}

// A copy of the build's streaming assets that a test may damage.
inline std::filesystem::path CopyOfStreamingAssets(const TempDir& into) {
    auto dir = into.path() / "StreamingAssets";
    std::filesystem::copy(BuildDir() + "/bin/StreamingAssets", dir, std::filesystem::copy_options::recursive);
    return dir;
}

} // namespace kbtest
