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
};

// `args` go after --headless and --data-dir; the log (stdout and stderr) is kept. The analytics debug
// log is on, so each event's "EventMap" text is in the log.
inline RunResult RunApp(const TempDir& data, const std::string& args) {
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

} // namespace kbtest
