#include "platform/services/games/LeaderboardStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include "util/DateTime.h"
#include "util/LogUtil.h"
#include "util/SqlStatement.h"

namespace kb::services {

using Kestro::DateTime;
using Kestro::LogUtil;

namespace {

constexpr int64_t kDayMillis = 86400000;

using Stmt = Kestro::SqlStatement;

constexpr int kSchemaVersion = 2;

// Version 1 was the scores table alone (files written before the day table carry user_version 0).
// Version 2 adds the best run of each local day, which the window reads: a page is a few rows at any
// number of scores.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores ("
    " id INTEGER PRIMARY KEY,"
    " board TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " time INTEGER NOT NULL,"
    " local_time INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scores_board_time ON scores (board, local_time);"
    "CREATE TABLE IF NOT EXISTS day_best ("
    " board TEXT NOT NULL,"
    " day INTEGER NOT NULL," // local_time / 86400000
    " score INTEGER NOT NULL,"
    " run INTEGER NOT NULL," // the scores row that set it
    " time INTEGER NOT NULL,"
    " local_time INTEGER NOT NULL,"
    " PRIMARY KEY (board, day)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS day_best_score ON day_best (board, score DESC, local_time);";

// The day rows of a file written before the day table: each day's best, its first row on a tie.
constexpr const char* kFillDays =
    "INSERT OR REPLACE INTO day_best (board, day, score, run, time, local_time)"
    " SELECT board, day, score, id, time, local_time FROM ("
    "  SELECT board, local_time / 86400000 AS day, score, id, time, local_time, ROW_NUMBER() OVER ("
    "   PARTITION BY board, local_time / 86400000 ORDER BY score DESC, local_time ASC, id ASC) AS n"
    "  FROM scores) WHERE n = 1;";

bool Exec(sqlite3* db, const char* sql, const std::string& path) {
    std::string error;
    if (Kestro::SqlExec(db, sql, &error))
        return true;
    LogUtil::LogErrorFormat("leaderboard store: {0} cannot be used: {1}", path, error);
    return false;
}

int UserVersion(sqlite3* db) {
    Stmt s(db, "PRAGMA user_version");
    return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : -1;
}

} // namespace

LeaderboardStore::LeaderboardStore(std::string path) : path_(std::move(path)) {}

LeaderboardStore::~LeaderboardStore() {
    if (db_)
        sqlite3_close(db_);
}

bool LeaderboardStore::OpenFile() {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        LogUtil::LogErrorFormat("leaderboard store: cannot open {0}: {1}", path_,
                                db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 1000);
    // A commit appends to the write-ahead log without a flush; the log is flushed at its checkpoints.
    // A power cut can lose the last commits, never the file (the best is also in the player's save).
    // Reads go through indexes to a few rows: a small page cache holds them (the default is 2 MB).
    if (!Exec(db_, "PRAGMA cache_size=-256; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", path_) ||
        !Migrate()) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool LeaderboardStore::Migrate() {
    const int version = UserVersion(db_);
    if (version < 0 || version >= kSchemaVersion)
        return version >= 0;
    // In one transaction: a file opened by an older game is readable until the new tables are whole.
    Kestro::SqlTransaction tx(db_);
    const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    if (tx &&
        (!Exec(db_, kSchema, path_) || !Exec(db_, kFillDays, path_) || !Exec(db_, setVersion.c_str(), path_)))
        return false;
    if (!tx || !tx.Commit()) {
        LogUtil::LogErrorFormat("leaderboard store: {0} not brought to version {1}: {2}", path_,
                                kSchemaVersion, sqlite3_errmsg(db_));
        return false;
    }
    if (version > 0 || Count() > 0)
        LogUtil::LogFormat("leaderboard store: {0} brought to version {1}", path_, kSchemaVersion);
    return true;
}

bool LeaderboardStore::Open() {
    if (db_)
        return true;
    if (tried_)
        return false;
    tried_ = true;
    if (OpenFile())
        return true;
    // Not a database (or a damaged one): keep it aside for a look and start afresh.
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
        std::filesystem::rename(path_, path_ + ".bad", ec);
        LogUtil::LogWarningFormat("leaderboard store: {0} set aside as {0}.bad, a new one started", path_);
        if (!ec && OpenFile())
            return true;
    }
    return false;
}

bool LeaderboardStore::Add(const std::string& board, long long score, int64_t utcMillis,
                           int64_t localMillis) {
    if (!Open())
        return false;
    // The row and its day's best in one commit.
    Kestro::SqlTransaction tx(db_);
    bool ok = tx && Stmt(db_, "INSERT INTO scores (board, score, time, local_time) VALUES (?, ?, ?, ?)")
                            .Bind(1, board)
                            .Bind(2, score)
                            .Bind(3, utcMillis)
                            .Bind(4, localMillis)
                            .Step() == SQLITE_DONE;
    if (ok) {
        const int64_t run = sqlite3_last_insert_rowid(db_);
        ok = Stmt(db_,
                  "INSERT INTO day_best (board, day, score, run, time, local_time) VALUES (?, ?, ?, ?, ?, ?)"
                  " ON CONFLICT (board, day) DO UPDATE SET score = excluded.score, run = excluded.run,"
                  " time = excluded.time, local_time = excluded.local_time"
                  " WHERE excluded.score > score OR (excluded.score = score AND excluded.local_time < "
                  "local_time)")
                 .Bind(1, board)
                 .Bind(2, localMillis / kDayMillis)
                 .Bind(3, score)
                 .Bind(4, run)
                 .Bind(5, utcMillis)
                 .Bind(6, localMillis)
                 .Step() == SQLITE_DONE;
    }
    if (!ok || !tx.Commit()) {
        LogUtil::LogErrorFormat("leaderboard store: score {0} not written: {1}", score, sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

int64_t LeaderboardStore::PeriodStart(Period period, int64_t local) {
    const DateTime day = DateTime::FromStampMillis(local).Date();
    switch (period) {
    case Period::Day:
        return day.StampMillis();
    case Period::Week: {
        const int sinceMonday = (static_cast<int>(day.DayOfWeek()) + 6) % 7;
        return day.AddDays(-sinceMonday).StampMillis();
    }
    case Period::Month:
        return DateTime(day.Year(), day.Month(), 1).StampMillis();
    case Period::Year:
        return DateTime(day.Year(), 1, 1).StampMillis();
    case Period::AllTime:
        break;
    }
    return std::numeric_limits<int64_t>::min();
}

std::vector<LeaderboardStore::Run> LeaderboardStore::Best(const std::string& board, Period period,
                                                          int64_t nowLocal, int limit) {
    std::vector<Run> runs;
    if (!Open())
        return runs;
    // All time walks the score index; a period is at most a year of day rows in key order.
    const bool all = period == Period::AllTime;
    Stmt s(db_, all ? "SELECT run, score, time, local_time FROM day_best WHERE board = ?"
                      " ORDER BY score DESC, local_time ASC LIMIT ?3"
                    : "SELECT run, score, time, local_time FROM day_best"
                      " WHERE board = ? AND day >= ? ORDER BY score DESC, local_time ASC LIMIT ?3");
    s.Bind(1, board).Bind(3, limit);
    if (!all)
        s.Bind(2, PeriodStart(period, nowLocal) / kDayMillis);
    while (s.Step() == SQLITE_ROW)
        runs.push_back(Run{s.Int(0), s.Int(1), s.Int(2), s.Int(3)});
    return runs;
}

size_t LeaderboardStore::Count() {
    Stmt s(db_, "SELECT COUNT(*) FROM scores");
    return s.Step() == SQLITE_ROW ? static_cast<size_t>(s.Int(0)) : 0;
}

size_t LeaderboardStore::Count(const std::string& board) {
    if (!Open())
        return 0;
    Stmt s(db_, "SELECT COUNT(*) FROM scores WHERE board = ?");
    return s.Bind(1, board).Step() == SQLITE_ROW ? static_cast<size_t>(s.Int(0)) : 0;
}

} // namespace kb::services
