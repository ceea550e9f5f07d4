#include "util/DurableFile.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/LogUtil.h"

namespace fs = std::filesystem;

namespace Kestro::Durable {

int FileOps::Open(const std::string& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
ssize_t FileOps::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
ssize_t FileOps::Read(int fd, void* data, size_t size) {
    return ::read(fd, data, size);
}
int FileOps::Fsync(int fd) {
    return ::fsync(fd);
}
int FileOps::Close(int fd) {
    return ::close(fd);
}
int FileOps::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}
int FileOps::Unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

namespace {
FileOps& RealOps() {
    static FileOps real;
    return real;
}
// Read by the writer thread while a test may swap it between writes.
std::atomic<FileOps*>& Installed() {
    static std::atomic<FileOps*> ops{nullptr};
    return ops;
}

[[noreturn]] void Throw(int err, const std::string& what, const std::string& path) {
    throw std::system_error(err, std::generic_category(), what + " " + path);
}
} // namespace

FileOps& Ops() {
    FileOps* ops = Installed().load();
    return ops ? *ops : RealOps();
}
void SetOps(FileOps* ops) {
    Installed().store(ops);
}

std::string FolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

void SyncFolder(const std::string& folder) {
    FileOps& ops = Ops();
    int fd = ops.Open(folder, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        Throw(errno, "open folder", folder);
    int rc = ops.Fsync(fd);
    int err = errno;
    ops.Close(fd);
    if (rc != 0)
        Throw(err, "fsync folder", folder);
}

void WriteFile(const std::string& path, std::string_view bytes, const std::string& tempSuffix,
               const std::function<void(const std::string& temp)>& beforeRename) {
    FileOps& ops = Ops();
    const std::string temp = path + tempSuffix;
    struct stat st {};
    if (::lstat(temp.c_str(), &st) == 0) {
        // Left by an earlier run (or put there by something else): the name is ours to replace.
        std::error_code ec;
        if (S_ISDIR(st.st_mode)) {
            fs::remove_all(temp, ec);
            LogUtil::LogWarningFormat("cleared a directory in the way of saving: {0}",
                                      fs::path(temp).filename().string());
        } else if (ops.Unlink(temp) != 0) {
            ec.assign(errno, std::generic_category());
        }
        if (ec)
            Throw(ec.value(), "clear", temp);
    }
    int fd = ops.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        Throw(errno, "open", temp);
    auto fail = [&](int err, const char* what, bool open) {
        if (open)
            ops.Close(fd);
        ops.Unlink(temp);
        Throw(err, what, temp);
    };
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ops.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, "write", true);
        }
        done += static_cast<size_t>(n);
    }
    // On the device before it replaces the destination: a cut then leaves the old file or the new one.
    if (ops.Fsync(fd) != 0)
        fail(errno, "fsync", true);
    if (ops.Close(fd) != 0)
        fail(errno, "close", false);
    if (beforeRename) {
        try {
            beforeRename(temp);
        } catch (...) {
            ops.Unlink(temp);
            throw;
        }
    }
    if (ops.Rename(temp, path) != 0)
        fail(errno, "rename", false);
    // The rename is only kept once the folder's entries are on the device.
    SyncFolder(FolderOf(path));
}

