/*
 * A read and write stream over a C file whose bytes are shifted by a fixed key on disk and plain
 * in memory. The nested Buf does the work behind std::iostream: reading and writing share one file
 * position, and at most one of its two buffers is in use at a time. A read that needs the file
 * flushes pending writes first, and the first write after reading drops what was read ahead. The
 * constructor maps the file mode to an fopen mode and throws when the file cannot be opened.
 */
#include "platform/engine/SafeStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace Kestro {

// The sum wraps at 256, so each byte value survives the round trip: 250 with a key of 10 becomes
// 4, and Unscramble turns 4 back into 250.
void SafeStream::Scramble(uint8_t* data, size_t n, uint8_t key) {
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>(data[i] + key);
}
void SafeStream::Unscramble(uint8_t* data, size_t n, uint8_t key) {
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>(data[i] - key);
}

// A buffered stream over a C file: reads are unscrambled as they come in, writes scrambled on the way
// out. The file position of the C file is always that of the end of the read buffer (when reading) or
// of the start of the write buffer (when writing).
class SafeStream::Buf : public std::streambuf {
public:
    Buf(FILE* f, size_t size, bool canRead, bool canWrite)
        : f_(f), rbuf_(size), wbuf_(size), canRead_(canRead), canWrite_(canWrite) {
        // Empty areas send the first read to underflow and the first write to overflow, where the
        // buffers are set up.
        setg(nullptr, nullptr, nullptr);
        setp(nullptr, nullptr);
    }
    ~Buf() override { Close(); }

    void Close() {
        if (!f_)
            return;
        // Pending bytes must go out while the file is still open. Clearing f_ afterwards makes a
        // second Close do nothing and later file operations fail.
        FlushWrite();
        std::fclose(f_);
        f_ = nullptr;
    }

protected:
    int_type underflow() override {
        if (!f_ || !canRead_)
            return traits_type::eof();
        if (!FlushWrite())
            return traits_type::eof();
        size_t n = std::fread(rbuf_.data(), 1, rbuf_.size(), f_);
        if (n == 0)
            return traits_type::eof();
        Unscramble(reinterpret_cast<uint8_t*>(rbuf_.data()), n, KEY);
        setg(rbuf_.data(), rbuf_.data(), rbuf_.data() + n);
        // Returns the byte without consuming it, as the stream library expects; to_int_type keeps
        // a byte of 255 distinct from end of file.
        return traits_type::to_int_type(*gptr());
    }

    // Large reads go straight from the file into the caller's memory, skipping the buffer.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize got = 0;
        std::streamsize buffered = egptr() - gptr();
        if (buffered > 0) {
            std::streamsize take = std::min(buffered, n);
            std::memcpy(s, gptr(), static_cast<size_t>(take));
            gbump(static_cast<int>(take));
            got += take;
        }
        if (got == n || !f_ || !canRead_)
            return got;
        // With a 4096 byte buffer holding 100 bytes, a read of 1000 copies 100 and gets the other
        // 900 through underflow, while a read of 10000 takes the remaining 9900 straight from the
        // file.
        if (n - got < static_cast<std::streamsize>(rbuf_.size()))
            return got + std::streambuf::xsgetn(s + got, n - got);
        if (!FlushWrite())
            return got;
        // The buffer is used up by now; forgetting it keeps a later putback from returning bytes
        // that lie before this direct read.
        setg(nullptr, nullptr, nullptr);
        size_t r = std::fread(s + got, 1, static_cast<size_t>(n - got), f_);
        Unscramble(reinterpret_cast<uint8_t*>(s + got), r, KEY);
        return got + static_cast<std::streamsize>(r);
    }

    int_type overflow(int_type c) override {
        if (!f_ || !canWrite_)
            return traits_type::eof();
        // No write area means that this is the first write since a read, seek or flush: read-ahead
        // is given back so the byte lands where the reader stopped. Otherwise the buffer is full
        // and is written out first.
        if (!pbase()) {
            DropRead();
            setp(wbuf_.data(), wbuf_.data() + wbuf_.size());
        } else if (!FlushWrite()) {
            return traits_type::eof();
        } else {
            setp(wbuf_.data(), wbuf_.data() + wbuf_.size());
        }
        // An eof argument only asks for room and stores nothing. The buffer holds at least one
        // byte, as the constructor replaces sizes below 1.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        if (!f_)
            return -1;
        if (!FlushWrite())
            return -1;
        // FlushWrite hands the bytes to the C library; fflush passes them on to the system, which
        // Length relies on.
        return std::fflush(f_) == 0 ? 0 : -1;
    }

    // Also serves tellg and tellp, so even asking for the position flushes writes and drops the
    // read buffer. Reading and writing share the position, so seekg moves the writer too.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (!f_)
            return pos_type(off_type(-1));
        if (!FlushWrite())
            return pos_type(off_type(-1));
        long base = 0;
        if (dir == std::ios_base::cur) {
            // The file stands at the end of the read buffer, so unread bytes are taken off: at
            // 4096 with 3996 unread, the reader is at 100. After a write nothing is unread and the
            // file position counts as it is.
            base = std::ftell(f_) - static_cast<long>(egptr() - gptr());
        } else if (dir == std::ios_base::end) {
            std::fseek(f_, 0, SEEK_END);
            base = std::ftell(f_);
        }
        setg(nullptr, nullptr, nullptr);
        long target = base + static_cast<long>(off);
        if (target < 0 || std::fseek(f_, target, SEEK_SET) != 0)
            return pos_type(off_type(-1));
        return pos_type(target);
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    // Puts the file position back to where the reader is, then forgets the read buffer.
    void DropRead() {
        if (gptr() && gptr() < egptr())
            std::fseek(f_, -static_cast<long>(egptr() - gptr()), SEEK_CUR);
        setg(nullptr, nullptr, nullptr);
    }
    bool FlushWrite() {
        if (!pbase())
            return true;
        size_t n = static_cast<size_t>(pptr() - pbase());
        // Scrambles in place, so the area is dropped below whether or not the write worked;
        // keeping it would scramble the same bytes twice. The next write has to pass through
        // overflow to get a new area.
        Scramble(reinterpret_cast<uint8_t*>(pbase()), n, KEY);
        bool ok = std::fwrite(pbase(), 1, n, f_) == n;
        setp(nullptr, nullptr);
        return ok;
    }

    FILE* f_;
    std::vector<char> rbuf_, wbuf_;
    bool canRead_, canWrite_;
};

