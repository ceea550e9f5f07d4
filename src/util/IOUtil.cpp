/*
 * Joins path parts and reads or replaces whole files. WriteAllBytes carries a single success flag
 * and the first error number through write, sync, close and rename, then logs and cleans up in one
 * place. ReadAllText builds on ReadAllBytes and, like it, reports failure without logging.
 */
#include "util/IOUtil.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "util/LogUtil.h"

namespace Kestro {

std::string IOUtil::GetCombinePath(const std::vector<std::string>& parts) {
    std::string out;
    for (std::string part : parts) {
        for (char& c : part)
            if (c == '\\')
                c = '/';
        if (part.empty())
            continue;
        // For example "a\b", "", "c" gives "a/b/c", while "a", "/x", "y" gives "/x/y".
        if (part.front() == '/') {
            out = part;
            continue;
        }
        if (!out.empty() && out.back() != '/')
            out.push_back('/');
        out += part;
    }
    return out;
}

bool IOUtil::WriteAllBytes(const std::string& path, const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            LogUtil::LogErrorFormat("IOUtil.WriteAllBytes: cannot create the folder of {0}: {1}", path,
                                    ec.message());
            return false;
        }
    }
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        LogUtil::LogErrorFormat("IOUtil.WriteAllBytes: cannot write {0}: {1}", path, std::strerror(errno));
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        // write may take fewer bytes than asked, so done advances by what was taken; an
        // interrupted call is retried. Size 0 skips the loop and yields an empty file.
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Saved at once, because the calls below may change errno.
    int err = ok ? 0 : errno;
    // Syncing before the rename puts the bytes on disk before the real name refers to them.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    // The descriptor is closed on failure too, but an earlier error keeps its place in err.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        LogUtil::LogErrorFormat("IOUtil.WriteAllBytes: cannot write {0}: {1}", path, std::strerror(err));
        ::unlink(tmp.c_str());
    }
    return ok;
}

std::optional<std::vector<uint8_t>> IOUtil::ReadAllBytes(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file gives an empty vector, not nullopt, so callers can tell it from a failed read.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::optional<std::string> IOUtil::ReadAllText(const std::string& path) {
    auto bytes = ReadAllBytes(path);
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

} // namespace Kestro
