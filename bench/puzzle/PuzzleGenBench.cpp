// The level tools on the shipped tables: the solver's full count of one shipped level (every level in
// turn, so the mean is the mean over the set), and the generator's time per accepted level.
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "LevelSet.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "util/LogUtil.h"

namespace {

bool LoadShipped() {
    // The static's initialiser runs once per process, so both benchmarks, and repeated calls of
    // either, share one load; a failure is remembered as well.
    static bool loaded = [] {
        Kestro::LogUtil::SetQuiet(true);
        std::ifstream in(std::string(KB_BENCH_BUILD_DIR) + "/generated/assets/GameConfig", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool ok = kb::GameConfig::LoadData(bytes);
        // Set before either benchmark asks for the catalogue.
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Hell);
        return ok;
    }();
    return loaded;
}

void BM_SolveShippedLevel(benchmark::State& state) {
    if (!LoadShipped()) {
        state.SkipWithError("no GameConfig in the build folder");
        return;
    }
    const auto levels = kb::puzzlegen::ConfiguredLevels();
    kb::puzzlegen::Solver solver(kb::puzzlegen::FullCatalogue());
    size_t i = 0;
    uint64_t sequences = 0;
    for (auto _ : state) {
        // The index wraps round, so with 50 levels iteration 50 would solve level 0 again; the
        // mean weighs levels evenly when the iterations are a multiple of their number.
        const auto m = solver.Count(levels[i++ % levels.size()]);
        sequences += m.sequences;
        benchmark::DoNotOptimize(m);
    }
    state.counters["levels"] = static_cast<double>(levels.size());
    state.counters["sequences/level"] =
        benchmark::Counter(static_cast<double>(sequences), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SolveShippedLevel)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_GenerateAcceptedLevel(benchmark::State& state) {
    if (!LoadShipped()) {
        state.SkipWithError("no GameConfig in the build folder");
        return;
    }
    kb::puzzlegen::Generator gen(kb::puzzlegen::FullCatalogue(), kb::puzzlegen::CatalogueIds(), 11);
    int attempts = 0;
    for (auto _ : state) {
        std::optional<kb::puzzlegen::Candidate> c;
        // Try gives an empty result for a rejected layout, so the time of an accepted level
        // includes the rejected tries before it.
        while (!c) {
            // The argument alternates 1, 2, 1, 2. The count carries over between iterations: if
            // the first level takes three tries (1, 2, 1), the second starts with 2.
            c = gen.Try(1 + attempts % 2);
            ++attempts;
        }
        benchmark::DoNotOptimize(c);
    }
    // Divided by the iterations: 300 tries for 60 levels would show as 5.
    state.counters["layouts/level"] =
        benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GenerateAcceptedLevel)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
