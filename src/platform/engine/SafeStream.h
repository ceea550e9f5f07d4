#pragma once
// The scrambling file stream of the asset bundles: every byte read has KEY subtracted (mod 256), every
// byte written has KEY added, so a bundle file holds each content byte plus KEY and a file written
// through the stream reads back unchanged. Readable and seekable. Opening fails with
// std::ios_base::failure carrying the file error.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "BuildSettings.h"

namespace Kestro {

enum class FileMode { CreateNew, Create, Open, OpenOrCreate, Truncate, Append };
enum class FileAccess { Read, Write, ReadWrite };
enum class FileShare { None, Read, Write, ReadWrite };

class SafeStream : public std::iostream {
public:
    static constexpr uint8_t KEY = kb::build::kBundleKey;

    SafeStream(const std::string& path, FileMode mode);
    SafeStream(const std::string& path, FileMode mode, FileAccess access, FileShare share, int bufferSize,
               bool useAsync);
    ~SafeStream() override;

    bool CanRead() const { return access_ != FileAccess::Write; }
    bool CanSeek() const { return true; }
    bool CanWrite() const { return access_ != FileAccess::Read; }
    bool IsAsync() const { return async_; }
    const std::string& path() const { return path_; }
    int64_t Length();
    void Close();

    // The same transform on a buffer (the bundler uses it).
    static void Scramble(uint8_t* data, size_t n, uint8_t key = KEY);
    static void Unscramble(uint8_t* data, size_t n, uint8_t key = KEY);

private:
    class Buf;
    std::unique_ptr<Buf> buf_;
    std::string path_;
    FileAccess access_;
    bool async_ = false;
};

} // namespace Kestro
