#pragma once
// The analytics SDK's offline store: one SQLite database in the data folder (WAL), holding every event
// until the collector has acknowledged it, and the user properties with their set / set-once rule.
// Bounded: past kMaxEvents rows the oldest are dropped and counted. A file that is not a sound
// database is set aside ("<name>.damaged-<time>") and a fresh one started. One object per thread;
// several may share the file. The tables are described in docs/analytics.md.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

    explicit EventStore(std::filesystem::path file, int64_t maxEvents = kMaxEvents);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    bool ok() const { return db_ != nullptr; }
    // Where a damaged file was moved at opening ("" when none was).
    const std::string& setAside() const { return setAside_; }

    // Writes one event (its seq is assigned); drops the oldest past the bound. False when not written.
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

    // A new random event id (UUID text).
    static std::string NewEventId();

private:
    bool Open();
    bool Exec(const char* sql);
    std::filesystem::path file_;
    int64_t maxEvents_;
    sqlite3* db_ = nullptr;
    std::string setAside_;
};

} // namespace kb::services
