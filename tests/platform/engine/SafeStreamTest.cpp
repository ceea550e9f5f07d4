/*
 * Checks a file stream that adds a fixed key to each byte it stores and takes it off again on
 * reading. Data goes through one stream, then is read back through a second one or, for the stored
 * form, through a plain file stream. The inner blocks close the writer before the file is opened
 * again, so nothing is still waiting in its buffer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "TempDir.h"
#include "platform/engine/SafeStream.h"

using Kestro::FileAccess;
using Kestro::FileMode;
using Kestro::FileShare;
using Kestro::SafeStream;

namespace {
// As 7 is odd, the pattern meets all 256 byte values before it repeats: index 0 gives 3, index 36
// gives 255 and index 37 wraps to 6.
std::vector<uint8_t> AllBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}
} // namespace

TEST(SafeStream, RoundTripsAndStoresEachBytePlusKey) {
    kbtest::TempDir dir;
    std::string path = (dir.path() / "blob").string();
    auto data = AllBytes(10000); // more than one buffer, every byte value
    {
        SafeStream out(path, FileMode::Create);
        EXPECT_TRUE(out.CanRead() && out.CanSeek() && out.CanWrite());
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    {
        SafeStream in(path, FileMode::Open, FileAccess::Read, FileShare::None, 4096, false);
        std::vector<uint8_t> back(data.size());
        in.read(reinterpret_cast<char*>(back.data()), static_cast<std::streamsize>(back.size()));
        EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(data.size()));
        EXPECT_EQ(back, data);
        EXPECT_EQ(in.Length(), 10000);
    }
    std::ifstream plain(path, std::ios::binary);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(plain)), std::istreambuf_iterator<char>());
    ASSERT_EQ(raw.size(), data.size());
    // The cast wraps the sum at 256, so high bytes are stored as low ones and nothing is lost.
    for (size_t i = 0; i < raw.size(); ++i)
        ASSERT_EQ(raw[i], static_cast<uint8_t>(data[i] + SafeStream::KEY)) << "at " << i;
}

TEST(SafeStream, SeeksAndMixesReadsWithWrites) {
    kbtest::TempDir dir;
    std::string path = (dir.path() / "blob").string();
    {
        SafeStream s(path, FileMode::Create);
        s << "hello world";
        // Offset 6 is the 'w' after "hello ". Five bytes are read into six zeroed ones, which
        // leaves the terminator.
        s.seekg(6);
        char w[6] = {};
        s.read(w, 5);
        EXPECT_STREQ(w, "world");
        // The seek comes between reading and writing, and the single byte then replaces only the
        // 'h'.
        s.seekp(0);
        s << "J";
        s.seekg(0);
        std::string all;
        std::getline(s, all);
        EXPECT_EQ(all, "Jello world");
    }
    // With a buffer of 4, the five-byte tail can't fit in one filling.
    SafeStream again(path, FileMode::Open, FileAccess::Read, FileShare::Read, 4, true);
    again.seekg(-5, std::ios::end);
    std::string tail;
    again >> tail;
    EXPECT_EQ(tail, "world");
}

TEST(SafeStream, OpeningAMissingFileFailsWithTheFileError) {
    kbtest::TempDir dir;
    std::string path = (dir.path() / "absent").string();
    EXPECT_THROW(SafeStream(path, FileMode::Open, FileAccess::Read, FileShare::None, 4096, false),
                 std::ios_base::failure);
    // This succeeds only if the failed open above created no file. Closing it first means that the
    // next failure comes from the file existing, not from its being held open.
    SafeStream created(path, FileMode::CreateNew);
    created.Close();
    EXPECT_THROW(SafeStream(path, FileMode::CreateNew), std::ios_base::failure);
}
