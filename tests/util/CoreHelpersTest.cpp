#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "util/CollectionsExtension.h"
#include "util/ColorUtil.h"
#include "util/CoreExtension.h"
#include "util/ExtendList.h"
#include "util/IOUtil.h"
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
    EXPECT_EQ(Random::Range(0, 1000000), a);
}

TEST(StringUtils, FormatFillsIndexedPlaceholders) {
    kbtest::LogCapture log;
    EXPECT_EQ(StringUtils::Format("{1}-{0}-{1}", {"a", "b"}), "b-a-b");
    EXPECT_EQ(StringUtils::Format("{{0}} {0:D2}", {"x"}), "{0} x");
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 0u);
    EXPECT_EQ(StringUtils::Format("{0} {x} {", {"a"}), "a {x} {");
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 1u);
}

TEST(CoreExtension, SplitIntArr) {
    struct Case {
        std::optional<std::string_view> text;
        std::string_view sep;
        std::vector<int> want;
    } cases[] = {
        {"1,x,3", ",", {1, 0, 3}},
        {"1,,3,", ",", {1, 0, 3, 0}},
        {"4;5,6", ",;", {4, 5, 6}},
        {" -7 ,+8,9a,99999999999", ",", {-7, 8, 0, 0}},
        {"", ",", {0}},
        {std::nullopt, ",", {}},
        {"12", "", {12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoreExtension::SplitIntArr(c.text, c.sep), c.want) << (c.text ? *c.text : "<null>");
    EXPECT_TRUE(CoreExtension::IsNullOrEmpty(std::nullopt));
    EXPECT_TRUE(CoreExtension::IsNullOrEmpty(""));
    EXPECT_FALSE(CoreExtension::IsNullOrEmpty(" "));
}

TEST(ColorUtil, HexToColor) {
    EXPECT_EQ(ColorUtil::HexToColor("#ff0000"), (Color{1, 0, 0, 1}));
    Color c = ColorUtil::HexToColor("ff000080");
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    Color d = ColorUtil::HexToColor("##00Ff7f");
    EXPECT_FLOAT_EQ(d.g, 1.0f);
    EXPECT_FLOAT_EQ(d.b, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.a, 1.0f);
    kbtest::LogCapture log;
    EXPECT_EQ(ColorUtil::HexToColor("#fff"), Color::White());
    EXPECT_EQ(ColorUtil::HexToColor("zz0000"), Color::White());
    EXPECT_EQ(ColorUtil::HexToColor(""), Color::White());
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 3u);
}

TEST(CollectionsExtension, MapsAndRanges) {
    std::map<std::string, int> m{{"a", 1}};
    EXPECT_EQ(CollectionsExtension::TryGet(m, "a"), 1);
    EXPECT_EQ(CollectionsExtension::TryGet(m, "b"), 0);
    EXPECT_EQ(CollectionsExtension::TryGet(m, "b", 9), 9);
    const std::unordered_map<int, std::string>* none = nullptr;
    EXPECT_EQ(CollectionsExtension::TryGet(none, 3), "");
    EXPECT_EQ(CollectionsExtension::TryGet(none, 3, "dflt"), "dflt");
    CollectionsExtension::TrySet(m, "a", 5);
    CollectionsExtension::TrySet(m, std::string("c"), 6);
    EXPECT_EQ(m, (std::map<std::string, int>{{"a", 5}, {"c", 6}}));

    const std::vector<int> five{0, 1, 2, 3, 4};
    struct Case {
        int index, count;
        std::vector<int> want;
    } cases[] = {{3, 10, {3, 4}}, {1, 2, {1, 2}}, {0, 5, {0, 1, 2, 3, 4}}, {3, 2, {3, 4}}, {5, 1, {}},
                 {9, 1, {}},      {2, 0, {}},     {-1, 2, {0, 1}}};
    for (const auto& c : cases)
        EXPECT_EQ(CollectionsExtension::GetRangeSafe(five, c.index, c.count), c.want)
            << c.index << "," << c.count;

    std::vector<int>* noList = nullptr;
    EXPECT_TRUE(CollectionsExtension::IsNullOrEmpty(noList));
    EXPECT_TRUE(CollectionsExtension::IsNullOrEmpty(std::vector<int>{}));
    EXPECT_FALSE(CollectionsExtension::IsNullOrEmpty(five));
    EXPECT_EQ(kb::ExtendList::front(five), 0);
    EXPECT_EQ(kb::ExtendList::back(five), 4);
    EXPECT_EQ(kb::ExtendList::size(five), 5);
    EXPECT_EQ(kb::ExtendList::front(noList), 0);
    EXPECT_EQ(kb::ExtendList::size(noList), 0);
    EXPECT_TRUE(kb::ExtendList::IsNullOrEmpty(noList));
}

TEST(CollectionsExtension, RandomItemsAndShuffleUseTheSharedSource) {
    std::vector<int> list{10, 20, 30};
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(CollectionsExtension::GetRandomItem(list));
    EXPECT_EQ(seen, (std::set<int>{10, 20, 30}));
    kbtest::LogCapture log;
    EXPECT_EQ(CollectionsExtension::GetRandomItem(std::vector<int>{}), 0);
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 1u);

    // The shuffle is the whole-list swap: replaying its draws by hand gives the same order.
    std::vector<int> v{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Random::Seed(12345);
    std::vector<int> draws;
    for (size_t i = 0; i < v.size(); ++i)
        draws.push_back(Random::Range(0, 10));
    std::vector<int> expect = v;
    for (size_t i = 0; i < expect.size(); ++i)
        std::swap(expect[i], expect[static_cast<size_t>(draws[i])]);
    Random::Seed(12345);
    EXPECT_EQ(&CollectionsExtension::RandomList(v), &v);
    EXPECT_EQ(v, expect);
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<int> empty;
    EXPECT_TRUE(CollectionsExtension::RandomList(empty).empty());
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
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(4, 1), 4);
    Random::Seed(99);
    uint64_t a = Random::NextU64();
    Random::Seed(99);
    EXPECT_EQ(Random::NextU64(), a);
}

