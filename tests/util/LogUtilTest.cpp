/*
 * Checks how log text is split, formatted and masked, reading back what a LogCapture collected.
 * The block tests set the clock first, since the first chunk starts with the local time.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "util/LogUtil.h"

#include "util/ClockFixture.h"
#include "util/LogCapture.h"

using Kestro::DateTime;
using Kestro::LogUtil;

namespace {
class LogBlocks : public kbtest::ClockFixture {};

// Joins n numbered lines with n - 1 breaks, so the text has no break at its end.
std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s.push_back('\n');
        s += "line" + std::to_string(i);
    }
    return s;
}

// Counts line breaks, so a chunk gives its true number of lines only if its last line ends with
// one too.
size_t CountLines(const std::string& block) {
    return static_cast<size_t>(std::count(block.begin(), block.end(), '\n'));
}
} // namespace

TEST_F(LogBlocks, LongContentGoesOutIn46And45LineChunks) {
    // The offset of 3600 seconds moves 23:59:59 on the 23rd to 00:59:59 on the 24th, which shows
    // that the stamp is in local time.
    SetNow(DateTime(2026, 12, 23, 23, 59, 59, 999), 3600);
    // The first chunk holds up to 46 lines and later ones up to 45: 100 lines split into 46, 45
    // and 9, and 181 fill four chunks exactly.
    struct Case {
        int lines;
        std::vector<size_t> chunks;
    } cases[] = {{1, {1}},       {46, {46}},         {47, {46, 1}},
                 {91, {46, 45}}, {100, {46, 45, 9}}, {181, {46, 45, 45, 45}}};
    for (const auto& c : cases) {
        kbtest::LogCapture log;
        LogUtil::Log("Ads", Lines(c.lines));
        ASSERT_EQ(log.lines().size(), c.chunks.size()) << c.lines;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            EXPECT_EQ(log.lines()[i].level, LogUtil::Level::Info);
            EXPECT_EQ(CountLines(log.lines()[i].text), c.chunks[i]) << c.lines << " chunk " << i;
        }
        // Only the first chunk carries the local time and the channel; the lines follow on in order.
        EXPECT_EQ(log.lines()[0].text.rfind("2026-12-24 00:59:59:999 Debug Ads,line0\n", 0), 0u);
        // Chunk 1 starts at line46, chunk 2 at line91 and chunk 3 at line136. The break after the
        // number keeps line4 from matching line46.
        for (size_t i = 1; i < log.lines().size(); ++i)
            EXPECT_EQ(log.lines()[i].text.rfind("line" + std::to_string(46 + 45 * (i - 1)) + "\n", 0), 0u);
        EXPECT_NE(log.lines().back().text.find("line" + std::to_string(c.lines - 1) + "\n"),
                  std::string::npos);
    }
}

TEST(LogUtil, LevelsAndFormats) {
    kbtest::LogCapture log;
    LogUtil::LogFormat("{0} and {1}", "one", 2);
    LogUtil::LogWarningFormat("{0}{0}", "w");
    LogUtil::LogErrorFormat("e{0}", 3.5);
    // An exception is logged at error level with its what() text alone.
    LogUtil::LogException(std::runtime_error("failed"));
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0].text, "one and 2");
    EXPECT_EQ(log.lines()[1].level, LogUtil::Level::Warning);
    EXPECT_EQ(log.lines()[1].text, "ww");
    EXPECT_EQ(log.lines()[2].text, "e3.5");
    EXPECT_EQ(log.lines()[3].level, LogUtil::Level::Error);
    EXPECT_EQ(log.lines()[3].text, "failed");
}

// Eight characters show nothing but the ellipsis, while ten show the last four. A short secret
// would give away too much of itself by its ending.
TEST(LogUtil, SecretsAreMaskedToTheirLastFourCharacters) {
    struct Case {
        std::string secret, shown;
    };
    for (const auto& c : std::vector<Case>{{"", ""},
                                           {"abcd", "\u2026"},
                                           {"abcdefgh", "\u2026"}, // too short to show any of it
                                           {"kb@abc_123", "\u2026_123"},
                                           {"f2e9f74a2e37488a2d67c68934fadeab", "\u2026deab"}})
        EXPECT_EQ(Kestro::LogUtil::Mask(c.secret), c.shown) << c.secret;
    // Empty input gets a dash in place of a hash, so an absent value is easy to tell in the log.
    EXPECT_EQ(Kestro::LogUtil::Fingerprint(""), "0 bytes, md5 -");
    EXPECT_EQ(Kestro::LogUtil::Fingerprint("abc"), "3 bytes, md5 900150983cd24fb0d6963f7d28e17f72");
}
