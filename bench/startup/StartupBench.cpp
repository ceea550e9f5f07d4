// Process start to the first frame of the home screen for a returning player, the real program run
// headless. Headless frames advance game time by fixed 1/60 s steps without sleeping, so the designed
// waits (20 progress steps of 0.1 s, the 0.3 s and 0.5 s pauses) cost frames, not time: the measured
// wall time is the work plus the frames drawn while the waits ran out; the program reports those frames'
// time apart (a window draws them during the waits anyway), so work = total - frames in the waits, and
// the designed waits are reported beside it. In a window they add their 2.8 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "defs/App.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"

namespace {

namespace fs = std::filesystem;

std::string Program() {
    return std::string(KB_BENCH_BUILD_DIR) + "/bin/kestro-blocks";
}

// Runs the program and returns what it logged.
std::string Run(const fs::path& data, const std::string& args) {
    std::string cmd = Program() + " --headless --data-dir " + data.string() + " " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A returning player who finished the tutorial, with the bundles already copied by an earlier start.
fs::path ReturningPlayer() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("kb-startup-bench-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        Kestro::Prefs::PrefsManager::SetDataFolder(d.string());
        Kestro::Prefs::PrefsHelper::Init();
        auto& user = Kestro::app().Get<kb::UserDataMgr>();
        user.Init();
        user.Prefs().HasFinishGuide = true;
        user.Save(false);
        Kestro::app().Get<Kestro::Prefs::PrefsManager>().ManualySave();
        user.ResetForTests();
        Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
        Run(d, "--frames 240");
        return d;
    }();
    return dir;
}

void BM_ReturningPlayerToHomeScreen(benchmark::State& state) {
    fs::path data = ReturningPlayer();
    static const std::regex line(
        R"(first frame of the home screen after ([0-9.]+) ms, frame ([0-9]+), ([0-9.]+) s of designed waits )"
        R"(\(([0-9.]+) ms of frames in them\), work ([0-9.]+) ms of which drawing ([0-9.]+) ms)");
    double totalMs = 0, workMs = 0, drawMs = 0, waitFramesMs = 0, waits = 0, frames = 0;
    int runs = 0;
    for (auto _ : state) {
        std::string log = Run(data, "--frames 240");
        std::smatch m;
        if (!std::regex_search(log, m, line)) {
            state.SkipWithError("the run did not reach the home screen");
            return;
        }
        totalMs += std::stod(m[1]);
        frames += std::stod(m[2]);
        waits = std::stod(m[3]);
        waitFramesMs += std::stod(m[4]);
        workMs += std::stod(m[5]);
        drawMs += std::stod(m[6]);
        ++runs;
    }
    state.counters["headless_total_ms"] = totalMs / runs;
    state.counters["frames_in_waits_ms"] = waitFramesMs / runs;
    state.counters["work_ms"] = workMs / runs;
    state.counters["work_drawing_ms"] = drawMs / runs;
    state.counters["frames"] = frames / runs;
    state.counters["designed_waits_ms"] = waits * 1000;
    state.counters["window_total_ms"] = workMs / runs + waits * 1000;
}
BENCHMARK(BM_ReturningPlayerToHomeScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
