#pragma once
// Files that survive a power cut: a whole file is written beside its destination, flushed to the
// storage device, renamed over the destination, and the folder is flushed so the rename itself is
// kept. After a cut the destination holds the old bytes or the new ones, never a mix; a leftover
// temporary file is the only trace of an interrupted write, and its reader decides whether it is
// whole (FinishOrDiscard).
//
// Every system call goes through FileOps, so a test can record a write's calls and rebuild each state
// a power cut could leave, or make one call fail. The real one calls POSIX.
//
// Writer is one background thread that runs file writes in the order they were handed over: the frame
// hands it the bytes and goes on; a newer write of the same file that arrives before the older one
// has started replaces it. Results come back to the thread that asks for them (TakeResults).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Kestro::Durable {

class FileOps {
public:
    virtual ~FileOps() = default;
    // Same contract as the POSIX calls: -1 with errno on failure.
    virtual int Open(const std::string& path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual ssize_t Read(int fd, void* data, size_t size);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
};

// The calls in use: the real ones unless a test installed its own (nullptr puts the real ones back).
FileOps& Ops();
void SetOps(FileOps* ops);

// Replaces path with bytes as described above; the temporary file is path + tempSuffix. A stale file
// or folder in the temporary file's way is cleared first. Throws std::system_error (errno kept) when a
// step fails; the destination is then as it was and the temporary file is removed.
// beforeRename (may be empty) runs once the temporary file is whole and flushed.
void WriteFile(const std::string& path, std::string_view bytes, const std::string& tempSuffix = ".tmp",
               const std::function<void(const std::string& temp)>& beforeRename = {});
// Flushes a folder's entries (creations, renames, removals) to the device. Throws std::system_error.
void SyncFolder(const std::string& folder);
// The folder that holds path ("." for a bare name).
std::string FolderOf(const std::string& path);

// The whole file; nothing with errno in *error when it cannot be read (ENOENT when it does not exist).
std::optional<std::string> ReadFile(const std::string& path, int* error = nullptr);

// What the next start does with path + tempSuffix left by an interrupted write: when isWhole says its
// bytes are a complete file it is renamed over path (the write is finished), otherwise it is removed.
// Returns true when a write was finished. Failures are logged, never thrown.
bool FinishOrDiscard(const std::string& path, const std::string& tempSuffix,
                     const std::function<bool(const std::string& bytes)>& isWhole, const char* who);

class Writer {
public:
    struct Result {
        uint64_t ticket = 0;
        std::string key;
        bool ok = true;
        std::string error; // the failure's text, no contents
    };
    using Job = std::function<void()>; // throws on failure

    Writer();
    // Finishes every write handed over, then ends the thread.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Hands a write over; a queued, not yet started job with the same key is dropped in its favour
    // (it has no result of its own). Returns the job's ticket.
    uint64_t Submit(std::string key, Job job);
    // Returns once every job handed over so far has finished.
    void Wait();
    // The results finished since the last call, oldest first.
    std::vector<Result> TakeResults();
    // True while a job is queued or running.
    bool Busy() const;

private:
    struct Item {
        uint64_t ticket;
        std::string key;
        Job job;
    };
    void Run();
    static void BeforeFork();
    static void AfterForkInParent();
    static void AfterForkInChild();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Item> queue_;
    std::vector<Result> results_;
    uint64_t nextTicket_ = 1;
    bool running_ = false;
    bool stop_ = false;
    bool started_ = false;
    bool inline_ = false; // in a forked child: jobs run on the caller
    std::thread thread_;
};

} // namespace Kestro::Durable
