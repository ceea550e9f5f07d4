/*
 * Checks the string helpers (JSON detection, UUIDs, placeholder formatting) and the seeded random
 * source. The two meet in one rule: making a UUID must not advance the game's random sequence,
 * which has to repeat for a given seed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/Random.h"
#include "util/StringUtils.h"

#include "util/LogCapture.h"

using namespace Kestro;

TEST(StringUtils, IsJson) {
    struct Case {
        std::optional<std::string_view> text;
        bool json;
    } cases[] = {
        {std::nullopt, false}, {"", false},         {" {\"a\":1}\r\n", true}, {"[1,2]", true},
        {"\n\n[]", true},      {"{\"a\":1", false}, {"hello world", false},   {"{]", false},
        {"   ", false},        {"\t{}", false}, // only spaces, line feeds and carriage returns are trimmed
        {"{", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtils::IsJson(c.text), c.json) << (c.text ? *c.text : "<null>");
}

TEST(StringUtils, UUIDsAreWellFormedAndDistinct) {
    // The fixed 4 and the [89ab] position are the version and variant marks of a random UUID.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = StringUtils::GetUUID();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    // Ids do not draw from the game's seeded source.
    Random::Seed(7);
    int a = Random::Range(0, 1000000);
    Random::Seed(7);
    StringUtils::GetUUID();
    // Had GetUUID drawn from the seeded source, this would be the sequence's second number, not
    // its first.
    EXPECT_EQ(Random::Range(0, 1000000), a);
}

TEST(StringUtils, FormatFillsIndexedPlaceholders) {
    kbtest::LogCapture log;
    EXPECT_EQ(StringUtils::Format("{1}-{0}-{1}", {"a", "b"}), "b-a-b");
    // Doubled braces come out as single literal ones, and the D2 format has no effect on a string
    // argument.
    EXPECT_EQ(StringUtils::Format("{{0}} {0:D2}", {"x"}), "{0} x");
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 0u);
    // Malformed placeholders stay in the text as written; two of them in one call still log a
    // single error.
    EXPECT_EQ(StringUtils::Format("{0} {x} {", {"a"}), "a {x} {");
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 1u);
}

TEST(Random, RangesStayInside) {
    Random::Seed(1);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        int r = Random::Range(-2, 3);
        ASSERT_GE(r, -2);
        ASSERT_LT(r, 3);
        seen.insert(r);
        float f = Random::Value();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The upper bound is excluded, so only -2, -1, 0, 1 and 2 can occur, and 1000 draws should
    // meet all five.
    EXPECT_EQ(seen.size(), 5u);
    // An empty or reversed range returns its lower argument.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(4, 1), 4);
    Random::Seed(99);
    uint64_t a = Random::NextU64();
    Random::Seed(99);
    EXPECT_EQ(Random::NextU64(), a);
}

