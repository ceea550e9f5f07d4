/*
 * Checks PlistReader at each of its stages: DecodeText on single strings, Parse on plist text, and
 * Inflate and Read on compressed bytes from the fixture script. Doc supplies the XML head and the
 * root dictionary, so most parsing tests spell out only their keys and values. A refused document
 * gives an empty result, which is why tests assert the root before they look into it.
 */
#include <gtest/gtest.h>

#include "LangFixture.h"
#include "rules/lang/PlistReader.h"

using kb::PlistDict;
using kb::PlistReader;

namespace {

// The body goes in as it is, so a test must escape markup characters in its texts itself.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + body +
           "</dict>\n</plist>\n";
}

TEST(PlistText, ReplacementsRunInTheirFixedOrder) {
    // The order shows in the results: an escaped <br> still becomes a newline, so line breaks are
    // handled after "&lt;" and "&gt;". In the spaces case, runs of two, three and four shrink to
    // one, two and two.
    struct Case {
        const char* raw;
        const char* text;
    } cases[] = {
        {"it&#39;s &apos;ok&apos;", "it's 'ok'"},
        {"&quot;A&quot; &amp; B", "\"A\" & B"},
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"one&lt;br&gt;two", "one\ntwo"},
        {"one<R>two<r>three<br>four", "one\ntwo\nthree\nfour"},
        // "&amp;" is resolved before "&lt;", so an escaped escape still ends as the character.
        {"&amp;lt;", "<"},
        // One pass over pairs of spaces.
        {"a  b   c    d", "a b  c  d"},
        {"plain", "plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlistReader::DecodeText(c.raw), c.text) << c.raw;
}

TEST(PlistReader, ReadsEveryValueKindInFileOrder) {
    auto path = kbtest::WriteLangFixture(nlohmann::ordered_json{
        {"zeta", "last letter first"},
        {"count", 42},
        {"negative", -7},
        {"ratio", 0.25},
        {"list", {1, "two", {{"three", 3}}}},
        {"nested", {{"inner", {{"deep", "yes"}}}}},
    });
    auto root = PlistReader::Read(kbtest::ReadBytes(path));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->Size(), 6u);
    // "zeta" would come last if the names were sorted; being first shows that file order is kept.
    EXPECT_EQ(root->NameAt(0), "zeta");
    EXPECT_EQ(*root->Find("count")->AsInt(), 42);
    EXPECT_EQ(*root->Find("negative")->AsInt(), -7);
    EXPECT_FLOAT_EQ(*root->Find("ratio")->AsReal(), 0.25f);
    const auto& list = *root->Find("list")->AsArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*list[0].AsInt(), 1);
    EXPECT_EQ(*list[1].AsString(), "two");
    EXPECT_EQ(*list[2].AsDict()->Find("three")->AsInt(), 3);
    EXPECT_EQ(*root->Find("nested")->AsDict()->Find("inner")->AsDict()->Find("deep")->AsString(), "yes");
}

TEST(PlistReader, ALaterEntryReplacesTheEarlierInItsPlace) {
    auto root = PlistReader::Parse(Doc("<key>a</key><string>1</string><key>b</key><string>2</string>"
                                       "<key>a</key><string>3</string>"));
    ASSERT_TRUE(root);
    // The second "a" doesn't add an entry: it takes over position 0 with the value "3", and "b"
    // stays at 1.
    ASSERT_EQ(root->Size(), 2u);
    EXPECT_EQ(root->NameAt(0), "a");
    EXPECT_EQ(*root->ValueAt(0).AsString(), "3");
    EXPECT_EQ(root->NameAt(1), "b");
}

TEST(PlistReader, OnlyTheLastClosingTagEndsTheDocument) {
    // A text that mentions "plist>" does not cut the document short.
    auto root =
        PlistReader::Parse(Doc("<key>t</key><string>see plist&gt; here</string>") + "trailing </junk");
    ASSERT_TRUE(root);
    EXPECT_EQ(*root->Find("t")->AsString(), "see plist> here");
}

TEST(PlistReader, OtherElementsAreTexts) {
    // There is no boolean or date kind. An element of another type gives its content as a string,
    // which is empty for <true/>.
    auto root = PlistReader::Parse(Doc("<key>flag</key><true/><key>d</key><date>2024-01-01</date>"));
    ASSERT_TRUE(root);
    EXPECT_EQ(*root->Find("flag")->AsString(), "");
    EXPECT_EQ(*root->Find("d")->AsString(), "2024-01-01");
}

TEST(PlistReader, BadNumbersReadAsZero) {
    // 99999999999 is above 2147483647, the largest 32-bit integer. It gives 0 and is neither
    // clamped nor wrapped, and the document as a whole is still accepted.
    auto root =
        PlistReader::Parse(Doc("<key>big</key><integer>99999999999</integer><key>r</key><real>x</real>"));
    ASSERT_TRUE(root);
    EXPECT_EQ(*root->Find("big")->AsInt(), 0);
    EXPECT_EQ(*root->Find("r")->AsReal(), 0.0f);
}

TEST(PlistReader, DamagedInputIsRefused) {
    EXPECT_FALSE(PlistReader::Parse("<plist><dict><key>a</key>"));
    // Well formed, but the root value must be a dictionary.
    EXPECT_FALSE(PlistReader::Parse("<plist><array/></plist>"));
    EXPECT_FALSE(PlistReader::Parse(""));
    std::string deep;
    // Every tag is closed, so the nesting depth is the only reason to refuse this document.
    for (int i = 0; i < 200; ++i)
        deep += "<key>k</key><dict>";
    for (int i = 0; i < 200; ++i)
        deep += "</dict>";
    EXPECT_FALSE(PlistReader::Parse(Doc(deep)));

    auto bytes = kbtest::ReadBytes(kbtest::WriteLangFixture(nlohmann::ordered_json{{"en", {{"A", "B"}}}}));
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_TRUE(PlistReader::Read(bytes));
    // Half of a good stream must be refused, not returned as a shorter table.
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + bytes.size() / 2);
    EXPECT_FALSE(PlistReader::Read(truncated));
    EXPECT_FALSE(PlistReader::Read(std::vector<uint8_t>{}));
    EXPECT_FALSE(PlistReader::Inflate(bytes, 16)) << "inflating past the limit is refused";
}

} // namespace
