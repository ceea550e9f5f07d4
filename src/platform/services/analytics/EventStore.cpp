/*
 * Keeps analytics events and user properties in an SQLite file, bounded to a number of events, and
 * survives both a damaged file and a disk that cannot be written for a while. Append writes each
 * event in its own transaction; Oldest and Delete let a reader take events in order and remove
 * them by seq. While the disk fails the store is paused: events gather in held_, and a later
 * Append or Oldest tries Resume once the wait is over. A damaged or foreign file is renamed and a
 * new one started.
 */
#include "platform/services/analytics/EventStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

#include <unistd.h>

#include "util/LogUtil.h"

namespace kb::services {
namespace {

using Kestro::LogUtil;

// AUTOINCREMENT keeps a deleted seq from being given out again, so a late Delete cannot hit a
// newer event. The UNIQUE event_id makes a second insert of the same event fail.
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

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A failure of the disk or the file system rather than of the file: the store waits for it to pass.
bool Unavailable(int rc) {
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_IOERR_WRITE, 778, becomes 10, which is SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

} // namespace

// The bound is at least 1, and a batch is a hundredth of it but at least 1: 10000 events give
// batches of 100, 50 events give 1. If the file cannot be used now, the store starts paused; if
// even a fresh file fails as damaged, it stays closed without being paused, and Append then
// refuses events instead of holding them.
EventStore::EventStore(std::filesystem::path file, int64_t maxEvents)
    : file_(std::move(file)), maxEvents_(std::max<int64_t>(1, maxEvents)),
      dropBatch_(std::max<int64_t>(1, maxEvents_ / 100)) {
    lastTry_ = std::chrono::steady_clock::now();
    switch (OpenOrRebuild()) {
    case Opened::Ok:
        return;
    case Opened::Unavailable:
        paused_ = true;
        LogUtil::LogWarningFormat("analytics store {0} cannot be written now ({1}); it is kept as it is, new "
                                  "events wait in memory and it is tried again later",
                                  file_.string(), db_ ? sqlite3_errmsg(db_) : "cannot be opened");
        Close();
        return;
    case Opened::Damaged:
        LogUtil::LogErrorFormat("analytics store {0} cannot be rebuilt; events are not kept", file_.string());
        Close();
        return;
    }
}

EventStore::~EventStore() {
    if (!held_.empty())
        LogUtil::LogWarningFormat("analytics store {0}: {1} events waiting for room on the disk are lost",
                                  file_.string(), held_.size());
    Close();
}

// The statements go first, because sqlite3_close refuses a connection that still has unfinalized
// ones. It may be called on a store that is already closed.
void EventStore::Close() {
    insert_.reset();
    count_.reset();
    dropOldest_.reset();
    addDropped_.reset();
    begin_.reset();
    commit_.reset();
    rollback_.reset();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
}

void EventStore::SetAside() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        return;
    auto stamp = std::to_string(NowMs());
    setAside_ = file_.string() + ".damaged-" + stamp;
    std::filesystem::rename(file_, setAside_, ec);
    // The side files move under the same new name: the WAL can hold commits the main file lacks,
    // and left behind it would lie next to a fresh database it does not belong to.
    for (const char* side : {"-wal", "-shm"}) {
        auto p = file_.string() + side;
        if (std::filesystem::exists(p, ec))
            std::filesystem::rename(p, setAside_ + side, ec);
    }
    LogUtil::LogWarningFormat("analytics store {0} {1}; set aside as {2}, a fresh one is started",
                              file_.string(),
                              foreign_ ? "holds tables that are not the store's" : "was damaged", setAside_);
}

// Only a damaged file is set aside; one that is merely unavailable is left untouched. The second
// result is returned as it is, so there is no loop of rebuilds.
EventStore::Opened EventStore::OpenOrRebuild() {
    Opened r = Open();
    if (r != Opened::Damaged)
        return r;
    Close();
    SetAside();
    return Open();
}

bool EventStore::Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message must be copied into the log before it is freed; freeing a null one does
        // nothing.
        LogUtil::LogWarningFormat("analytics store: {0}", err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Opens the file, checks it, creates missing tables and prepares the statements. On failure the
// connection may be left open so that the caller can read its error message; callers then call
// Close.
EventStore::Opened EventStore::Open() {
    Close();
    foreign_ = false;
    std::error_code ec;
    if (file_.has_parent_path())
        std::filesystem::create_directories(file_.parent_path(), ec);
    // NOMUTEX turns off SQLite's own locking of the connection, so one store must not be used by
    // two threads at once.
    int rc = sqlite3_open_v2(file_.string().c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto failed = [this](int code) {
        // Either code pointing to the disk is enough to call the file unavailable, which keeps a
        // passing disk error from having a sound file set aside.
        int ext = db_ ? sqlite3_extended_errcode(db_) : code;
        return Unavailable(code) || Unavailable(ext) ? Opened::Unavailable : Opened::Damaged;
    };
    if (rc != SQLITE_OK)
        return failed(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    // WAL: a kill at any moment leaves the committed rows and a readable file. The page cache is kept
    // small: rows are appended and read once, and SQLite's default (2 MB) would otherwise fill up with
    // the file's pages over a session (and at once with the start's check of a full file).
    for (const char* pragma :
         {"PRAGMA cache_size=-256;", "PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;"}) {
        rc = sqlite3_exec(db_, pragma, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return failed(rc);
    }
    {
        // The check yields a single row "ok" for a sound file, and descriptions of the problems
        // otherwise.
        Stmt check(db_, "PRAGMA quick_check;");
        rc = check ? check.Step() : sqlite3_errcode(db_);
        if (rc != SQLITE_ROW)
            return failed(rc);
        if (check.Text(0) != "ok")
            return Opened::Damaged;
    }
    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc);
    // Every statement the store writes with, prepared now: one that does not fit the file's tables
    // (a file of another program, an older layout) means the file is not the store's.
    insert_ = std::make_unique<Stmt>(
        db_, "INSERT INTO events(event_id,type,event_name,event_time,distinct_id,account_id,properties) "
             "VALUES(?,?,?,?,?,?,?);");
    count_ = std::make_unique<Stmt>(db_, "SELECT COUNT(*) FROM events;");
    dropOldest_ = std::make_unique<Stmt>(
        db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?);");
    addDropped_ = std::make_unique<Stmt>(db_, "INSERT INTO meta(key,value) VALUES('dropped',?) "
                                              "ON CONFLICT(key) DO UPDATE SET value=value+excluded.value;");
    begin_ = std::make_unique<Stmt>(db_, "BEGIN IMMEDIATE;");
    commit_ = std::make_unique<Stmt>(db_, "COMMIT;");
    rollback_ = std::make_unique<Stmt>(db_, "ROLLBACK;");
    for (const char* sql :
         {"SELECT seq,event_id,type,event_name,event_time,distinct_id,account_id,properties FROM events;",
          "INSERT INTO user_properties(name,value,rule,updated_at) VALUES('','','',0) ON CONFLICT(name) DO "
          "NOTHING;",
          "SELECT value FROM meta WHERE key='dropped';"}) {
        // These are only prepared, not run, so the INSERT leaves no row with an empty name behind.
        Stmt probe(db_, sql);
        if (!probe) {
            LogUtil::LogWarningFormat("analytics store {0}: {1}", file_.string(), probe.error());
            foreign_ = true;
            return Opened::Damaged;
        }
    }
    for (auto* st : {&insert_, &count_, &dropOldest_, &addDropped_})
        if (!**st) {
            LogUtil::LogWarningFormat("analytics store {0}: {1}", file_.string(), (*st)->error());
            foreign_ = true;
            return Opened::Damaged;
        }
    // These three name no table, so a failure to prepare them says nothing against the file.
    if (!*begin_ || !*commit_ || !*rollback_)
        return Opened::Unavailable;
    rc = count_->Fresh().Step();
    if (rc != SQLITE_ROW)
        return failed(rc);
    rows_ = count_->Int(0);
    count_->Reset();
    return Opened::Ok;
}

bool EventStore::RetryDue() const {
    return std::chrono::steady_clock::now() - lastTry_ >= kRetryAfter;
}

// Warns only on the change to paused, while the wait for the next try starts anew each time.
void EventStore::Pause(int rc) {
    if (!paused_)
        LogUtil::LogWarningFormat(
            "analytics store {0} cannot be written now ({1}); events wait in memory and it "
            "is tried again later",
            file_.string(), sqlite3_errstr(rc));
    paused_ = true;
    lastTry_ = std::chrono::steady_clock::now();
}

// Past the limit the oldest held events go first, as in the table. They are counted here, and
// Resume adds the count to the stored total.
void EventStore::Hold(const StoredEvent& event) {
    held_.push_back(event);
    while (held_.size() > kMaxHeld) {
        held_.pop_front();
        ++heldDropped_;
    }
}

// Returns true when the store can be written. It reopens the file if needed, writes the held
// events in their order, then the count of those lost from memory, and only then ends the pause.
// If the disk fails midway, the events not yet written stay held for the next try.
bool EventStore::Resume() {
    if (!paused_)
        return db_ != nullptr;
    lastTry_ = std::chrono::steady_clock::now();
    if (!db_) {
        Opened r = OpenOrRebuild();
        if (r != Opened::Ok) {
            Close();
            return false;
        }
    }
    while (!held_.empty()) {
        int rc = Write(held_.front());
        if (rc != SQLITE_OK && Unavailable(rc))
            return false;
        // Failing for a reason other than the disk, such as a duplicate id, would fail again each
        // time; the event is let go so that it does not block those behind it.
        if (rc != SQLITE_OK)
            LogUtil::LogWarningFormat("analytics store: held event {0} not written: {1}", held_.front().name,
                                      sqlite3_errstr(rc));
        held_.pop_front();
    }
    if (heldDropped_ > 0) {
        if (Exec("BEGIN IMMEDIATE;")) {
            bool ok = addDropped_->Fresh().Bind(1, heldDropped_).Step() == SQLITE_DONE;
            addDropped_->Reset();
            if (ok && Exec("COMMIT;"))
                heldDropped_ = 0;
            else
                Exec("ROLLBACK;");
        }
        if (heldDropped_ > 0)
            return false;
    }
    paused_ = false;
    LogUtil::LogFormat("analytics store {0} is written to again", file_.string());
    return true;
}

// Makes a random UUID in text form. The generator is shared by the whole process, hence the lock.
std::string EventStore::NewEventId() {
    static std::mutex lock;
    static std::mt19937_64 rng;
    static pid_t seededIn = 0;
    uint64_t a, b;
    {
        std::lock_guard g(lock);
        // A forked child starts with a copy of its parent's generator: seeded again in each process.
        if (seededIn != ::getpid()) {
            seededIn = ::getpid();
            std::random_device rd;
            std::seed_seq seq{
                rd(), rd(), rd(), rd(), static_cast<unsigned>(seededIn), static_cast<unsigned>(NowMs())};
            rng.seed(seq);
        }
        a = rng();
        b = rng();
    }
    // Overwrites the top digit of the third group with 4: 0xABCD becomes 0x4BCD. The next line
    // sets the top two bits of the fourth group to 10, so 0xFFFF becomes 0xBFFF.
    a = (a & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL; // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL; // variant 1
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

// Inserts one event and, at the bound, drops the oldest and counts them, all in one transaction,
// so the counter and the rows agree even after a kill. Returns SQLITE_OK or the code of the step
// that failed.
int EventStore::Write(StoredEvent& e) {
    // IMMEDIATE takes the write lock at the start, so a busy database shows up here, before
    // anything has been inserted.
    int rc = begin_->Fresh().Step();
    begin_->Reset();
    if (rc != SQLITE_DONE)
        return rc;
    rc = insert_->Fresh()
             .Bind(1, e.eventId)
             .Bind(2, e.type)
             .Bind(3, e.name)
             .Bind(4, e.time)
             .Bind(5, e.distinctId)
             .Bind(6, e.accountId)
             .Bind(7, e.properties)
             .Step();
    insert_->Reset();
    int64_t dropped = 0;
    if (rc == SQLITE_DONE) {
        // Must be read before the insert into meta below, which can change the last row id.
        e.seq = sqlite3_last_insert_rowid(db_);
        // A running count: the table is counted only when it looks full (another connection may have
        // deleted meanwhile), and the oldest go a batch at a time, so an event at the bound costs
        // what any other does.
        if (++rows_ > maxEvents_) {
            rc = count_->Fresh().Step();
            rows_ = rc == SQLITE_ROW ? count_->Int(0) : rows_;
            count_->Reset();
            rc = SQLITE_DONE;
            if (rows_ > maxEvents_) {
                // With a bound of 10000, a batch of 100 and 10001 rows, 1 + 99 = 100 rows go and
                // 9901 remain. A batch is never larger than the bound, so the event just inserted
                // survives.
                dropped = std::min(rows_, rows_ - maxEvents_ + dropBatch_ - 1);
                rc = dropOldest_->Fresh().Bind(1, dropped).Step();
                dropOldest_->Reset();
                if (rc == SQLITE_DONE) {
                    // The number really deleted, taken before the next statement replaces it.
                    dropped = sqlite3_changes(db_);
                    rc = addDropped_->Fresh().Bind(1, dropped).Step();
                    addDropped_->Reset();
                }
            }
        }
    }
    if (rc == SQLITE_DONE) {
        rc = commit_->Fresh().Step();
        commit_->Reset();
    }
    if (rc != SQLITE_DONE) {
        rollback_->Fresh().Step();
        rollback_->Reset();
        // The running count may already include the row that was rolled back, so it is read from
        // the table again.
        if (count_->Fresh().Step() == SQLITE_ROW)
            rows_ = count_->Int(0);
        count_->Reset();
        return rc;
    }
    if (dropped > 0) {
        rows_ -= dropped;
        if (!warnedFull_)
            LogUtil::LogWarningFormat(
                "analytics store full ({0} events): the oldest are dropped {1} at a time "
                "and reported with the next upload",
                maxEvents_, dropBatch_);
        warnedFull_ = true;
    }
    return SQLITE_OK;
}

bool EventStore::Append(StoredEvent& e) {
    if (e.eventId.empty())
        e.eventId = NewEventId();
    // A successful Resume has written the held events first, so this one follows them in order.
    // Otherwise it joins the end of the queue.
    if (paused_ && (!RetryDue() || !Resume())) {
        Hold(e);
        return false;
    }
    if (!db_)
        return false;
    int rc = Write(e);
    if (rc == SQLITE_OK)
        return true;
    if (Unavailable(rc)) {
        Pause(rc);
        Hold(e);
        return false;
    }
    LogUtil::LogWarningFormat("analytics store: event {0} not written: {1}", e.name, sqlite3_errstr(rc));
    return false;
}

std::vector<StoredEvent> EventStore::Oldest(int limit) {
    std::vector<StoredEvent> out;
    if (!db_ && paused_ && RetryDue())
        Resume();
    if (!db_)
        return out;
    Stmt q(db_,
           "SELECT seq,event_id,type,event_name,event_time,distinct_id,account_id,properties FROM events "
           "ORDER BY seq LIMIT ?;");
    q.Bind(1, static_cast<int64_t>(limit));
    while (q.Step() == SQLITE_ROW)
        out.push_back({q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Int(4), q.Text(5), q.Text(6), q.Text(7)});
    return out;
}

// Takes the events out in one transaction. A failed step returns before the commit and leaves
// rows_ as it was.
bool EventStore::Delete(const std::vector<int64_t>& seqs) {
    if (!db_)
        return false;
    Kestro::SqlTransaction tx(db_);
    if (!tx) {
        LogUtil::LogWarningFormat("analytics store: {0}", sqlite3_errmsg(db_));
        return false;
    }
    int64_t deleted = 0;
    {
        Stmt del(db_, "DELETE FROM events WHERE seq=?;");
        for (int64_t s : seqs) {
            if (del.Fresh().Bind(1, s).Step() != SQLITE_DONE)
                return false;
            // Adds 0 for a seq that is no longer there, so rows_ falls only by what was removed.
            deleted += sqlite3_changes(db_);
        }
    }
    if (!tx.Commit())
        return false;
    rows_ = std::max<int64_t>(0, rows_ - deleted);
    return true;
}

int64_t EventStore::Count() {
    if (!db_)
        return 0;
    Stmt q(db_, "SELECT COUNT(*) FROM events;");
    if (q.Step() != SQLITE_ROW)
        return 0;
    // An exact count also corrects the running one that Write relies on.
    rows_ = q.Int(0);
    return rows_;
}

int64_t EventStore::Dropped() {
    if (!db_)
        return 0;
    Stmt q(db_, "SELECT value FROM meta WHERE key='dropped';");
    return q.Step() == SQLITE_ROW ? q.Int(0) : 0;
}

// Subtracts what was reported instead of clearing the counter, so drops in the meantime are kept:
// 300 reported out of a total now at 400 leaves 100.
void EventStore::SubtractDropped(int64_t reported) {
    if (!db_ || reported <= 0)
        return;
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
        // An existing name is ignored without an error, so the number of changed rows tells
        // whether this value was stored.
        return sqlite3_changes(db_) > 0;
    }
    // Replaces any earlier value, including one stored by the once branch, whose rule then becomes
    // 'set'.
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