std::optional<std::string> ReadFile(const std::string& path, int* error) {
    FileOps& ops = Ops();
    int fd = ops.Open(path, O_RDONLY, 0);
    if (fd < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        ssize_t n = ops.Read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ops.Close(fd);
            if (error)
                *error = err;
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ops.Close(fd);
    if (error)
        *error = 0;
    return out;
}

bool FinishOrDiscard(const std::string& path, const std::string& tempSuffix,
                     const std::function<bool(const std::string& bytes)>& isWhole, const char* who) {
    const std::string temp = path + tempSuffix;
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false; // nothing left behind (a folder in the way is cleared by the next write)
    const std::string name = fs::path(temp).filename().string();
    int err = 0;
    std::optional<std::string> bytes = ReadFile(temp, &err);
    FileOps& ops = Ops();
    if (bytes && isWhole(*bytes)) {
        if (ops.Rename(temp, path) == 0) {
            try {
                SyncFolder(FolderOf(path));
            } catch (const std::exception& e) {
                LogUtil::LogWarningFormat("{0}: {1}", who, e.what());
            }
            LogUtil::LogWarningFormat("{0}: finished a write cut off before its rename ({1}, {2} bytes)", who,
                                      name, bytes->size());
            return true;
        }
        LogUtil::LogErrorFormat("{0}: cannot finish the cut-off write {1}: {2}", who, name,
                                std::generic_category().message(errno));
        return false;
    }
    if (ops.Unlink(temp) == 0)
        LogUtil::LogWarningFormat("{0}: removed the unfinished write {1} ({2})", who, name,
                                  bytes ? std::to_string(bytes->size()) + " bytes, not whole"
                                        : std::generic_category().message(err));
    return false;
}

// ---- writer thread ---------------------------------------------------------------------------------

// A forked child has only the thread that forked: each live writer gets a thread of its own there.
namespace {
std::mutex& LiveMutex() {
    static std::mutex m;
    return m;
}
std::vector<Writer*>& Live() {
    static std::vector<Writer*> live;
    return live;
}
} // namespace

void Writer::BeforeFork() {
    LiveMutex().lock();
    // A job in flight may hold a lock the child would need (the allocator's, the log's): the fork
    // waits until every writer is idle, and keeps them so until it is done.
    for (Writer* w : Live()) {
        std::unique_lock<std::mutex> lock(w->mutex_);
        w->idle_.wait(lock, [w] { return w->queue_.empty() && !w->running_; });
        lock.release();
    }
}
void Writer::AfterForkInParent() {
    for (Writer* w : Live())
        w->mutex_.unlock();
    LiveMutex().unlock();
}
void Writer::AfterForkInChild() {
    for (Writer* w : Live()) {
        w->thread_.detach(); // the handle names a thread of the parent
        // The parent's thread may have been waiting on them: their state counts a waiter that does not
        // exist here, so they start afresh (the old ones are not destroyed, which would wait for it).
        new (&w->wake_) std::condition_variable();
        new (&w->idle_) std::condition_variable();
        // No thread is started in a child: it writes on the calling thread.
        w->inline_ = true;
        w->mutex_.unlock();
    }
    LiveMutex().unlock();
}

Writer::Writer() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); });
    thread_ = std::thread([this] { Run(); });
    {
        // Until the thread runs its loop it may hold the allocator's locks (thread start-up): a fork
        // then must not happen, so the writer counts as live only from here.
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return started_; });
    }
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live().push_back(this);
}

Writer::~Writer() {
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

uint64_t Writer::Submit(std::string key, Job job) {
    uint64_t ticket;
    if (inline_) {
        const uint64_t inlineTicket = nextTicket_++;
        Result result{inlineTicket, std::move(key), true, {}};
        try {
            job();
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = e.what();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(std::move(result));
        return inlineTicket;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = nextTicket_++;
        for (auto it = queue_.begin(); it != queue_.end(); ++it)
            if (it->key == key) {
                // Not started yet: the newer bytes make it pointless.
                queue_.erase(it);
                break;
            }
        queue_.push_back(Item{ticket, std::move(key), std::move(job)});
    }
    wake_.notify_one();
    return ticket;
}

void Writer::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_; });
}

std::vector<Writer::Result> Writer::TakeResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Result> out;
    out.swap(results_);
    return out;
}

bool Writer::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || !queue_.empty();
}

void Writer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    started_ = true;
    idle_.notify_all();
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) {
            if (stop_)
                return;
            continue;
        }
        Item item = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        lock.unlock();
        Result result{item.ticket, item.key, true, {}};
        try {
            item.job();
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = e.what();
        } catch (...) {
            result.ok = false;
            result.error = "unknown failure";
        }
        item.job = nullptr;
        lock.lock();
        results_.push_back(std::move(result));
        running_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}

} // namespace Kestro::Durable
