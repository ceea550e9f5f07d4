#pragma once
// The games-services stand-in's scores in SQLite in the data folder ("leaderboard.db"): one row per
// submitted score with its leaderboard id, its UTC time and its local wall-clock time, and the best of
// each local day, kept with every write, which is what the pages read. The periods (day, week from
// Monday, month, year) follow the local wall clock, as the game's own high scores do. A file of an
// older game is brought to the current tables in place when opened; a file that is not a database is
// set aside ("leaderboard.db.bad") and a new one started. One store per thread: a second store on the
// same file (another thread) reads and writes alongside it (write-ahead log).
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace kb::services {

class LeaderboardStore {
public:
    enum class Period { Day = 0, Week, Month, Year, AllTime };
    static constexpr const char* kFileName = "leaderboard.db";

    struct Run {
        int64_t id = 0;
        long long score = 0;
        int64_t utcMillis = 0;
        int64_t localMillis = 0; // local wall-clock time as milliseconds from 1970-01-01 00:00
    };

    explicit LeaderboardStore(std::string path);
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // False (logged) when the row could not be written.
    bool Add(const std::string& board, long long score, int64_t utcMillis, int64_t localMillis);
    // The best day of each day in the period that holds `nowLocal`, best first (ties: the earlier),
    // at most `limit`.
    std::vector<Run> Best(const std::string& board, Period period, int64_t nowLocal, int limit = 10);
    // Local wall-clock start of the period that holds `local`.
    static int64_t PeriodStart(Period period, int64_t local);
    size_t Count(const std::string& board);

private:
    bool Open();
    bool OpenFile();
    bool Migrate();
    size_t Count();
    std::string path_;
    sqlite3* db_ = nullptr;
    bool tried_ = false;
};

} // namespace kb::services
