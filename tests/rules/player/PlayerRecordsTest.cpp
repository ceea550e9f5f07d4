/*
 * Checks the JSON layer beneath the player's save: the text writer, the tolerant parser, the
 * key/value model and the profile record. Writer output is compared byte by byte, while the
 * profile is read from hand-written text, written out and read again. The two written texts must
 * match, so a save that is loaded and stored repeatedly does not drift. ReadIssues tells a read
 * that took everything from one that had to refuse a value. No save folder is needed; the fixed
 * clock offset is process-wide state and is reset at the end of the test that sets it.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "rules/player/JsonWrite.h"
#include "rules/player/PlayerRecords.h"
#include "rules/player/PrefsModel.h"
#include "util/Clock.h"

namespace {
using nlohmann::ordered_json;

TEST(JsonWriterTest, TextsAreEscapedAndInvalidUtf8IsReplaced) {
    struct Case {
        std::string in, out;
    };
    // Bad bytes are replaced one by one: the three bytes of the surrogate give three U+FFFD (EF BF
    // BD), the two of the overlong form give two. The quote after C0 AF must still be escaped, or
    // it would end the string early.
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\n\t\x01", R"("\n\t\u0001")"},
        {"héllo 星", "\"héllo 星\""},
        {"bad \xC3 end", "\"bad \xEF\xBF\xBD end\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // an encoded surrogate
        {"\xC0\xAF\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\""},           // an overlong form
    };
    for (const auto& c : cases) {
        std::string out;
        kb::json::Writer w(out);
        w.Text(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_TRUE(ordered_json::accept(out));
    }
}

TEST(JsonWriterTest, NumbersReadBackExactly) {
    std::string out;
    kb::json::Writer w(out);
    w.BeginArray();
    // Written at float precision: widened to double first, 0.1f would print as
    // 0.10000000149011612. Whole values keep ".0", so they read back as floating point rather than
    // as integers.
    w.Float(0.1f);
    w.Float(5.0f);
    w.Double(1234567.0);
    w.Double(0.1);
    // JSON has no NaN, so null stands in and the array stays parseable.
    w.Double(std::numeric_limits<double>::quiet_NaN());
    w.Int(std::numeric_limits<int64_t>::min());
    w.Uint(4000000000u);
    w.EndArray();
    EXPECT_EQ(out, "[0.1,5.0,1234567.0,0.1,null,-9223372036854775808,4000000000]");
}

TEST(PrefsModelTest, NullValuesKeepTheDefaultAndWholeNumbersReadAsIntegers) {
    auto m = Kestro::Prefs::PrefsModel::FromJson(ordered_json::parse(
        R"({"IntData":[{"Key":"a","Value":3.0},{"Key":"b"}],"FloatData":[{"Key":"f","Value":null}],"Extra":1})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetValueFromKey("a", 0), 3);
    // An entry that exists without a value reads as zero; the caller's fallback of 7 is not used.
    EXPECT_EQ(m->GetValueFromKey("b", 7), 0);
    EXPECT_EQ(m->GetValueFromKey("f", 1.5), 0.0);
    // A value of the wrong type costs only its own entry, named with its list and key.
    std::vector<std::string> dropped;
    auto partial = Kestro::Prefs::PrefsModel::FromJson(
        ordered_json::parse(R"({"IntData":[{"Key":"a","Value":3.5},{"Key":"c","Value":4}]})"), nullptr,
        &dropped);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->HasKey("a"));
    EXPECT_EQ(partial->GetValueFromKey("c", 0), 4);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NE(dropped[0].find("IntData key \"a\""), std::string::npos);
    auto unsignedList = Kestro::Prefs::PrefsModel::FromJson(
        ordered_json::parse(R"({"UintData":[{"Key":"u","Value":-1}]})"), nullptr, &dropped);
    ASSERT_TRUE(unsignedList);
    EXPECT_FALSE(unsignedList->HasKey("u"));
    // The vector already held one name from the call before, so a size of one shows that names do
    // not pile up across calls.
    EXPECT_EQ(dropped.size(), 1u);
}

TEST(PlayerRecordsTest, AProfileSurvivesItsOwnTextAndEnumNamesAreAccepted) {
    Kestro::Clock::SetFixedOffsetSeconds(3 * 3600);
    const std::string text = R"({"appOpenCnt":5,"UserItemDic":{"1":2.5,"3":40},
        "mGameData":{"gameType":"Hell","gameDataDic":{"Normal":{"puzzlePanelLst":[[{"life":2,"icon":"t","type":"normal"},null]],
        "puzzlePrepareList":[3,-1,-2,7],"score":12},"1":null}},
        "mScoreData":{"ScoreDic":{"LifeHighScore":{"scoreTime":"2024-03-11T08:30:00.250Z","score":77}}},
        "mPuzzleData":null,"mUserData":{"userToken":"t_1","registTime":1710000000000,"channel":null},"unknown":[1]})";
    kb::json::ReadIssues issues;
    auto p = kb::PrefsInfo::FromText(text, issues);
    ASSERT_TRUE(p);
    EXPECT_TRUE(issues.empty()) << issues.first;
    EXPECT_EQ(p->appOpenCnt, 5);
    EXPECT_EQ(p->UserItemDic.at(1), 2.5f);
    ASSERT_TRUE(p->mGameData);
    EXPECT_EQ(p->mGameData->gameType, kb::GameType::Hell);
    const auto& normal = p->mGameData->gameDataDic->at(kb::GameType::Normal);
    EXPECT_EQ((*normal->puzzlePanelLst)[0][0].icon, "t");
    EXPECT_EQ((*normal->puzzlePanelLst)[0][1].type, kb::BlockType::empty); // a null cell reads as a free cell
    // The key "1" and the name "Hell" mean the same enum value. A null under a key keeps the key
    // with an empty pointer, so at() does not throw.
    EXPECT_FALSE(p->mGameData->gameDataDic->at(kb::GameType::Hell));
    const auto& life = p->mScoreData->ScoreDic.at(kb::HighScoreType::LifeHighScore);
    EXPECT_EQ(life->scoreTime, Kestro::DateTime(2024, 3, 11, 11, 30, 0, 250)); // local wall clock at +03:00
    EXPECT_FALSE(p->mPuzzleData);
    EXPECT_EQ(p->Level, 1);

    // The first output is compared with the second, not with the input, because writing
    // normalises: enum names become numbers and the null cell becomes a full object of type 4.
    const std::string once = p->ToText();
    kb::json::ReadIssues again;
    auto reread = kb::PrefsInfo::FromText(once, again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->ToText(), once);
    EXPECT_NE(once.find(R"("scoreTime":"2024-03-11T11:30:00.250+03:00")"), std::string::npos);
    EXPECT_NE(
        once.find(
            R"("gameDataDic":{"0":{"puzzlePanelLst":[[{"life":2,"icon":"t","type":0},{"life":0,"icon":"","type":4}]])"),
        std::string::npos);
    Kestro::Clock::Reset();
}

// From a fuzzed profile: an item amount of 3.3e80 fits a double but not a float; it read as infinity,
// was written back as null and the profile no longer read back the same. It is refused like any
// amount that cannot be read, and the others are kept.
TEST(PlayerRecordsTest, AnAmountBeyondTheFloatRangeIsRefusedAndTheProfileReadsBackTheSame) {
    // Eighty digits followed by ".0" parse as a floating number, far past the largest float of
    // about 3.4e38.
    const std::string text = R"({"appOpenCnt":5,"HasFinishGuide":true,"UserItemDic":{"1":)" +
                             std::string(80, '3') + R"(.0,"2":4}})";
    kb::json::ReadIssues issues;
    auto p = kb::PrefsInfo::FromText(text, issues);
    ASSERT_TRUE(p);
    EXPECT_FALSE(issues.empty());
    EXPECT_EQ(p->UserItemDic.count(1), 0u);
    EXPECT_EQ(p->UserItemDic.at(2), 4.0f);
    const std::string once = p->ToText();
    kb::json::ReadIssues again;
    auto reread = kb::PrefsInfo::FromText(once, again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->ToText(), once);
}

} // namespace

namespace {
TEST(JsonReadTest, OnlyNumbersNoDoubleHoldsBecomeText) {
    // Only the number itself is turned into text, in its original spelling. The same characters
    // inside a string stay as they are, even after an escaped quote, and a 30-digit integer still
    // fits a double, so it is merely rounded.
    const struct {
        const char* text;
        const char* read;
    } cases[] = {
        {R"({"a":1e400})", R"({"a":"1e400"})"},
        {R"([-1e400,2.5,-3])", R"(["-1e400",2.5,-3])"},
        {R"({"s":"1e400 \" 1e400","n":[1E+999]})", R"({"s":"1e400 \" 1e400","n":["1E+999"]})"},
        {R"({"big":123456789012345678901234567890})", R"({"big":1.2345678901234568e+29})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kb::json::ParseTolerant(c.text).dump(), c.read);
    }
    // Tolerance covers the size of a number, not broken syntax: text cut off after the comma still
    // throws.
    EXPECT_THROW(kb::json::ParseTolerant(R"({"a":1e400,)"), kb::json::Json::parse_error);
}
} // namespace
