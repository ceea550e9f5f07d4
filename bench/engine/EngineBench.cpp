// Engine costs: the first-start copy of every bundle, a later start that checks every private copy's
// length and digest, a synchronous load of the largest bundle, and one
// idle frame with 1,000 live components. Runs on the game's real bundles beside the program.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Jobs.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace fs = std::filesystem;
using namespace kb::engine;

namespace {

// The build folder is compiled in, so the bundles are found whatever the working directory is.
std::string Streaming() {
    return std::string(KB_BENCH_BUILD_DIR) + "/bin/StreamingAssets";
}

// The copy benchmarks and the idle-frame one share this folder; each deletes it at its end, so the
// next finds no copies from it.
fs::path TempData() {
    static fs::path dir = fs::temp_directory_path() / ("kb-engine-bench-" + std::to_string(::getpid()));
    return dir;
}

// Waits for the background jobs, then runs what they queued for the main thread. Those actions may
// start further jobs, hence several rounds. Four is no upper limit on the work: callers repeat
// Pump until their own done flag is set.
void Pump() {
    for (int i = 0; i < 4; ++i) {
        Jobs::WaitAll();
        Kestro::Loom::Current()->Update(0);
    }
}

// These settings are process-wide and outlive a benchmark, so each copy or load benchmark sets
// them again before it touches a bundle.
void Prepare() {
    Kestro::LogUtil::SetQuiet(true);
    Application::SetStreamingAssetsPath(Streaming());
    Application::SetPersistentDataPath(TempData().string());
    Kestro::Loom::SetQuitting(false);
}

void BM_FirstStartCopyOfAllBundles(benchmark::State& state) {
    Prepare();
    int64_t bytes = 0;
    for (auto& e : fs::directory_iterator(fs::path(Streaming()) / "Android"))
        if (e.path().filename() != "Android")
            bytes += static_cast<int64_t>(e.file_size());
    for (auto _ : state) {
        // Each iteration has to look like a first start, so the copies, the preferences file and
        // the in-memory bundle state are all reset, with the clock stopped.
        state.PauseTiming();
        fs::remove_all(TempData());
        Application::SetPersistentDataPath(TempData().string());
        PlayerPrefs::SetFilePath((TempData() / PlayerPrefs::kFileName).string());
        Kestro::AssetBundleUtils::ResetForTests();
        state.ResumeTiming();
        bool done = false;
        Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { done = true; });
        // The callback writes to done through a reference, so the loop must not be left before it
        // has run.
        while (!done)
            Pump();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    fs::remove_all(TempData());
}
// Wall time is used because the main thread spends part of the copy waiting for jobs, which its
// own CPU time would not show.
BENCHMARK(BM_FirstStartCopyOfAllBundles)->Unit(benchmark::kMillisecond)->UseRealTime();

// A later start: every copy is whole, so each is read once for its digest and nothing is copied.
void BM_LaterStartChecksEveryCopy(benchmark::State& state) {
    Prepare();
    PlayerPrefs::SetFilePath((TempData() / PlayerPrefs::kFileName).string());
    Kestro::AssetBundleUtils::ResetForTests();
    bool done = false;
    // This untimed pass makes the copies that the measured loop then checks.
    Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { done = true; });
    while (!done)
        Pump();
    int64_t bytes = 0;
    for (auto& e : fs::directory_iterator(TempData() / "Android"))
        if (e.path().extension() != ".manifest")
            bytes += static_cast<int64_t>(e.file_size());
    for (auto _ : state) {
        bool finished = false;
        Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { finished = true; });
        // There is no Pump between the call and this test on purpose: with every copy whole the
        // callback runs before the call returns. If a copy had to be made again, the callback
        // would still be pending here.
        if (!finished)
            state.SkipWithError("a whole copy was copied again");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    fs::remove_all(TempData());
}
BENCHMARK(BM_LaterStartChecksEveryCopy)->Unit(benchmark::kMillisecond);

void BM_SyncLoadOfTheLargestBundle(benchmark::State& state) {
    Prepare();
    PlayerPrefs::SetFilePath((TempData() / PlayerPrefs::kFileName).string());
    Kestro::AssetBundleUtils::ResetForTests();
    bool done = false;
    Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { done = true; });
    while (!done)
        Pump();
    std::string largest;
    uintmax_t size = 0;
    for (auto& e : fs::directory_iterator(fs::path(Streaming()) / "Android")) {
        std::string n = e.path().filename().string();
        if (n == "Android" || e.path().extension() == ".manifest")
            continue;
        // Size and name change together under the one condition. The comparison is strict, so of
        // two equally large bundles the first one listed stays.
        if (e.file_size() > size)
            size = e.file_size(), largest = n;
    }
    // The division drops the remainder: 1,572,000 bytes are shown as 1535 KiB.
    state.SetLabel(largest + " " + std::to_string(size / 1024) + " KiB");
    for (auto _ : state) {
        auto b = Kestro::AssetBundleUtils::GetBundle(largest);
        benchmark::DoNotOptimize(b);
        b->Unload(); // the next load reads the file again
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    fs::remove_all(TempData());
}
BENCHMARK(BM_SyncLoadOfTheLargestBundle)->Unit(benchmark::kMillisecond);

class Idle : public Component {
public:
    // The counter gives the update a small visible effect, so the figure is mostly the cost of
    // reaching each component.
    void Update() override { ++ticks; }
    int ticks = 0;
};

// Ten components go on each object: 1000 gives 100 objects, 0 gives none, and a remainder is
// dropped, so 1005 also gives 1000 components.
void MakeComponents(int n) {
    for (int o = 0; o < n / 10; ++o) {
        auto* obj = GameObject::Create("obj" + std::to_string(o));
        for (int c = 0; c < 10; ++c)
            obj->AddComponent<Idle>();
    }
}

// The whole frame: input, updates, timers, queue, render of the offscreen 540 x 960 target.
void BM_IdleFrame(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    Engine engine;
    EngineConfig c;
    c.headless = true;
    c.audio = false;
    c.dataDir = TempData().string();
    c.streamingAssetsDir = Streaming();
    engine.Init(c);
    MakeComponents(static_cast<int>(state.range(0)));
    // The fixed step advances game time by 1/60 s per frame, however fast the frames really run.
    for (auto _ : state)
        engine.Step(1.0f / 60);
    // Read before Shutdown, while the components still exist, so the report shows how many the
    // frames really carried.
    state.counters["components"] = static_cast<double>(World::LiveComponentCount());
    engine.Shutdown();
    fs::remove_all(TempData());
}
// 0 components shows the fixed cost of a frame (mostly clearing the offscreen target).
BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The component-update phase alone.
void BM_UpdatePhaseWith1000Components(benchmark::State& state) {
    // The world is shared by the whole process. Resetting it first keeps components from elsewhere
    // out of the count of 1000, and resetting it at the end leaves none for the next benchmark. No
    // engine is started, so no input or drawing is measured.
    World::Reset();
    MakeComponents(1000);
    for (auto _ : state)
        World::UpdateComponents();
    World::Reset();
}
BENCHMARK(BM_UpdatePhaseWith1000Components)->Unit(benchmark::kMicrosecond);

} // namespace
