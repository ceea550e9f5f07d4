/*
 * Keeps submitted scores in SQLite and answers which were the best of a period. Each public query
 * first calls Open, which opens the file on first use and remembers a failure, then runs one
 * prepared statement. PeriodStart turns a period into the earliest local time that Best lets
 * through. Times are plain millisecond counts, so the caller has to pass local wall-clock values
 * where local ones are asked for.
 */
#include "services/games/LeaderboardStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include "util/DateTime.h"
#include "util/LogUtil.h"

namespace kb::services {

using Kestro::DateTime;
using Kestro::LogUtil;

namespace {

// A prepared statement that finalises itself.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        // A failed prepare leaves s_ null, which the bool test shows to the caller; finalising a
        // null statement does nothing.
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            LogUtil::LogErrorFormat("leaderboard store: {0}", sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Run at each opening, so both statements must accept that their object exists already. The index
// serves the filter in Best: one board, from a given local time on.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS scores ("
                                " id INTEGER PRIMARY KEY,"
                                " board TEXT NOT NULL,"
                                " score INTEGER NOT NULL,"
                                " time INTEGER NOT NULL,"
                                " local_time INTEGER NOT NULL);"
                                "CREATE INDEX IF NOT EXISTS scores_board_time ON scores (board, local_time);";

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
        // SQLite usually hands back a handle even when opening fails, and it has to be closed. db_
        // then returns to null because Open takes a non-null handle as ready for use.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Waits up to a second for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 1000);
    char* error = nullptr;
    // SQLite reads the file lazily, so a file that is not a database usually passes the open and
    // fails here.
    if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &error) != SQLITE_OK) {
        LogUtil::LogErrorFormat("leaderboard store: {0} cannot be used: {1}", path_, error ? error : "?");
        sqlite3_free(error);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool LeaderboardStore::Open() {
    if (db_)
        return true;
    // One attempt for the life of the object: after a failure later calls return false at once,
    // without touching the file or logging again.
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
        // The second attempt is made only if the rename worked; otherwise it would meet the same
        // file again.
        if (!ec && OpenFile())
            return true;
    }
    return false;
}

bool LeaderboardStore::Add(const std::string& board, long long score, int64_t utcMillis,
                           int64_t localMillis) {
    if (!Open())
        return false;
    Stmt s(db_, "INSERT INTO scores (board, score, time, local_time) VALUES (?, ?, ?, ?)");
    if (!s)
        return false;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding doesn't depend on how long the
    // string lives.
    sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 2, score);
    sqlite3_bind_int64(s.get(), 3, utcMillis);
    sqlite3_bind_int64(s.get(), 4, localMillis);
    if (sqlite3_step(s.get()) != SQLITE_DONE) {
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
        // Days since Monday, with Sunday counted as 0: Wednesday gives (3 + 6) % 7 = 2, Monday
        // gives 0 and Sunday 6, so Sunday closes the week.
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
    // The lowest possible value, so that the local_time filter in Best lets each row of the board
    // through.
    return std::numeric_limits<int64_t>::min();
}

// The limit counts days and not runs. Runs of 300 and 500 on one day give a single entry of 500,
// and dividing local_time by 86400000, the milliseconds of a day, is what puts them in one group.
std::vector<LeaderboardStore::Run> LeaderboardStore::Best(const std::string& board, Period period,
                                                          int64_t nowLocal, int limit) {
    std::vector<Run> runs;
    if (!Open())
        return runs;
    // One row a local day: its best score, and that score's first row (SQLite takes the bare columns
    // from the row that holds the MAX).
    Stmt s(db_, "SELECT id, MAX(score), time, local_time FROM ("
                " SELECT id, score, time, local_time FROM scores WHERE board = ? AND local_time >= ?"
                " ORDER BY score DESC, local_time ASC)"
                " GROUP BY local_time / 86400000 ORDER BY MAX(score) DESC, local_time ASC LIMIT ?");
    if (!s)
        return runs;
    sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 2, PeriodStart(period, nowLocal));
    sqlite3_bind_int(s.get(), 3, limit);
    // Ends at the first result that is not a row, so an error part-way returns the runs read so
    // far.
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        runs.push_back(Run{sqlite3_column_int64(s.get(), 0), sqlite3_column_int64(s.get(), 1),
                           sqlite3_column_int64(s.get(), 2), sqlite3_column_int64(s.get(), 3)});
    return runs;
}

size_t LeaderboardStore::Count(const std::string& board) {
    if (!Open())
        return 0;
    Stmt s(db_, "SELECT COUNT(*) FROM scores WHERE board = ?");
    if (!s)
        return 0;
    sqlite3_bind_text(s.get(), 1, board.c_str(), -1, SQLITE_TRANSIENT);
    // 0 stands for an empty board as well as for a store that can't be opened or read.
    return sqlite3_step(s.get()) == SQLITE_ROW ? static_cast<size_t>(sqlite3_column_int64(s.get(), 0)) : 0;
}

} // namespace kb::services
