// The leaderboard store's rows: scores added through the store with any numbers, and rows of any SQLite
// type in its file (as a damaged file or another writer may leave them). Every period's best list is
// read back, never a crash: at most the asked number of days, best first (of the scores it wrote).
//   The input is a list of 25-byte records: a flag byte (bit 0: written raw into the file's table with
//   the types of bits 1-4, else through Add), then score, UTC and local time as 8-byte numbers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "platform/services/games/LeaderboardStore.h"
#include "util/LogUtil.h"

namespace {
namespace fs = std::filesystem;
using kb::services::LeaderboardStore;

const fs::path& Folder() {
    static fs::path dir = [] {
        Kestro::LogUtil::SetQuiet(true);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("kb-fuzz-leaderboard-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

int64_t Number(const uint8_t* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return static_cast<int64_t>(v);
}

// One value of the raw row, stored as text, blob, real or integer.
void Bind(sqlite3_stmt* s, int i, int how, int64_t v) {
    const std::string text = std::to_string(v) + (how == 0 ? "" : "x");
    switch (how & 3) {
    case 0:
        sqlite3_bind_text(s, i, text.c_str(), -1, SQLITE_TRANSIENT);
        break;
    case 1:
        sqlite3_bind_blob(s, i, &v, sizeof v, SQLITE_TRANSIENT);
        break;
    case 2:
        sqlite3_bind_double(s, i, static_cast<double>(v) / 7.0);
        break;
    default:
        sqlite3_bind_int64(s, i, v);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file for the whole run, emptied before each input: a file made afresh each time would cost
    // more than the reads under test.
    static const std::string file = [] {
        std::string f = (Folder() / LeaderboardStore::kFileName).string();
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            fs::remove(f + side);
        return f;
    }();
    static LeaderboardStore* store = [] {
        auto* s = new LeaderboardStore(file);
        s->Count("classic"); // made with its tables
        return s;
    }();
    static sqlite3* raw = [] {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
            std::abort();
        sqlite3_busy_timeout(db, 1000);
        return db;
    }();
    sqlite3_exec(raw, "DELETE FROM scores;", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO scores (board, score, time, local_time) VALUES ('classic', ?, ?, ?)",
                       -1, &ins, nullptr);
    bool raw_rows = false;
    for (size_t at = 0; at + 25 <= size && at < 25 * 64; at += 25) {
        const uint8_t flag = data[at];
        const int64_t score = Number(data + at + 1), utc = Number(data + at + 9),
                      local = Number(data + at + 17);
        if ((flag & 1) && ins) {
            raw_rows = true;
            Bind(ins, 1, (flag >> 1) & 3, score);
            Bind(ins, 2, (flag >> 3) & 3, utc);
            Bind(ins, 3, (flag >> 5) & 3, local);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        } else {
            store->Add("classic", score, utc, local);
        }
    }
    sqlite3_finalize(ins);
    const int64_t now = size >= 8 ? Number(data + size - 8) : 0;
    for (auto period :
         {LeaderboardStore::Period::Day, LeaderboardStore::Period::Week, LeaderboardStore::Period::Month,
          LeaderboardStore::Period::Year, LeaderboardStore::Period::AllTime}) {
        auto runs = store->Best("classic", period, now, 10);
        if (runs.size() > 10)
            std::abort();
        // Best first, for the scores the store wrote itself (a foreign row's text or blob compares
        // above every number in SQLite, and reads back as whatever number it starts with).
        for (size_t i = 1; i < runs.size() && !raw_rows; ++i)
            if (runs[i].score > runs[i - 1].score)
                std::abort();
    }
    (void)store->Count("classic");
    return 0;
}
