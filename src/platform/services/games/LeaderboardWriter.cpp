#include "platform/services/games/LeaderboardWriter.h"

#include "platform/services/games/LeaderboardStore.h"
#include "util/Loom.h"

namespace kb::services {

LeaderboardWriter::LeaderboardWriter(std::string path) : path_(std::move(path)) {}

LeaderboardWriter::~LeaderboardWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void LeaderboardWriter::Write(Score score, Done done) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(score), std::move(done));
        // Started with the first write: a player who never sets a best costs no thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void LeaderboardWriter::Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void LeaderboardWriter::Run() {
    // The thread's own connection: the main thread's store reads the file alongside it.
    LeaderboardStore store(path_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopping, everything written
        auto [score, done] = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        const bool ok = store.Add(score.board, score.score, score.utcMillis, score.localMillis);
        if (done)
            Kestro::Loom::QueueOnMainThread([done = std::move(done), ok] { done(ok); });
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

} // namespace kb::services
