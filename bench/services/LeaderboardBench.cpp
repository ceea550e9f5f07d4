// The leaderboard stand-in: what a new best costs the frame that reports it (held, then handed to the
// writer thread), what the writer's commit costs on its own thread (write-ahead log, normal sync), and
// the leaderboard's open frame (window built, its page and the all-time best read) over a file of 100k
// scores, older layout (one best a day for 100k days) and the realistic one (100k scores over 3 years).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/games/LeaderboardStore.h"
#include "platform/services/games/LocalGamesServices.h"
#include "platform/ui/GRoot.h"
#include "util/Clock.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/SqlStatement.h"

namespace {

namespace fs = std::filesystem;
using kb::services::LeaderboardStore;
using kb::services::LocalGamesServices;
const std::string kBoard = "CgkIkestroBlocks01";
constexpr int64_t kDay = 86400000;

fs::path Folder(const std::string& name) {
    auto dir = fs::temp_directory_path() / ("kb-bench-lb-" + std::to_string(::getpid())) / name;
    fs::create_directories(dir);
    return dir;
}

// `rows` scores spread over `days` days before now, written in one transaction with their day bests as
// the store keeps them.
void Fill(const fs::path& dir, int rows, int days) {
    const auto file = dir / LeaderboardStore::kFileName;
    if (fs::exists(file))
        return;
    LeaderboardStore(file.string()).Count(kBoard); // the file with its tables
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    {
        Kestro::SqlTransaction tx(db);
        Kestro::SqlStatement add(db,
                                 "INSERT INTO scores (board, score, time, local_time) VALUES (?, ?, ?, ?)");
        const int64_t now = Kestro::Clock::LocalMillis();
        for (int i = 0; i < rows; ++i) {
            const int64_t local = now - static_cast<int64_t>(i % days) * kDay - (i / days) * 1000;
            add.Fresh()
                .Bind(1, kBoard)
                .Bind(2, 100 + (i * 7919) % 100000)
                .Bind(3, local)
                .Bind(4, local)
                .Step();
        }
        Kestro::SqlExec(
            db, "INSERT OR REPLACE INTO day_best (board, day, score, run, time, local_time)"
                " SELECT board, day, score, id, time, local_time FROM (SELECT board, local_time / "
                "86400000 AS day, score, id, time, local_time, ROW_NUMBER() OVER (PARTITION BY board,"
                " local_time / 86400000 ORDER BY score DESC, local_time ASC, id ASC) AS n FROM scores)"
                " WHERE n = 1");
        tx.Commit();
    }
    sqlite3_close(db);
}

void Turn() {
    Kestro::Loom::Current()->Update(0);
}

void BM_ReportNewBest_MainThread(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    auto games = std::make_shared<LocalGamesServices>(Folder("report").string());
    games->Activate();
    games->Authenticate({});
    Turn();
    long long score = 1000;
    for (auto _ : state) {
        games->ReportScore(++score, kBoard, {});
        Turn(); // the frame that runs the report
    }
    state.counters["held"] = static_cast<double>(games->held(kBoard));
}
BENCHMARK(BM_ReportNewBest_MainThread)->Unit(benchmark::kMicrosecond);

void BM_WriteOnTheWriterThread(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    LeaderboardStore store((Folder("write") / LeaderboardStore::kFileName).string());
    long long score = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Add(kBoard, ++score, 1, Kestro::Clock::LocalMillis()));
}
BENCHMARK(BM_WriteOnTheWriterThread)->Unit(benchmark::kMicrosecond);

void BM_LeaderboardOpenFrame(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    const int rows = static_cast<int>(state.range(0)), days = static_cast<int>(state.range(1));
    const auto dir = Folder("open-" + std::to_string(rows) + "-" + std::to_string(days));
    Fill(dir, rows, days);
    kb::ui::GRoot root;
    root.SetSize(kb::ui::GRoot::kDesignWidth, kb::ui::GRoot::kDesignHeight);
    auto games = std::make_shared<LocalGamesServices>(dir.string());
    games->Activate();
    games->Authenticate({});
    Turn();
    for (auto _ : state) {
        games->ShowLeaderboardUI(kBoard); // window, page rows, the all-time best
        games->CloseWindow();
    }
    state.counters["rows"] = static_cast<double>(games->store().Count(kBoard));
}
BENCHMARK(BM_LeaderboardOpenFrame)
    ->Args({100000, 1100})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("kb-bench-lb-" + std::to_string(::getpid())), ec);
    return 0;
}
