#pragma once
// Power-cut states of a folder, in the manner of the file-system crash checkers: the calls a durable
// write makes are recorded (they still run), and for every prefix of them each folder a power cut
// could leave is rebuilt: file data not yet flushed dropped, kept, torn in half, or left as zeros;
// the folder's entries (creations, renames, removals) kept only up to a prefix of those made since
// its last flush. A file's own flush does not keep its name: only a flush of the folder does.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "util/DurableFile.h"

namespace kbtest {

class CrashRecorder : public Kestro::Durable::FileOps {
public:
    // Records calls on files directly inside `folder`; what it holds now counts as on the device.
    explicit CrashRecorder(std::filesystem::path folder) : folder_(std::move(folder)) {
        for (const auto& e : std::filesystem::directory_iterator(folder_))
            if (e.is_regular_file()) {
                std::ifstream in(e.path(), std::ios::binary);
                std::ostringstream s;
                s << in.rdbuf();
                const int id = static_cast<int>(initial_.size());
                initialData_.push_back(s.str());
                initial_[e.path().filename().string()] = id;
            }
    }

    int Open(const std::string& path, int flags, mode_t mode) override {
        int fd = FileOps::Open(path, flags, mode);
        std::lock_guard<std::mutex> lock(m_);
        if (fd < 0)
            return fd;
        if (flags & O_DIRECTORY) {
            if (std::filesystem::path(path) == folder_)
                folderFds_[fd] = true;
        } else if ((flags & O_CREAT) && Inside(path)) {
            const int inode = static_cast<int>(initialData_.size() + created_++);
            ops_.push_back({Op::Create, Name(path), {}, inode, {}});
            fdInode_[fd] = inode;
        }
        return fd;
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        ssize_t n = FileOps::Write(fd, data, size);
        std::lock_guard<std::mutex> lock(m_);
        auto it = fdInode_.find(fd);
        if (n > 0 && it != fdInode_.end())
            ops_.push_back({Op::Write, {}, {}, it->second, std::string(static_cast<const char*>(data), n)});
        return n;
    }
    int Fsync(int fd) override {
        int rc = FileOps::Fsync(fd);
        std::lock_guard<std::mutex> lock(m_);
        if (rc == 0 && folderFds_.count(fd))
            ops_.push_back({Op::SyncFolder, {}, {}, -1, {}});
        else if (rc == 0 && fdInode_.count(fd))
            ops_.push_back({Op::SyncFile, {}, {}, fdInode_[fd], {}});
        return rc;
    }
    int Close(int fd) override {
        {
            std::lock_guard<std::mutex> lock(m_);
            fdInode_.erase(fd);
            folderFds_.erase(fd);
        }
        return FileOps::Close(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
        int rc = FileOps::Rename(from, to);
        std::lock_guard<std::mutex> lock(m_);
        if (rc == 0 && Inside(to))
            ops_.push_back({Op::Rename, Name(from), Name(to), -1, {}});
        return rc;
    }
    int Unlink(const std::string& path) override {
        int rc = FileOps::Unlink(path);
        std::lock_guard<std::mutex> lock(m_);
        if (rc == 0 && Inside(path))
            ops_.push_back({Op::Unlink, Name(path), {}, -1, {}});
        return rc;
    }

    size_t CallCount() const { return ops_.size(); }
    bool SyncedFolder() const {
        for (const auto& op : ops_)
            if (op.kind == Op::SyncFolder)
                return true;
        return false;
    }

    // Calls `check(folder, prefix, final)` for every folder a power cut after the first `prefix`
    // recorded calls could leave; `final` is true for the state after every call, folder flushed.
    // `into` is emptied and rebuilt for each state.
    void ForEachCrashState(
        const std::filesystem::path& into,
        const std::function<void(const std::filesystem::path&, size_t prefix, bool final)>& check) const {
        for (size_t prefix = 0; prefix <= ops_.size(); ++prefix) {
            // Data per inode, and how much of it was flushed.
            std::vector<std::string> data = initialData_;
            std::vector<size_t> synced;
            for (const auto& d : initialData_)
                synced.push_back(d.size());
            data.resize(initialData_.size() + created_);
            synced.resize(data.size(), 0);
            std::vector<const Op*> entries; // changes to the folder's names, in order
            size_t durableEntries = 0;
            for (size_t i = 0; i < prefix; ++i) {
                const Op& op = ops_[i];
                switch (op.kind) {
                case Op::Write:
                    data[op.inode] += op.bytes;
                    break;
                case Op::SyncFile:
                    synced[op.inode] = data[op.inode].size();
                    break;
                case Op::SyncFolder:
                    durableEntries = entries.size();
                    break;
                default:
                    entries.push_back(&op);
                }
            }
            const bool anyUnsynced = [&] {
                for (size_t i = 0; i < data.size(); ++i)
                    if (synced[i] < data[i].size())
                        return true;
                return false;
            }();
            for (size_t kept = durableEntries; kept <= entries.size(); ++kept)
                for (int tear = 0; tear < (anyUnsynced ? 4 : 1); ++tear) {
                    std::map<std::string, int> names = initial_;
                    for (size_t e = 0; e < kept; ++e) {
                        const Op& op = *entries[e];
                        if (op.kind == Op::Create)
                            names[op.name] = op.inode;
                        else if (op.kind == Op::Rename && names.count(op.name)) {
                            names[op.to] = names[op.name];
                            names.erase(op.name);
                        } else if (op.kind == Op::Unlink)
                            names.erase(op.name);
                    }
                    std::error_code ec;
                    std::filesystem::remove_all(into, ec);
                    std::filesystem::create_directories(into);
                    for (const auto& [name, inode] : names) {
                        const std::string& all = data[inode];
                        std::string bytes = all.substr(0, synced[inode]);
                        const size_t loose = all.size() - synced[inode];
                        if (tear == 1) // everything reached the device after all
                            bytes = all;
                        else if (tear == 2) // torn: the first half of what was not flushed
                            bytes += all.substr(synced[inode], loose / 2);
                        else if (tear == 3) // the size was kept, the data not
                            bytes += std::string(loose, '\0');
                        std::ofstream(into / name, std::ios::binary) << bytes;
                    }
                    check(into, prefix, prefix == ops_.size() && durableEntries == entries.size());
                }
        }
    }

private:
    struct Op {
        enum Kind { Create, Write, SyncFile, SyncFolder, Rename, Unlink } kind;
        std::string name, to;
        int inode;
        std::string bytes;
    };
    bool Inside(const std::string& path) const {
        return std::filesystem::path(path).parent_path() == folder_;
    }
    static std::string Name(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }

    std::filesystem::path folder_;
    std::map<std::string, int> initial_;
    std::vector<std::string> initialData_;
    size_t created_ = 0;
    std::vector<Op> ops_;
    std::map<int, int> fdInode_;
    std::map<int, bool> folderFds_;
    mutable std::mutex m_;
};

} // namespace kbtest
