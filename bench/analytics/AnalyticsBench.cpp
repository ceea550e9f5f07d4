// The analytics store: events written per second (one transaction each, as the game writes them), and
// the time of one batch upload of 50 events to a collector on loopback, acknowledgement and delete
// included.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <filesystem>
#include <thread>

#include "platform/services/analytics/EventStore.h"
#include "platform/services/analytics/LocalAnalyticsSdk.h"
#include "util/Http.h"
#include "util/LogUtil.h"

namespace {

using kb::services::EventStore;
using kb::services::StoredEvent;

// The process id in the folder name keeps two bench runs apart. The removal matters within one run
// too: the benchmark library may call a benchmark function several times to settle its iteration
// count, and each call must start without old rows.
std::filesystem::path Fresh(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("kb-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / name;
    // SQLite keeps recent writes in the -wal file and their index in -shm, so both go with the
    // database. Removing a missing file is no error.
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(file.string() + side);
    return file;
}

StoredEvent Event(int i) {
    StoredEvent e;
    e.type = "track";
    e.name = "Level_Start";
    // Event(0) and Event(49) lie 49 ms apart; the other fields are constant, so the events are all
    // the same size.
    e.time = 1798174949730 + i;
    e.distinctId = "4732b934111133a34199a4d755feba25";
    e.accountId = "kb@4732b934111133a34199a4d755feba25";
    e.properties = R"({"play_time":12.5,"appcode":"kb","user_token":"4732b934111133a34199a4d755feba25",)"
                   R"("user_channel":"desktop","#device_id":"4732b934111133a34199a4d755feba25"})";
    return e;
}

void BM_AppendEvent(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    // A limit far above kMaxEvents keeps the dropping of old events out of this figure for runs of
    // up to a million events.
    EventStore store(Fresh("append.db"), 1'000'000);
    int i = 0;
    for (auto _ : state) {
        auto e = Event(i++);
        benchmark::DoNotOptimize(store.Append(e));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendEvent)->Unit(benchmark::kMicrosecond);

// An event when the store is full at its shipped bound (10,000): every event drops old ones. The log
// lines it writes are counted, and the bench fails unless the store really is at its bound.
void BM_AppendEventAtTheBound(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    // The sink lambda captures nothing, so its counter is static, and it must be zeroed here or it
    // would carry over from one repetition to the next.
    static int lines = 0;
    lines = 0;
    Kestro::LogUtil::SetSink([](Kestro::LogUtil::Level, const std::string&, void*) { ++lines; }, nullptr);
    EventStore store(Fresh("bound.db"));
    int i = 0;
    // The fill is not timed. The measured loop goes on with the same i, so its first event is the
    // first one past the bound.
    for (; i < EventStore::kMaxEvents; ++i) {
        auto e = Event(i);
        store.Append(e);
    }
    if (store.Count() != EventStore::kMaxEvents)
        state.SkipWithError("the store is not at its bound");
    for (auto _ : state) {
        auto e = Event(i++);
        benchmark::DoNotOptimize(store.Append(e));
    }
    if (store.Count() > EventStore::kMaxEvents || store.Dropped() == 0)
        state.SkipWithError("the bound was not kept");
    state.counters["log_lines"] = lines;
    state.counters["dropped"] = static_cast<double>(store.Dropped());
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendEventAtTheBound)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UploadBatchOf50(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    httplib::Server server;
    server.Post("/c", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    // Binding before the thread starts makes the system-chosen port known here, in time for the
    // URL.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EventStore store(Fresh("upload.db"), 1'000'000);
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/c";
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Queued outside the timing: events 0 to 49 in the first iteration, 50 to 99 in the
        // second.
        for (int k = 0; k < 50; ++k) {
            auto e = Event(i++);
            store.Append(e);
        }
        state.ResumeTiming();
        auto rows = store.Oldest(50);
        Kestro::HttpRequest req;
        req.method = "POST";
        req.url = url;
        req.expect100 = false;
        req.headers.emplace_back("Content-Type", "application/json");
        req.body = kb::services::UploadBody("kestro-blocks", rows, 0).dump();
        auto r = Kestro::Http::SendNow(req);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        std::vector<int64_t> seqs;
        for (auto& row : rows)
            seqs.push_back(row.seq);
        // Deleting exactly the uploaded rows leaves the store empty, so the next Oldest(50)
        // returns just the new batch.
        store.Delete(seqs);
    }
    // Stopping comes first: it makes listen_after_bind return, without which the join would wait
    // forever.
    server.stop();
    t.join();
}
BENCHMARK(BM_UploadBatchOf50)->Unit(benchmark::kMillisecond);

} // namespace
