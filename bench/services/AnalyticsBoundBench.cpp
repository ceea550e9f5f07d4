// An analytics event appended to a store already at its bound of 10,000 events (the oldest dropped),
// as the game writes them: one call each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "platform/services/analytics/EventStore.h"
#include "util/LogUtil.h"

namespace {

void BM_AnalyticsEventAtTheBound(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time out of each other's folder.
    const auto dir = fs::temp_directory_path() / ("kb-bench-bound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The inner block destroys the store before its folder is removed below.
        kb::services::EventStore store(dir / "analytics.db", kb::services::EventStore::kMaxEvents);
        auto event = [](int64_t i) {
            kb::services::StoredEvent e;
            e.type = "track";
            e.name = "Level_Start";
            e.time = 1798174949730 + i;
            e.distinctId = "4732b934111133a34199a4d755feba25";
            e.properties = R"({"play_time":12.5,"appcode":"kb","user_channel":"desktop"})";
            return e;
        };
        // Filled to the bound outside the timed loop, so the first timed append already has to
        // drop an event.
        for (int64_t i = 0; i < kb::services::EventStore::kMaxEvents; ++i) {
            auto e = event(i);
            store.Append(e);
        }
        // Numbering goes on where the fill stopped, so event times keep rising by 1 and each new
        // event is the latest.
        int64_t i = kb::services::EventStore::kMaxEvents;
        for (auto _ : state) {
            auto e = event(i++);
            benchmark::DoNotOptimize(store.Append(e));
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
// The library may call the function several times to settle the iteration count; each call fills a
// new store first.
BENCHMARK(BM_AnalyticsEventAtTheBound)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
