#pragma once
// The analytics SDK's offline store: one SQLite database in the data folder (WAL), holding every event
// until the collector has acknowledged it, and the user properties with their set / set-once rule.
// Bounded: past kMaxEvents rows the oldest are dropped, a batch at a time, and counted. A file that is
// not a sound database, or one whose tables are not the store's, is set aside ("<name>.damaged-<time>")
// and a fresh one started, once. A store that cannot be written now (a full disk, an I/O error) is
// paused, not set aside: the file stays as it is, new events are held in memory (a bounded number)
// and the store is tried again a little later. One object per thread; several may share the file, one
// of them writing events (its running count keeps the bound; the others read and delete).
// The tables are described in docs/analytics.md.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/SqlStatement.h"

struct sqlite3;

namespace kb::services {

struct StoredEvent {
    int64_t seq = 0;     // order of arrival
    std::string eventId; // unique; the collector drops duplicates by it
    std::string type;    // "track", "user_set", "user_setOnce"
    std::string name;    // event name ("" for user properties)
    int64_t time = 0;    // UTC milliseconds
    std::string distinctId;
    std::string accountId;
    std::string properties; // JSON object text
};

class EventStore {
public:
    static constexpr int64_t kMaxEvents = 10000;
    static constexpr const char* kFileName = "analytics.db";
    // Events held in memory while the store is paused; past that the oldest are dropped and counted.
    static constexpr size_t kMaxHeld = 1000;
    // How long a paused store waits before it is tried again.
    static constexpr std::chrono::milliseconds kRetryAfter{5000};

    explicit EventStore(std::filesystem::path file, int64_t maxEvents = kMaxEvents);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    // True while the file cannot be written (a full disk): events are held until it can.
    bool paused() const { return paused_; }
    size_t held() const { return held_.size(); }
    // Tries a paused store again now (otherwise every kRetryAfter, at the next call); true when it is
    // written to again and every held event is stored.
    bool Resume();
    // Where a damaged file was moved at opening ("" when none was).
    const std::string& setAside() const { return setAside_; }

    // Writes one event (its seq is assigned); past the bound the oldest are dropped, a batch at a time.
    // False when not written (while paused the event is held and written at the resume).
    bool Append(StoredEvent& event);
    std::vector<StoredEvent> Oldest(int limit);
    // Removes the acknowledged events.
    bool Delete(const std::vector<int64_t>& seqs);
    int64_t Count();
    // Events dropped by the bound and not yet reported to the collector.
    int64_t Dropped();
    void SubtractDropped(int64_t reported);

    // Stores a user property; a set-once property that is already present is kept and false returned.
    bool SetUserProperty(const std::string& name, const std::string& valueJson, bool once);
    std::optional<std::string> UserProperty(const std::string& name);

    // A new random event id (UUID text), from a generator seeded in each process (a forked child
    // never repeats its parent's ids).
    static std::string NewEventId();

    using Stmt = Kestro::SqlStatement;

private:
    enum class Opened { Ok, Damaged, Unavailable };
    Opened Open();
    // Open, with a damaged or foreign file set aside and a fresh one made (once).
    Opened OpenOrRebuild();
    void Close();
    void SetAside();
    bool Exec(const char* sql);
    int Write(StoredEvent& event);
    void Pause(int rc);
    void Hold(const StoredEvent& event);
    bool RetryDue() const;
    std::filesystem::path file_;
    int64_t maxEvents_;
    int64_t dropBatch_;
    sqlite3* db_ = nullptr;
    std::string setAside_;
    // Prepared once: every statement the store uses, so a file whose tables are not the store's is
    // known at opening.
    std::unique_ptr<Stmt> insert_, count_, dropOldest_, addDropped_, begin_, commit_, rollback_;
    int64_t rows_ = 0; // events in the file as this connection knows it (another one may have deleted)
    bool warnedFull_ = false;
    bool foreign_ = false; // the last opening found tables that are not the store's
    bool paused_ = false;
    std::deque<StoredEvent> held_;
    int64_t heldDropped_ = 0;
    std::chrono::steady_clock::time_point lastTry_{};
};

} // namespace kb::services
