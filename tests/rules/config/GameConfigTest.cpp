/*
 * Builds protobuf wire bytes by hand with Wire, compresses them with Deflate and hands them to
 * GameConfig::LoadData, then reads the decoded tables back through getConfig. The loaded root is
 * static, so the fixture resets it on both sides of a test. Failed loads are checked from two
 * sides: LogCapture must see the error line and the previous root must still be in place. The last
 * test drives the same decoding through Init, with the asset loader replaced by a lambda.
 */
#include "rules/config/GameConfig.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/config/WireWriter.h"
#include "defs/App.h"
#include "util/GameUtil.h"
#include "util/LogUtil.h"

using kb::GameConfig;
using kbtest::Deflate;
using kbtest::Wire;

namespace {

// Collects error lines for as long as it lives. The log sink holds a raw pointer to this object,
// so it must stay at one address. The destructor sets the sink to null instead of putting an
// earlier one back, so two captures must not overlap.
struct LogCapture {
    std::vector<std::string> errors;
    LogCapture() {
        Kestro::LogUtil::SetQuiet(true);
        Kestro::LogUtil::SetSink(
            [](Kestro::LogUtil::Level level, const std::string& line, void* user) {
                // Other levels reach the sink too and are dropped here, so a warning can't satisfy
                // a check for an error.
                if (level == Kestro::LogUtil::Level::Error)
                    static_cast<LogCapture*>(user)->errors.push_back(line);
            },
            this);
    }
    ~LogCapture() {
        Kestro::LogUtil::SetSink(nullptr, nullptr);
        Kestro::LogUtil::SetQuiet(false);
    }
    // Compares whole lines, not substrings: Has("error") needs a line that is exactly that word.
    bool Has(const std::string& text) const {
        for (const auto& e : errors)
            if (e == text)
                return true;
        return false;
    }
};

// GameConfig keeps its root in static state, so a root left by one test would be visible to the
// next without these resets.
class GameConfigTest : public ::testing::Test {
protected:
    void SetUp() override { GameConfig::Reset(); }
    void TearDown() override { GameConfig::Reset(); }
};

// A root the real writer would never produce: every oddity the format allows, in one file.
std::string HandMadeRoot() {
    Wire shape; // fields out of order, id repeated (last wins), unknown tags of every wire type
    shape.Int(5, 1)
        .Int(3, 4)
        .Bytes(2, "0:0,1:0,0:1,1:1")
        .Int(1, 7)
        .Int(99, 12345)
        .Fixed32(50, 0xdeadbeef)
        .Fixed64(51, 42)
        .Bytes(52, "ignored")
        .Int(4, 20)
        .Int(1, 20);
    Wire negative; // ten-byte negative varints
    // The smallest int32 is spelled as a subtraction because 2147483648 doesn't fit an int
    // literal.
    negative.Int(1, 21).Bytes(2, "0:0,-1:1").Int(3, -3).Int(4, -2147483647 - 1).Bool(5, false);

    // The same list 1, 2, 3 in both encodings: here each element has its own tag, while the packed
    // row below puts all three in one length-delimited field. A reader must accept either.
    Wire unpacked;
    unpacked.Int(1, 1).Int(2, 100).Int(3, 1).Int(3, 2).Int(3, 3);
    Wire packedList;
    packedList.Varint(1).Varint(2).Varint(3);
    Wire packed;
    packed.Int(1, 2).Int(2, 100).Bytes(3, packedList.str());
    Wire mixedList;
    mixedList.Varint(5).Varint(6);
    Wire mixed; // a packed run followed by a loose element appends in order
    mixed.Bytes(3, mixedList.str()).Int(1, 3).Int(3, 7).Int(2, 300);

    // Three states of the reward's field 4: left out, written as 0, and written as 5. The first
    // two both read as 0, so only the presence flag tells them apart.
    Wire noValue, zeroValue, full;
    noValue.Int(1, 1).Int(2, 3).Int(3, 9);
    zeroValue.Int(1, 2).Int(4, 0);
    full.Int(4, 5).Int(1, 3).Int(2, -1);
    // Field 7 appears three times with other fields between. The rewards keep their order of
    // arrival, so indexes 0, 1 and 2 are noValue, zeroValue and full.
    Wire shop;
    shop.Bytes(5, "Rotate")
        .Int(1, 1)
        .Msg(7, noValue)
        .Bytes(2, "shop_rotate")
        .Msg(7, zeroValue)
        .Msg(7, full)
        .Bytes(4, "ui://Shop/rotate")
        .Bytes(6, "");

    // The hard-mode band goes into the row before the normal ones, and band1 has its two fields
    // swapped. Neither may change which list or member a number ends up in.
    Wire band0, band1, hell0, rateRow;
    band0.Int(1, 10).Int(2, 0);
    band1.Int(2, 100).Int(1, 20);
    hell0.Int(1, 3).Int(2, 0);
    rateRow.Msg(3, hell0).Int(1, 1).Msg(2, band0).Msg(2, band1);

    Wire init1, init2, star, guide;
    init1.Int(1, 1).Int(2, 1).Int(3, 3);
    init2.Int(3, 2).Int(2, 2).Int(1, 2);
    star.Int(1, 1).Int(2, 10).Int(3, 4);
    guide.Int(1, 1)
        .Bytes(2, "1111111110")
        .Bytes(3, "1")
        .Bytes(4, "9:0")
        .Bytes(5, "guide_1")
        .Bool(6, true)
        .Float(7, 0.5f);

    Wire root; // no constants (tag 2); lists interleaved and out of tag order
    root.Msg(6, unpacked)
        .Msg(5, shape)
        .Msg(13, Wire().Int(1, 1).Bool(6, true))
        .Msg(1, init1)
        .Msg(7, shop)
        .Msg(6, packed)
        .Int(8, 77)
        .Msg(10, rateRow)
        .Msg(5, negative)
        .Msg(9, star)
        .Msg(6, mixed)
        .Msg(1, init2)
        .Msg(12, guide)
        .Bytes(200, "unknown root field")
        .Msg(3, Wire().Int(1, 1).Int(2, 4).Msg(3, noValue));
    return root.str();
}

// getConfig can be read before a load: it returns an empty root, so HasConfig is what tells
// "nothing loaded" from "loaded but empty".
TEST_F(GameConfigTest, EmptyBeforeTheFirstLoad) {
    EXPECT_FALSE(GameConfig::HasConfig());
    const auto& cfg = GameConfig::getConfig();
    EXPECT_EQ(cfg.blockinfos_size(), 0);
    EXPECT_FALSE(cfg.has_constants());
    EXPECT_FLOAT_EQ(cfg.constants().starboxrwbit(), 0.0f); // absent message reads as zeros
}

TEST_F(GameConfigTest, DecodesAHandMadeFileByTheStandardRules) {
    ASSERT_TRUE(GameConfig::LoadData(Deflate(HandMadeRoot())));
    const auto& cfg = GameConfig::getConfig();

    EXPECT_FALSE(cfg.has_constants());
    EXPECT_EQ(cfg.tutorials_size(), 0);
    EXPECT_EQ(cfg.puzzles_size(), 0);

    // Sizes are checked with ASSERT because it leaves the test on failure, before the lines below
    // index past the end of a list.
    ASSERT_EQ(cfg.blockinfos_size(), 2);
    const auto& b = cfg.blockinfos(0);
    EXPECT_EQ(b.id(), 20); // the last occurrence of a single field wins
    EXPECT_EQ(b.shape(), "0:0,1:0,0:1,1:1");
    EXPECT_EQ(b.value(), 4);
    EXPECT_EQ(b.block_rotate(), 20);
    EXPECT_TRUE(b.onlyhell());
    // Skipped fields are kept, not lost (the lite runtime holds them as their wire bytes).
    EXPECT_FALSE(b.unknown_fields().empty());
    EXPECT_NE(b.SerializeAsString().find(b.unknown_fields()), std::string::npos);
    const auto& n = cfg.blockinfos(1);
    EXPECT_EQ(n.value(), -3);
    EXPECT_EQ(n.block_rotate(), -2147483647 - 1);
    EXPECT_FALSE(n.onlyhell());

    ASSERT_EQ(cfg.levelexps_size(), 3);
    // Rows 0 and 1 are the unpacked and the packed row, written with ids 1 and 2, so one set of
    // expectations covers both encodings.
    for (int i = 0; i < 2; ++i) {
        const auto& row = cfg.levelexps(i);
        EXPECT_EQ(row.id(), i + 1);
        EXPECT_EQ(row.exp(), 100);
        EXPECT_EQ(std::vector<int>(row.rwstars().begin(), row.rwstars().end()), (std::vector<int>{1, 2, 3}))
            << "row " << i;
    }
    const auto& mixed = cfg.levelexps(2);
    EXPECT_EQ(std::vector<int>(mixed.rwstars().begin(), mixed.rwstars().end()), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(mixed.exp(), 300);

    ASSERT_EQ(cfg.inits_size(), 2);
    EXPECT_EQ(cfg.inits(1).uid(), 2);
    EXPECT_EQ(cfg.inits(1).itemid(), 2);
    EXPECT_EQ(cfg.inits(1).itemvalue(), 2);

    ASSERT_EQ(cfg.shops_size(), 1);
    const auto& shop = cfg.shops(0);
    EXPECT_EQ(shop.name(), "shop_rotate");
    EXPECT_EQ(shop.shoptype(), "Rotate");
    EXPECT_EQ(shop.iconurl(), "ui://Shop/rotate");
    ASSERT_EQ(shop.rewards_size(), 3);
    const auto& r0 = shop.rewards(0);
    EXPECT_EQ(r0.value(), 0);
    // The value is 0 here and in the next reward. This one never had the field on the wire, so its
    // flag is off; the next one carried an explicit 0.
    EXPECT_FALSE(kestro::valueSpecified(r0));
    EXPECT_TRUE(kestro::minSpecified(r0));
    EXPECT_EQ(r0.max(), 9);
    const auto& r1 = shop.rewards(1);
    EXPECT_EQ(r1.value(), 0);
    EXPECT_TRUE(kestro::valueSpecified(r1));
    EXPECT_FALSE(kestro::minSpecified(r1));
    EXPECT_FALSE(kestro::maxSpecified(r1));
    EXPECT_EQ(shop.rewards(2).min(), -1);
    EXPECT_EQ(shop.rewards(2).value(), 5);

    ASSERT_EQ(cfg.blockcreaterates_size(), 1);
    const auto& rates = cfg.blockcreaterates(0);
    ASSERT_EQ(rates.normalrates_size(), 2);
    // This band was written score first, rate second. Fields are matched by tag, so the rate is
    // still 20 and the score 100.
    EXPECT_EQ(rates.normalrates(1).rate(), 20);
    EXPECT_EQ(rates.normalrates(1).score(), 100);
    ASSERT_EQ(rates.hellrates_size(), 1);
    EXPECT_EQ(rates.hellrates(0).rate(), 3);

    ASSERT_EQ(cfg.starboxs_size(), 1);
    EXPECT_EQ(cfg.starboxs(0).starneed(), 10);
    ASSERT_EQ(cfg.guides_size(), 1);
    EXPECT_TRUE(cfg.guides(0).hasmask());
    EXPECT_FLOAT_EQ(cfg.guides(0).delaytime(), 0.5f);
    ASSERT_EQ(cfg.puzzleinfos_size(), 1);
    EXPECT_TRUE(cfg.puzzleinfos(0).isfirst());
    ASSERT_EQ(cfg.gamerewardpools_size(), 1);
    EXPECT_EQ(cfg.gamerewardpools(0).poolid(), 4);
}

// The counterpart of the hand-made root, which leaves the constants out. Field 6 is written ahead
// of fields 1 to 4, so tag order is not assumed here either.
TEST_F(GameConfigTest, ConstantsDecodeWhenPresent) {
    Wire c;
    c.Float(6, 0.6f).Int(1, 1).Int(2, 2).Int(3, 3).Int(4, 4).Bytes(7, "target");
    ASSERT_TRUE(GameConfig::LoadData(Deflate(Wire().Msg(2, c).str())));
    const auto& k = GameConfig::getConfig().constants();
    EXPECT_TRUE(GameConfig::getConfig().has_constants());
    EXPECT_FLOAT_EQ(k.starboxrwbit(), 0.6f);
    EXPECT_EQ(k.type_rotate(), 1);
    EXPECT_EQ(k.type_exp(), 4);
    EXPECT_EQ(k.puzzletargeticon(), "target");
}

// A message of zero bytes is valid protobuf. Its compressed form still has a zlib header and
// checksum, unlike the truly empty input that the failure test expects to be refused.
TEST_F(GameConfigTest, AnEmptyRootIsAValidFile) {
    ASSERT_TRUE(GameConfig::LoadData(Deflate("")));
    EXPECT_TRUE(GameConfig::HasConfig());
    EXPECT_EQ(GameConfig::getConfig().levelexps_size(), 0);
}

TEST_F(GameConfigTest, LargeFilesInflateAcrossManyChunks) {
    Wire root;
    for (int i = 0; i < 3000; ++i)
        root.Msg(6, Wire().Int(1, i + 1).Int(2, 100 + i).Int(3, i % 7));
    std::string raw = root.str();
    // Guards the test itself: if the copy buffer grew, the data might fit in a few chunks and the
    // loop would no longer be exercised.
    ASSERT_GT(raw.size(), 10u * Kestro::GameUtil::kCopyBufferSize);
    for (int level : {0, 9}) { // stored blocks and real compression
        // Without this reset the second level could pass on the rows left by the first.
        GameConfig::Reset();
        ASSERT_TRUE(GameConfig::LoadData(Deflate(raw, level))) << "level " << level;
        const auto& cfg = GameConfig::getConfig();
        ASSERT_EQ(cfg.levelexps_size(), 3000);
        // The last row has i = 2999, so its exp is 100 + 2999 = 3099 and its single star entry is
        // 2999 % 7 = 3.
        EXPECT_EQ(cfg.levelexps(2999).exp(), 3099);
        EXPECT_EQ(cfg.levelexps(2999).rwstars(0), 2999 % 7);
    }
}

TEST_F(GameConfigTest, AFailedLoadKeepsThePreviousRoot) {
    std::string good = Deflate(Wire().Msg(9, Wire().Int(1, 1).Int(2, 5).Int(3, 2)).str());
    ASSERT_TRUE(GameConfig::LoadData(good));
    auto before = GameConfig::ConfigAll();

    // A zlib stream ends in a four-byte checksum, so cutting five bytes also removes the last byte
    // of the compressed data.
    std::string truncated = good.substr(0, good.size() - 5);
    std::string flipped = good;
    // The middle byte lies in the compressed data, past the two-byte header and before the
    // checksum.
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badChecksum = good;
    // Only the checksum is changed, so the data inflates in full and the fault shows at the very
    // end of the stream.
    badChecksum.back() ^= 0x01;
    // The last two entries are sound zlib streams. They get through inflation and must be refused
    // when the message is parsed, so both stages are covered.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not zlib", "this is not a zlib stream"},
        {"truncated", truncated},
        {"header only", good.substr(0, 2)},
        {"corrupted", flipped},
        {"bad checksum", badChecksum},
        {"not a message", Deflate(std::string("\x0a\xff\xff\xff\xff\x0f", 6))},
        {"end-group tag", Deflate(std::string("\x0c", 1))},
    };
    for (const auto& [name, bytes] : cases) {
        // A new capture for each case, so an error logged by an earlier one can't count for this
        // one.
        LogCapture log;
        EXPECT_FALSE(GameConfig::LoadData(bytes)) << name;
        EXPECT_TRUE(log.Has("error")) << name;
        EXPECT_TRUE(GameConfig::ConfigAll() == before) << name;
    }
    EXPECT_EQ(GameConfig::getConfig().starboxs(0).starneed(), 5);
}

// Guards against merging. Protobuf's merge appends repeated fields, which would leave two star
// boxes and the old init row; a load must leave just the new content.
TEST_F(GameConfigTest, ASecondLoadReplacesTheWholeRoot) {
    ASSERT_TRUE(
        GameConfig::LoadData(Deflate(Wire().Msg(9, Wire().Int(1, 1)).Msg(1, Wire().Int(1, 1)).str())));
    ASSERT_TRUE(GameConfig::LoadData(Deflate(Wire().Msg(9, Wire().Int(1, 2)).str())));
    const auto& cfg = GameConfig::getConfig();
    ASSERT_EQ(cfg.starboxs_size(), 1);
    EXPECT_EQ(cfg.starboxs(0).id(), 2);
    EXPECT_EQ(cfg.inits_size(), 0);
}

TEST(GameConfigRewardTest, PresenceFlagsFollowTheValues) {
    kestro::GameConfigReward r;
    EXPECT_FALSE(kestro::valueSpecified(r));
    r.set_value(7);
    EXPECT_TRUE(kestro::valueSpecified(r));
    // Turning the flag off also drops the stored 7. Turning it on again doesn't bring it back but
    // gives an explicit 0.
    kestro::SetvalueSpecified(r, false);
    EXPECT_FALSE(kestro::valueSpecified(r));
    EXPECT_EQ(r.value(), 0);
    kestro::SetvalueSpecified(r, true);
    EXPECT_TRUE(kestro::valueSpecified(r));
    EXPECT_EQ(r.value(), 0);
    r.set_min(3);
    kestro::SetminSpecified(r, true); // already present: keeps its value
    EXPECT_EQ(r.min(), 3);

    // The writer emits a field only while its flag is on.
    kestro::SetmaxSpecified(r, false);
    // At this point value is present as 0, min is 3 and max is absent. The round trip shows that a
    // present zero is written and an absent field is not.
    kestro::GameConfigReward back;
    ASSERT_TRUE(back.ParseFromString(r.SerializeAsString()));
    EXPECT_TRUE(kestro::valueSpecified(back));
    EXPECT_TRUE(kestro::minSpecified(back));
    EXPECT_FALSE(kestro::maxSpecified(back));
}

// Init must load the asset, run the other initialisers and then report completion, in that order.
// A missing asset logs an error but holds up neither of the later steps.
TEST_F(GameConfigTest, InitLoadsThroughTheWiredLoaderAndAlwaysCompletes) {
    auto& gc = Kestro::app().Get<GameConfig>();
    std::vector<std::string> steps;
    gc.SetOthersInit([&](std::function<void()> done) {
        steps.push_back("others");
        done();
    });
    gc.SetAssetLoader([&](const std::string& bundle, const std::string& asset, auto onLoaded) {
        steps.push_back(bundle + "/" + asset);
        onLoaded(Deflate(Wire().Msg(9, Wire().Int(1, 9)).str()));
    });
    gc.Init([&] { steps.push_back("complete"); });
    EXPECT_EQ(steps, (std::vector<std::string>{"data/GameConfig", "others", "complete"}));
    EXPECT_EQ(GameConfig::getConfig().starboxs(0).id(), 9);

    LogCapture log;
    steps.clear();
    // nullopt stands for an asset that couldn't be loaded. The root from the first Init stays, so
    // id 9 is still read below.
    gc.SetAssetLoader([](const std::string&, const std::string&, auto onLoaded) { onLoaded(std::nullopt); });
    gc.Init([&] { steps.push_back("complete"); });
    EXPECT_EQ(steps, (std::vector<std::string>{"others", "complete"}));
    EXPECT_FALSE(log.errors.empty());
    EXPECT_EQ(GameConfig::getConfig().starboxs(0).id(), 9);
    // The hooks are cleared because the "others" lambda refers to the local steps vector, which is
    // gone once the test returns.
    gc.SetAssetLoader({});
    gc.SetOthersInit({});
}

} // namespace
