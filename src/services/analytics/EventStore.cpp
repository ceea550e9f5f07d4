/*
 * Queues analytics events in SQLite, in order of arrival. Append adds at the tail and trims the
 * head past the bound, Oldest reads a batch without removing it, and Delete takes that batch's
 * seqs once they are done with. The count of trimmed events lives in the database too, so it
 * survives a restart and is shared by every object on the file. A null db_ is the disabled state:
 * the public calls that use the database then return a failure or empty result at once.
 */
#include "services/analytics/EventStore.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <random>

#include "util/LogUtil.h"

namespace kb::services {
namespace {

using Kestro::LogUtil;

// This runs at every successful open, hence IF NOT EXISTS. AUTOINCREMENT never hands out a seq
// again, so a late Delete cannot hit a newer event, and UNIQUE makes a second insert of the same
// event_id fail.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS events(
  seq         INTEGER PRIMARY KEY AUTOINCREMENT,
  event_id    TEXT    NOT NULL UNIQUE,
  type        TEXT    NOT NULL,
  event_name  TEXT    NOT NULL,
  event_time  INTEGER NOT NULL,
  distinct_id TEXT    NOT NULL,
  account_id  TEXT    NOT NULL,
  properties  TEXT    NOT NULL);
CREATE TABLE IF NOT EXISTS user_properties(
  name       TEXT PRIMARY KEY,
  value      TEXT    NOT NULL,
  rule       TEXT    NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS meta(
  key   TEXT PRIMARY KEY,
  value INTEGER NOT NULL);
)sql";

// A prepared statement that finalises itself.
class Stmt {
public:
    // A failed prepare leaves a null statement, which callers detect through the bool conversion
    // or through Step returning SQLITE_MISUSE.
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) {
            LogUtil::LogErrorFormat("analytics store: {0}", sqlite3_errmsg(db));
            s_ = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(s_); }
    explicit operator bool() const { return s_ != nullptr; }
    Stmt& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so v may be a temporary. Parameters count
        // from 1, while the columns read below count from 0.
        sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Bind(int i, int64_t v) {
        sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    int Step() { return s_ ? sqlite3_step(s_) : SQLITE_MISUSE; }
    void Reset() {
        // A reset keeps the old bindings, so they are cleared separately before the statement is
        // used again.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    int64_t Int(int col) { return sqlite3_column_int64(s_, col); }
    std::string Text(int col) {
        // The text is fetched before its byte count, because fetching may convert the value and
        // change its length. SQL NULL becomes an empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

EventStore::EventStore(std::filesystem::path file, int64_t maxEvents)
    : file_(std::move(file)), maxEvents_(maxEvents) {
    if (Open())
        return;
    // Not a database, or a damaged one: keep it for a look and start afresh.
    if (db_) {
        // A failed open can still leave a handle. It is closed before the rename because some
        // platforms refuse to move an open file.
        sqlite3_close(db_);
        db_ = nullptr;
    }
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) {
        auto stamp = std::to_string(NowMs());
        setAside_ = file_.string() + ".damaged-" + stamp;
        std::filesystem::rename(file_, setAside_, ec);
        // The side files must move with the database: a leftover log would otherwise sit beside
        // the fresh file under the name SQLite looks for. They keep their suffixes, so the
        // set-aside copy still matches its own log.
        for (const char* side : {"-wal", "-shm"}) {
            auto p = file_.string() + side;
            if (std::filesystem::exists(p, ec))
                std::filesystem::rename(p, setAside_ + side, ec);
        }
        LogUtil::LogWarningFormat("analytics store {0} was damaged; set aside as {1}, a fresh one is started",
                                  file_.string(), setAside_);
    }
    if (!Open()) {
        LogUtil::LogErrorFormat("analytics store {0} cannot be opened; events are not kept", file_.string());
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
    }
}

EventStore::~EventStore() {
    if (db_)
        sqlite3_close(db_);
}

bool EventStore::Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        LogUtil::LogWarningFormat("analytics store: {0}", err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return false;
    }
    return true;
}

bool EventStore::Open() {
    std::error_code ec;
    if (file_.has_parent_path())
        std::filesystem::create_directories(file_.parent_path(), ec);
    // NOMUTEX drops SQLite's own locking of the connection, so one object must not be used by two
    // threads at once.
    if (sqlite3_open_v2(file_.string().c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    // Another connection on the same file may hold the lock; SQLite retries for up to 2000 ms
    // before reporting busy.
    sqlite3_busy_timeout(db_, 2000);
    // WAL: a kill at any moment leaves the committed rows and a readable file.
    if (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=NORMAL;"))
        return false;
    {
        // A sound database answers with the single row "ok". The block finalises the statement
        // before the schema runs or the constructor closes the handle, as sqlite3_close refuses
        // while a statement is open.
        Stmt check(db_, "PRAGMA quick_check;");
        if (!check || check.Step() != SQLITE_ROW || check.Text(0) != "ok")
            return false;
    }
    return Exec(kSchema);
}

std::string EventStore::NewEventId() {
    // The generator is shared by all threads, so both draws are made under the lock; the
    // formatting needs none.
    static std::mutex lock;
    static std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(NowMs())};
    uint64_t a, b;
    {
        std::lock_guard g(lock);
        a = rng();
        b = rng();
    }
    // For example, a = 0x123456789ABCDEF0 becomes 0x123456789ABC4EF0 and prints as
    // 12345678-9abc-4ef0. In b the top two bits become 10, so the fourth group starts with 8, 9, a
    // or b.
    a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL; // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL; // variant 1
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

bool EventStore::Append(StoredEvent& e) {
    if (!db_)
        return false;
    // The new id is written back to the caller's event, so a retry after a failure carries the
    // same id.
    if (e.eventId.empty())
        e.eventId = NewEventId();
    // IMMEDIATE takes the write lock now, so no other connection can add or remove rows between
    // the insert, the count and the trim.
    if (!Exec("BEGIN IMMEDIATE;"))
        return false;
    bool ok;
    {
        Stmt ins(db_,
                 "INSERT INTO events(event_id,type,event_name,event_time,distinct_id,account_id,properties) "
                 "VALUES(?,?,?,?,?,?,?);");
        ok = ins && ins.Bind(1, e.eventId)
                            .Bind(2, e.type)
                            .Bind(3, e.name)
                            .Bind(4, e.time)
                            .Bind(5, e.distinctId)
                            .Bind(6, e.accountId)
                            .Bind(7, e.properties)
                            .Step() == SQLITE_DONE;
    }
    if (ok) {
        // seq is the table's rowid. It is read before the insert into meta below, which would
        // replace the last rowid.
        e.seq = sqlite3_last_insert_rowid(db_);
        // The count includes the new row: with a bound of 10000 and 10001 rows, over is 1. Opening
        // a file of 150 rows with a bound of 100 makes the next append drop 51.
        int64_t over = Count() - maxEvents_;
        if (over > 0) {
            Stmt del(db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?);");
            // The first drop creates the row and later ones add to it: 3 and then 2 give 5.
            // Sharing the transaction with the delete keeps the count in step with the rows
            // removed.
            Stmt cnt(db_, "INSERT INTO meta(key,value) VALUES('dropped',?) "
                          "ON CONFLICT(key) DO UPDATE SET value=value+excluded.value;");
            ok = del && cnt && del.Bind(1, over).Step() == SQLITE_DONE &&
                 cnt.Bind(1, over).Step() == SQLITE_DONE;
            if (ok)
                LogUtil::LogWarningFormat("analytics store full: {0} oldest events dropped", over);
        }
    }
    if (!ok) {
        // The error text is read before the rollback, whose own result would replace it.
        LogUtil::LogWarningFormat("analytics store: event {0} not written: {1}", e.name, sqlite3_errmsg(db_));
        Exec("ROLLBACK;");
        return false;
    }
    return Exec("COMMIT;");
}

std::vector<StoredEvent> EventStore::Oldest(int limit) {
    std::vector<StoredEvent> out;
    if (!db_)
        return out;
    // The column order must follow the fields of StoredEvent, which is filled by position below. A
    // negative limit means no limit to SQLite.
    Stmt q(db_,
           "SELECT seq,event_id,type,event_name,event_time,distinct_id,account_id,properties FROM events "
           "ORDER BY seq LIMIT ?;");
    q.Bind(1, static_cast<int64_t>(limit));
    while (q.Step() == SQLITE_ROW)
        out.push_back({q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Int(4), q.Text(5), q.Text(6), q.Text(7)});
    return out;
}

// All or nothing: one failure rolls back the whole batch. A seq that is no longer there still
// counts as done, and an empty list succeeds.
bool EventStore::Delete(const std::vector<int64_t>& seqs) {
    if (!db_ || !Exec("BEGIN IMMEDIATE;"))
        return false;
    bool ok = true;
    {
        Stmt del(db_, "DELETE FROM events WHERE seq=?;");
        for (int64_t s : seqs) {
            ok = ok && del && del.Bind(1, s).Step() == SQLITE_DONE;
            // A stepped statement must be reset before it can take the next seq.
            del.Reset();
        }
    }
    if (!ok) {
        Exec("ROLLBACK;");
        return false;
    }
    return Exec("COMMIT;");
}

int64_t EventStore::Count() {
    if (!db_)
        return 0;
    Stmt q(db_, "SELECT COUNT(*) FROM events;");
    return q.Step() == SQLITE_ROW ? q.Int(0) : 0;
}

int64_t EventStore::Dropped() {
    if (!db_)
        return 0;
    // The row does not exist until something has been dropped, which reads as 0.
    Stmt q(db_, "SELECT value FROM meta WHERE key='dropped';");
    return q.Step() == SQLITE_ROW ? q.Int(0) : 0;
}

void EventStore::SubtractDropped(int64_t reported) {
    if (!db_ || reported <= 0)
        return;
    // Subtracting instead of zeroing keeps drops that happened after the count was read: 8 stored
    // less 5 reported leaves 3. MAX stops it going below 0.
    Stmt u(db_, "UPDATE meta SET value=MAX(0,value-?) WHERE key='dropped';");
    u.Bind(1, reported).Step();
}

bool EventStore::SetUserProperty(const std::string& name, const std::string& valueJson, bool once) {
    if (!db_)
        return false;
    if (once) {
        Stmt ins(
            db_,
            "INSERT OR IGNORE INTO user_properties(name,value,rule,updated_at) VALUES(?,?,'set_once',?);");
        if (!ins || ins.Bind(1, name).Bind(2, valueJson).Bind(3, NowMs()).Step() != SQLITE_DONE)
            return false;
        // An ignored insert also steps to SQLITE_DONE, so the change count tells the cases apart:
        // 1 for a new property, 0 for one already present.
        return sqlite3_changes(db_) > 0;
    }
    // A plain set overwrites a set-once value too and turns its rule into 'set'.
    Stmt up(
        db_,
        "INSERT INTO user_properties(name,value,rule,updated_at) VALUES(?,?,'set',?) "
        "ON CONFLICT(name) DO UPDATE SET value=excluded.value,rule='set',updated_at=excluded.updated_at;");
    return up && up.Bind(1, name).Bind(2, valueJson).Bind(3, NowMs()).Step() == SQLITE_DONE;
}

std::optional<std::string> EventStore::UserProperty(const std::string& name) {
    if (!db_)
        return std::nullopt;
    Stmt q(db_, "SELECT value FROM user_properties WHERE name=?;");
    q.Bind(1, name);
    if (q.Step() == SQLITE_ROW)
        return q.Text(0);
    return std::nullopt;
}

} // namespace kb::services
