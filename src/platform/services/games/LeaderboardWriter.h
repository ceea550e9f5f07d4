#pragma once
// Writes scores to the leaderboard file on a thread of its own, so a commit never costs a frame. Each
// write's answer comes back on the main thread's queue. Writes are made in the order they were
// handed over; the destructor finishes every write handed over before it returns.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kb::services {

class LeaderboardWriter {
public:
    struct Score {
        std::string board;
        long long score = 0;
        int64_t utcMillis = 0;
        int64_t localMillis = 0;
    };
    using Done = std::function<void(bool written)>;

    explicit LeaderboardWriter(std::string path);
    ~LeaderboardWriter();
    LeaderboardWriter(const LeaderboardWriter&) = delete;
    LeaderboardWriter& operator=(const LeaderboardWriter&) = delete;

    // `done` runs on the main thread's queue after the write.
    void Write(Score score, Done done);
    // Blocks until every write handed over so far is made (their answers are queued, not yet run).
    void Wait();

private:
    void Run();
    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::pair<Score, Done>> queue_;
    bool busy_ = false, stop_ = false;
    std::thread thread_;
};

} // namespace kb::services