// Append defaults to write access, since its "ab" mode cannot read; the other modes get both
// directions.
SafeStream::SafeStream(const std::string& path, FileMode mode)
    : SafeStream(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite,
                 FileShare::Read, 4096, false) {}

SafeStream::SafeStream(const std::string& path, FileMode mode, FileAccess access, FileShare share,
                       int bufferSize, bool useAsync)
    : std::iostream(nullptr), path_(path), access_(access), async_(useAsync) {
    (void)share; // the desktop has no mandatory locks; sharing is advisory there
    namespace fs = std::filesystem;
    std::error_code ec;
    bool exists = fs::exists(path, ec);
    const char* m = nullptr;
    // Write access may still open the file with a mode that can read, so Buf is told separately
    // which directions to allow.
    bool reads = access != FileAccess::Write;
    switch (mode) {
    case FileMode::Open:
        // "r+b" is used even for write-only access, because "wb" would empty the existing file.
        m = access == FileAccess::Read ? "rb" : "r+b";
        break;
    case FileMode::CreateNew:
        if (exists)
            throw std::ios_base::failure("The file '" + path + "' already exists.");
        m = "w+b";
        break;
    case FileMode::Create:
        m = "w+b";
        break;
    case FileMode::OpenOrCreate:
        // "w+b" empties a file, so it is chosen only when there is none yet.
        m = exists ? (access == FileAccess::Read ? "rb" : "r+b") : "w+b";
        break;
    case FileMode::Truncate:
        if (!exists)
            throw std::ios_base::failure("Could not find file '" + path + "'.");
        m = "w+b";
        break;
    case FileMode::Append:
        m = "ab";
        reads = false;
        break;
    }
    FILE* f = std::fopen(path.c_str(), m);
    if (!f) {
        // Saved at once, because building the message strings could change errno.
        int err = errno;
        if (err == ENOENT)
            throw std::ios_base::failure("Could not find file '" + path + "'.");
        throw std::ios_base::failure("Cannot open '" + path + "': " + std::strerror(err));
    }
    size_t size = bufferSize > 0 ? static_cast<size_t>(bufferSize) : 4096;
    buf_ = std::make_unique<Buf>(f, size, reads, access != FileAccess::Read);
    // The base was built with a null buffer, which marks the stream bad; setting the real one also
    // clears that state.
    rdbuf(buf_.get());
}

SafeStream::~SafeStream() {
    Close();
}

int64_t SafeStream::Length() {
    // The size is looked up by path, so buffered writes must reach the system first to be counted.
    // Gives -1 when the lookup fails.
    flush();
    std::error_code ec;
    auto n = std::filesystem::file_size(path_, ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

void SafeStream::Close() {
    // Buf itself is kept after closing, so later stream calls still reach a live object, which
    // finds no open file.
    if (buf_)
        buf_->Close();
}

} // namespace Kestro
