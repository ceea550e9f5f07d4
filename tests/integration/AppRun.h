#pragma once
// Runs the real program headless in a data folder of its own and keeps what it logged.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// Key configuration members (for `--services`) naming the local network's own test units for the
// rewarded ad, the banner and the MREC, and no interstitial unit: the banner shows as shipped, but no
// interstitial ever loads, so none is shown. Only for runs whose pacing (a remote product copy) would
// put an interstitial over what the script plays on while the interstitial is not what they test.
inline constexpr const char* kNoInterstitialUnits =
    R"({"maxSdkKey":"local-test","rewardKey":"test-rewarded","intKeys":[],"bannerKey":"test-banner",)"
    R"("mrecId":"test-mrec"})";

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

// Runs the program in a real 540 x 960 window on a virtual X screen of `screen` ("1600x1200") with the
// script file `script` and extra `args`. The X server's GL driver leaves allocations the leak checker
// cannot attribute; the headless runs check our own code for leaks.
inline RunResult RunInXvfb(const TempDir& data, const std::filesystem::path& script,
                           const std::string& screen, const std::string& args = {}) {
    const std::filesystem::path logFile =
        data.path().parent_path() / (data.path().filename().string() + ".xvfb.log");
    const std::string cmd =
        "KB_DEBUG_LOG=1 xvfb-run -a -s '-screen 0 " + screen +
        "x24' env ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " + BuildDir() +
        "/bin/kestro-blocks --window 540x960 --data-dir " + data.str() + " --script " + script.string() +
        " " + args + " >" + logFile.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    RunResult r;
    r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(logFile);
    r.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// Starts the program headless on `args` and kills it with SIGKILL once `ready()` holds (polled every
// 10 ms, for at most a minute). True when it was killed so (false when it ended by itself or `ready`
// never held); `log`, when given, gets what it had logged until then.
inline bool RunAppAndKillWhen(const TempDir& data, const std::string& args,
                              const std::function<bool()>& ready, std::string* log = nullptr) {
    const std::filesystem::path logFile =
        data.path().parent_path() / (data.path().filename().string() + ".kill.log");
    const std::string cmd = "KB_DEBUG_LOG=1 exec " + BuildDir() +
                            "/bin/kestro-blocks --headless --data-dir " + data.str() + " " + args + " >" +
                            logFile.string() + " 2>&1";
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    bool killed = false;
    for (int i = 0; i < 6000 && !killed; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break; // it ended by itself
        if (ready()) {
            kill(child, SIGKILL);
            killed = true;
        } else {
            usleep(10'000);
        }
    }
    if (!killed)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (log) {
        std::ifstream in(logFile);
        std::stringstream s;
        s << in.rdbuf();
        *log = s.str();
    }
    std::filesystem::remove(logFile);
    return killed && WIFSIGNALED(status);
}

// RunAppAndKillWhen on `script` (its lines), as RunScript runs it.
inline bool RunScriptAndKillWhen(const TempDir& data, const std::string& script,
                                 const std::function<bool()>& ready, std::string& log,
                                 const std::string& args = {}) {
    const std::filesystem::path file =
        data.path().parent_path() / (data.path().filename().string() + ".kill.script");
    std::ofstream(file) << script;
    const bool killed = RunAppAndKillWhen(
        data, "--frames 100000 --window 540x960 --script " + file.string() + " " + args, ready, &log);
    std::filesystem::remove(file);
    return killed;
}

// The shipped banner's height: full screens that show it (home, the endless game) keep these design units
// free at the bottom, so what they anchor to the bottom sits this much higher than without ads.
constexpr float kBannerReserve = 120;

// Where the game screen (the endless modes and the tutorial) puts its board and tray, in design units,
// for a logical height (1920 on 9:16) with the shipped banner: the frame keeps the banner's 120 units
// free at the bottom, the board plate (1000 square, wells 20 in) shrinks into the box between the top
// bar and the tray, and the tray moves up with the frame's bottom. From GameFrame, GamePanel and
// GamePrepare as authored; the tests that use it check the pixels, so a layout change fails them.
struct GameLayout {
    static constexpr float kBanner = kBannerReserve;
    float cellX = 0, cellY = 0, cell = 0; // top left corner of cell (0, 0), a cell's side
    float trayY = 0;                      // centre line of the three slots and the holder
    explicit GameLayout(float logicalHeight = 1920, bool banner = true) {
        const float frame = logicalHeight - (banner ? kBanner : 0);
        const float boxH = frame - 410 - 510;
        const float scale = std::min(1.0f, boxH / 1000.0f);
        const float left = 40 + (1000 - 1000 * scale) / 2, top = 410 + (boxH - 1000 * scale) / 2;
        cellX = left + 20 * scale;
        cellY = top + 20 * scale;
        cell = 96 * scale;
        trayY = 1430 + (frame - 1920) + 140;
    }
    // The centre of board cell (x, y), x across, y down.
    float CellX(float x) const { return cellX + (x + 0.5f) * cell; }
    float CellY(float y) const { return cellY + (y + 0.5f) * cell; }
    // Slots 0..2, then the holder (3).
    static float SlotX(int place) {
        static constexpr float kX[] = {144, 400, 656, 933};
        return kX[place];
    }
    // "X Y" of a cell centre or a slot centre, for script lines.
    std::string Cell(float x, float y) const { return Pair(CellX(x), CellY(y)); }
    std::string Slot(int place) const { return Pair(SlotX(place), trayY); }
    // Where the finger goes for a dragged shape to cover cells centred on (x, y): the shape floats 300
    // units above the finger, centred on it.
    std::string Finger(float x, float y) const { return Pair(CellX(x), CellY(y) + kLift); }
    static constexpr float kLift = 300;
    static std::string Pair(float x, float y) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f %.1f", x, y);
        return buf;
    }
};

// A copy of the build's streaming assets that a test may damage.
inline std::filesystem::path CopyOfStreamingAssets(const TempDir& into) {
    auto dir = into.path() / "StreamingAssets";
    std::filesystem::copy(BuildDir() + "/bin/StreamingAssets", dir, std::filesystem::copy_options::recursive);
    return dir;
}

} // namespace kbtest
