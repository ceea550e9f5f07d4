// The balance bot's speed: whole greedy (and look-ahead) games on the shipped tables, counted in
// placements per second on one core, and the parallel run over several threads.
#include <benchmark/benchmark.h>

#include "Report.h"
#include "util/LogUtil.h"

namespace {

using namespace kb::balance;

// Measures the balance bot in placements per second, for single games under three strategies and
// for a threaded run. Shipped loads the tables on its first call, before the two catalogues are
// built from them, and returns references that stay valid for the whole process. PlayGames and
// BM_GreedyRunThreads fetch their catalogue ahead of the timed loop, so loading is not measured.
const Catalogue& Shipped(kb::GameType mode) {
    static bool loaded = [] {
        Kestro::LogUtil::SetQuiet(true);
        return LoadTables(KB_BENCH_CONFIG_DIR, nullptr);
    }();
    static const Catalogue normal(kb::GameType::Normal);
    static const Catalogue hell(kb::GameType::Hell);
    (void)loaded;
    return mode == kb::GameType::Hell ? hell : normal;
}

void PlayGames(benchmark::State& state, kb::GameType mode, Strategy strategy) {
    const Catalogue& cat = Shipped(mode);
    SimOptions opt;
    opt.strategy = strategy;
    uint64_t game = 0;
    int64_t placements = 0;
    for (auto _ : state) {
        // The counter restarts at 0 on each call, so every call plays the same series: GameSeed(7,
        // 0), GameSeed(7, 1) and so on. Building the game is part of the timed work.
        Game g(cat, opt, GameSeed(7, game++));
        const GameResult r = g.Play();
        placements += r.placements;
        benchmark::DoNotOptimize(r.score);
    }
    // Games differ in length, so the total is divided by elapsed time: 3,000 placements in 2 s
    // show as 1,500.
    state.counters["placements/s"] =
        benchmark::Counter(static_cast<double>(placements), benchmark::Counter::kIsRate);
}

void BM_GreedyNormal(benchmark::State& s) {
    PlayGames(s, kb::GameType::Normal, Strategy::Greedy);
}
void BM_GreedyHell(benchmark::State& s) {
    PlayGames(s, kb::GameType::Hell, Strategy::Greedy);
}
void BM_RandomNormal(benchmark::State& s) {
    PlayGames(s, kb::GameType::Normal, Strategy::Random);
}
void BM_LookAheadNormal(benchmark::State& s) {
    PlayGames(s, kb::GameType::Normal, Strategy::LookAhead);
}
BENCHMARK(BM_GreedyNormal);
BENCHMARK(BM_GreedyHell);
BENCHMARK(BM_RandomNormal);
BENCHMARK(BM_LookAheadNormal);

// The whole parallel run: 400 greedy Normal games on 1, 2, 4 ... threads (wall time).
void BM_GreedyRunThreads(benchmark::State& state) {
    const Catalogue& cat = Shipped(kb::GameType::Normal);
    RunOptions opt;
    opt.games = 400;
    opt.threads = static_cast<int>(state.range(0));
    int64_t placements = 0;
    for (auto _ : state) {
        const RunSummary s = RunGames(cat, opt);
        placements += s.totalPlacements;
    }
    state.counters["placements/s"] =
        benchmark::Counter(static_cast<double>(placements), benchmark::Counter::kIsRate);
}
// By default the library counts the calling thread's CPU time, which misses work done on other
// threads; wall time shows the real gain.
BENCHMARK(BM_GreedyRunThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Arg(12)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