TEST(IOUtil, CombinePath) {
    EXPECT_EQ(IOUtil::GetCombinePath("a", "b\\c", "d.txt"), "a/b/c/d.txt");
    EXPECT_EQ(IOUtil::GetCombinePath("a/", "", "b"), "a/b");
    EXPECT_EQ(IOUtil::GetCombinePath("data", "/abs", "x"), "/abs/x");
    EXPECT_EQ(IOUtil::GetCombinePath(std::vector<std::string>{}), "");
    EXPECT_EQ(IOUtil::GetCombinePath("C:\\games\\kb"), "C:/games/kb");
}

TEST(IOUtil, WriteAllBytesMakesFoldersAndReplacesWholeFiles) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kb_ioutil_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string file = (dir / "deep" / "er" / "f.bin").string();
    ASSERT_TRUE(IOUtil::WriteAllBytes(file, std::string_view("a much longer first content")));
    ASSERT_TRUE(IOUtil::WriteAllBytes(file, std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(IOUtil::ReadAllBytes(file), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_FALSE(fs::exists(file + ".tmp"));
    ASSERT_TRUE(IOUtil::WriteAllBytes(file, std::string_view("")));
    EXPECT_EQ(IOUtil::ReadAllText(file), "");
    EXPECT_FALSE(IOUtil::ReadAllBytes((dir / "missing").string()).has_value());
    EXPECT_FALSE(IOUtil::ReadAllBytes(dir.string()).has_value());

    // A path that cannot be written fails with an error and leaves the existing file alone.
    ASSERT_TRUE(IOUtil::WriteAllBytes(file, std::string_view("keep")));
    fs::create_directories(file + ".tmp"); // the temporary cannot be created
    kbtest::LogCapture log;
    EXPECT_FALSE(IOUtil::WriteAllBytes(file, std::string_view("lost?")));
    EXPECT_EQ(log.Count(LogUtil::Level::Error), 1u);
    EXPECT_EQ(IOUtil::ReadAllText(file), "keep");
    EXPECT_FALSE(
        IOUtil::WriteAllBytes((dir / "deep" / "er" / "f.bin" / "x").string(), std::string_view("x")));
    fs::remove_all(dir);
}
