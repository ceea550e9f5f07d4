// The cost of keeping the player's progress on disk: one save of a full profile, and everything one
// endless placement writes (score, experience, waiting shapes), each with the frame's barrier that
// writes and flushes it, for profiles of 30, 300 and 3000 solved puzzles (the argument).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "rules/config/GameConfig.h"

#include "defs/App.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/GameSession.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A save folder on the real disk (not a RAM file system), so the barrier's flush is a real one.
struct BenchFolder {
    fs::path dir;
    BenchFolder() {
        std::string tmpl = (fs::current_path() / "kb_bench_player_XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

double frameTime = 0;
// One frame as the store sees it: the main-thread queue, then the end of the frame (its barrier).
void NextFrame() {
    frameTime += 1.0 / 60.0;
    Kestro::Loom::Current()->Update(frameTime);
    Kestro::AppEvents::RaiseEndOfFrame();
}

// A player some weeks in: both endless games under way (60 filled cells on the normal board), all five
// high scores, the given number of solved puzzles, items, level rewards and events.
void LoadLevelTable() {
    kestro::GameConfigAll root;
    for (int i = 1; i <= 40; ++i) {
        auto* row = root.add_levelexps();
        row->set_id(i);
        row->set_exp(100 + 25 * i);
        for (int s : {2, 2, 3})
            row->add_rwstars(s);
    }
    std::string raw = root.SerializeAsString();
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              raw.size(), 6);
    packed.resize(size);
    if (!kb::GameConfig::LoadData(packed))
        std::abort();
}

void MakeRealisticProfile(const fs::path& dir, int histories) {
    Kestro::LogUtil::SetQuiet(true);
    LoadLevelTable();
    Kestro::app().Forget<kb::BlockGameMgr>();
    Kestro::app().Forget<kb::ScoreMgr>();
    Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
    Kestro::app().Forget<kb::UserDataMgr>();
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
    Kestro::Prefs::PrefsHelper::Init();

    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.SetDeviceIdSource([] { return std::string("3f2a9c1e-7b44-4c1d-9e0a-5d6b7c8d9e0f"); });
    auto& p = user.Prefs();
    p.HasFinishGuide = true;
    p.Level = 23;
    user.FixCurExp();
    for (int l = 1; l < 23; ++l)
        for (int i = 0; i < 3; ++i)
            p.lvRwGets.push_back(std::to_string(l) + "_" + std::to_string(i));
    p.UserItemDic = {{1, 12}, {2, 7}, {3, 45}, {4, static_cast<float>(p.MinExp + 10)}};
    p.reportedEvent = {"upc5"};
    for (int i = 0; i < histories; ++i) {
        auto item =
            std::make_shared<kb::PuzzleItem>(kb::PuzzleItem{100 + i % 6, kb::HintType::Unlocked, 1000 + i});
        p.mPuzzleData->PuzzleHistories.push_back(
            std::make_shared<kb::PuzzleHistory>(kb::PuzzleHistory{item, true}));
    }
    for (int i = 0; i < 6; ++i)
        p.mPuzzleData->PuzzleInfos.push_back(
            std::make_shared<kb::PuzzleItem>(kb::PuzzleItem{100 + i, kb::HintType::None, 2000 + i}));
    p.mPuzzleData->ActiveCnt = 12;
    p.mPuzzleData->isUnlock = true;
    p.mPuzzleData->puzzleLevels = {{1, 3}, {2, 2}};

    auto& game = Kestro::app().Get<kb::BlockGameMgr>();
    for (kb::GameType mode : {kb::GameType::Hell, kb::GameType::Normal}) {
        game.SetgameType(mode);
        game.RestartGame();
        int filled = 0;
        const int want = mode == kb::GameType::Normal ? 60 : 35;
        for (auto& row : *game.puzzlePanelLst())
            for (auto& cell : row)
                if (filled < want && (filled * 7 + row.size()) % 10 != 3) {
                    cell.type = kb::BlockType::normal;
                    cell.life = 1;
                    ++filled;
                }
        game.puzzlePrepareList()->assign({12, 31, 7, 44});
    }
    game.Setscore(3150); // all five records
    user.Save(false);
    NextFrame();
    Kestro::app().Get<Kestro::Prefs::PrefsManager>().DurabilityBarrier();
}

void BM_SaveRealisticProfile(benchmark::State& state) {
    BenchFolder folder;
    MakeRealisticProfile(folder.dir, static_cast<int>(state.range(0)));
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    store.ResetStats();
    int n = 0;
    for (auto _ : state) {
        user.Prefs().appOpenCnt = ++n; // a real change, so the write is not skipped
        user.Save(false);
        NextFrame();
    }
    store.DurabilityBarrier();
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(store.SavePath()));
    state.counters["profile_json_bytes"] = static_cast<double>(user.Prefs().ToText().size());
    state.counters["writes_per_save"] =
        benchmark::Counter(static_cast<double>(store.stats().writes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaveRealisticProfile)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

// One endless placement: the session adds the points (score, high scores, experience), the board
// changed some cells, the screen reports its slots; then the frame ends. Iteration time is the main
// thread's part of the frame's save work (the changes, the JSON and cipher at the barrier, handing the
// bytes to the writer); end_of_frame_us is the part spent at the end of the frame. The writer thread
// writes, flushes and renames meanwhile; writer_wall_us is how long it then takes to catch up.
void BM_EndlessPlacement(benchmark::State& state) {
    BenchFolder folder;
    MakeRealisticProfile(folder.dir, static_cast<int>(state.range(0)));
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    Kestro::app().Get<kb::ScoreMgr>(); // made before the loop, as the app has it
    auto& game = Kestro::app().Get<kb::BlockGameMgr>();
    store.ResetStats();
    double endSeconds = 0;
    int64_t placements = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto& cell = (*game.puzzlePanelLst())[placements % 10][(placements / 10) % 10];
        cell.type = cell.type == kb::BlockType::empty ? kb::BlockType::normal : kb::BlockType::empty;
        kb::GameSession::AddPoints(15);
        game.SyncPrepareBlock({12, -1, 7, 44});
        frameTime += 1.0 / 60.0;
        Kestro::Loom::Current()->Update(frameTime); // the main-thread queue
        const auto t1 = Clock::now();
        Kestro::AppEvents::RaiseEndOfFrame(); // the barrier
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        endSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++placements;
    }
    const auto w0 = Clock::now();
    store.WaitForWriter();
    state.counters["writer_wall_us"] = std::chrono::duration<double>(Clock::now() - w0).count() * 1e6;
    const auto& st = store.stats();
    state.counters["file_writes_per_placement"] = static_cast<double>(st.writes) / placements;
    state.counters["skipped_writes_per_placement"] = static_cast<double>(st.skippedWrites) / placements;
    state.counters["barriers_per_placement"] = static_cast<double>(st.barriers) / placements;
    state.counters["end_of_frame_us"] = endSeconds * 1e6 / placements;
}
BENCHMARK(BM_EndlessPlacement)->Arg(30)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
// The pieces of one save, for reading the figures above.
void BM_SavePieces(benchmark::State& state) {
    BenchFolder folder;
    MakeRealisticProfile(folder.dir, static_cast<int>(state.range(1)));
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsHelper::Helper helper;
    const int piece = static_cast<int>(state.range(0));
    const std::string profile = user.Prefs().ToText();
    const std::string storeJson = store.GetDataAsString();
    const std::string cipher = helper.Encode(storeJson);
    const std::string temp = (folder.dir / "piece.tmp").string(),
                      target = (folder.dir / "piece.txt").string();
    for (auto _ : state) {
        switch (piece) {
        case 0:
            benchmark::DoNotOptimize(user.Prefs().ToText());
            break;
        case 1:
            benchmark::DoNotOptimize(store.GetDataAsString());
            break;
        case 2:
            benchmark::DoNotOptimize(helper.Encode(storeJson));
            break;
        case 3: {
            FILE* f = std::fopen(temp.c_str(), "wb");
            std::fwrite(cipher.data(), 1, cipher.size(), f);
            std::fclose(f);
            std::rename(temp.c_str(), target.c_str());
            break;
        }
        case 4: { // as the store writes: flushed to the device before the rename
            int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::write(fd, cipher.data(), cipher.size()) != static_cast<ssize_t>(cipher.size()) ||
                ::fsync(fd) != 0)
                std::abort();
            ::close(fd);
            std::rename(temp.c_str(), target.c_str());
            break;
        }
        case 5: { // the barrier's flush of the folder
            int fd = ::open(folder.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0)
                std::abort();
            ::close(fd);
            break;
        }
        }
    }
    static const char* names[] = {"profile_to_json",  "store_to_json",          "aes_base64",
                                  "write_and_rename", "write_flush_and_rename", "folder_flush"};
    state.SetLabel(names[piece]);
    state.counters["store_json_bytes"] = static_cast<double>(storeJson.size());
}
BENCHMARK(BM_SavePieces)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {30, 3000}})
    ->Unit(benchmark::kMicrosecond);
} // namespace
