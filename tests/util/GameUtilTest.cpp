/*
 * Checks the chunked stream copy and the exception-catching wrapper of GameUtil. The copy runs
 * between two stream buffers that note the size of each read and write, so the chunking is tested
 * along with the bytes that come out. The wrapper runs under a log capture, and the test compares
 * the error lines logged with the messages that reach the failure callback.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "util/GameUtil.h"

#include "util/LogCapture.h"

using Kestro::GameUtil;
using Kestro::LogUtil;

namespace {
// An input that serves `size` bytes and records how many each read asked for.
class RecordingInput : public std::streambuf {
public:
    explicit RecordingInput(size_t size) : left_(size) {}
    std::vector<std::pair<size_t, std::streamsize>> asks; // (bytes served before, size asked)
    std::vector<std::streamsize> reads;                   // the reads that returned bytes

protected:
    // Block reads on an istream end up here. With 4500 bytes left and asks of 2000 it gives 2000,
    // 2000 and 500. A further ask gives 0 and is noted in asks but not in reads.
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        asks.emplace_back(served_, n);
        std::streamsize give = std::min<std::streamsize>(n, static_cast<std::streamsize>(left_));
        if (give > 0)
            reads.push_back(give);
        // The letters run on by position over all reads. A chunk of 2000 is not a multiple of 26,
        // so a lost or swapped chunk breaks the pattern.
        for (std::streamsize i = 0; i < give; ++i)
            s[i] = static_cast<char>('a' + (served_++ % 26));
        left_ -= static_cast<size_t>(give);
        return give;
    }
    // There is no get area, so reads of single characters see the end of input at once; only block
    // reads are served.
    int_type underflow() override { return traits_type::eof(); }

private:
    size_t left_;
    size_t served_ = 0;
};

// An output that records each write and whether it was flushed.
class RecordingOutput : public std::stringbuf {
public:
    std::vector<std::streamsize> writes;
    int syncs = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        writes.push_back(n);
        return std::stringbuf::xsputn(s, n);
    }
    // A flush of the ostream arrives here. Returning 0 reports success; -1 would set badbit on the
    // stream.
    int sync() override {
        ++syncs;
        return 0;
    }
};

struct CopyCase {
    size_t inputSize;
    // -1 copies until the input ends; zero or more is an upper limit on the bytes copied.
    int64_t total;
    std::vector<std::streamsize> reads;
    int64_t copied;
};
} // namespace

TEST(GameUtil, CopyStreamReadsInChunksOf2000) {
    const CopyCase cases[] = {
        {4500, -1, {2000, 2000, 500}, 4500},
        {4500, 3000, {2000, 1000}, 3000}, // never asks past the total
        {4000, -1, {2000, 2000}, 4000},
        {1000, 3000, {1000}, 1000}, // input ends before the total
        {0, -1, {}, 0},
        {4500, 0, {}, 0},
    };
    for (const auto& c : cases) {
        RecordingInput inBuf(c.inputSize);
        RecordingOutput outBuf;
        std::istream in(&inBuf);
        std::ostream out(&outBuf);
        EXPECT_EQ(GameUtil::CopyStream(in, out, c.total), c.copied) << c.inputSize << " " << c.total;
        EXPECT_EQ(inBuf.reads, c.reads) << c.inputSize << " " << c.total;
        for (auto [before, ask] : inBuf.asks) {
            EXPECT_LE(ask, 2000);
            if (c.total >= 0) {
                // With a total of 3000 the second ask comes after 2000 bytes, so it may be for
                // 1000 at most. Reading more and dropping the rest would give the right output but
                // take bytes that belong to whoever reads the input next.
                EXPECT_LE(static_cast<int64_t>(before) + ask, c.total);
            }
        }
        EXPECT_EQ(outBuf.str().size(), static_cast<size_t>(c.copied));
        // One flush per copy, even when nothing was copied.
        EXPECT_EQ(outBuf.syncs, 1);
        for (auto w : outBuf.writes)
            EXPECT_LE(w, 2000);
    }
    // The bytes arrive intact and in order.
    RecordingInput inBuf(4500);
    std::istream in(&inBuf);
    std::ostringstream out;
    GameUtil::CopyStream(in, out, -1);
    std::string s = out.str();
    ASSERT_EQ(s.size(), 4500u);
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ(s[i], static_cast<char>('a' + i % 26));
}

TEST(GameUtil, TryCatchActionLogsAndReports) {
    kbtest::LogCapture log;
    std::vector<std::string> reported;
    GameUtil::TryCatchAction([] { throw std::runtime_error("boom"); },
                             [&](const std::string& m) { reported.push_back(m); });
    EXPECT_EQ(reported, (std::vector<std::string>{"boom"}));
    ASSERT_EQ(log.Count(LogUtil::Level::Error), 1u);
    // rfind from position 0 is a prefix test, which leaves the text of the stack trace open.
    EXPECT_EQ(
        log.lines()[0].text.rfind("TryCatchAction Exception (callback)  , error : boom , stackTrace: ", 0),
        0u);

    log.Clear();
    GameUtil::TryCatchAction([] { throw 42; }); // not even a std::exception, and no failCallBack
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 1u);

    log.Clear();
    bool ran = false;
    GameUtil::TryCatchAction([&] { ran = true; }, [&](const std::string& m) { reported.push_back(m); });
    // An empty action counts as nothing to do: no report and no log line. The one entry still in
    // reported is the earlier "boom".
    GameUtil::TryCatchAction({}, [&](const std::string& m) { reported.push_back(m); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}
