// The shop's entries grouped by type in table order, opening the shop, watching a video for an entry
// and granting its rewards.
#include <gtest/gtest.h>

#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "defs/platform/AdService.h"
#include "rules/player/PlayerTestEnv.h"
#include "rules/shop/ShopMgr.h"

namespace {

using kb::ItemType;
using kb::ShopMgr;
using kb::ShopType;

kestro::GameConfigShop* Row(kestro::GameConfigAll& root, int id, const std::string& type,
                            const std::string& tag, int itemType, int value) {
    auto* row = root.add_shops();
    row->set_id(id);
    row->set_name("SHOP_ITEM_" + std::to_string(id));
    row->set_iconurl("ui://Shop/pack" + std::to_string(id));
    row->set_shoptype(type);
    row->set_onsaletag(tag);
    auto* rw = row->add_rewards();
    rw->set_type(itemType);
    rw->set_value(value);
    return row;
}

// The reward window's opening as the shop asks for it.
class ShopWindows : public kbtest::RecordingWinTool {
public:
    std::vector<kb::WindowId> opened;
    kb::WinArgs values;
    // Doesn't call the base class. Ids pile up in order, but values keeps only the arguments of
    // the latest opening.
    void OpenWindow(kb::WindowId id, const kb::WinArgs& v, const std::vector<std::string>&) override {
        opened.push_back(id);
        values = v;
    }
    kb::WinArgs switchValues;
    void SwitchWindow(const std::string& package, kb::WindowId id, const kb::WinArgs& v) override {
        // The base call fills the switches list that the tests read for package and id; the
        // arguments are kept here as well so their contents can be checked.
        RecordingWinTool::SwitchWindow(package, id, v);
        switchValues = v;
    }
};

// A video service whose answer the test picks.
class PickedVideo : public kb::platform::NoAdService {
public:
    bool succeed = true;
    std::vector<std::string> asked;
    void showVideo(const std::string& page, std::function<void()> onSuccess, std::function<void()> onFail,
                   const std::string& tipKey) override {
        // Page and tip key are joined by a space, so one comparison checks both, as in "ShopMain
        // no_video_hints".
        asked.push_back(page + " " + tipKey);
        // Answers before showVideo returns, so a test can check the outcome straight after
        // StartPay without running frames. At most one of the two callbacks runs, and an empty one
        // is skipped.
        if (succeed && onSuccess)
            onSuccess();
        if (!succeed && onFail)
            onFail();
    }
};

class ShopMgrTest : public kbtest::PlayerEnv {
protected:
    void SetUp() override {
        PlayerEnv::SetUp();
        shopWindows = std::make_shared<ShopWindows>();
        // The fixture keeps its own shared pointer to each fake, so tests can steer it and read
        // what it recorded.
        kb::WinTool::SetBackend(shopWindows);
        video = std::make_shared<PickedVideo>();
        Kestro::app().adService.Set(video);
        Kestro::app().Get<kb::UserDataMgr>().Init();
        // This table is gone when SetUp returns, yet the tests read shopCfg afterwards, so the
        // entries can't rely on pointers into it.
        kestro::GameConfigAll root;
        // The ids run 4, 5, 1, 9 on purpose for the grouping test: sorting by id would put Rotate
        // first, while order of appearance puts Magnet first.
        Row(root, 4, "Magnet", "", 2, 1);
        Row(root, 5, "Magnet", "SHOP_TAG_HOT", 2, 3);
        Row(root, 1, "Rotate", "", 1, 2);
        Row(root, 9, "Bogus", "", 1, 8);
        Kestro::app().Get<ShopMgr>().Init(root);
    }
    void TearDown() override {
        Kestro::app().adService.Set(nullptr);
        // Hooks set by the tests capture locals of the test body by reference, and those are
        // already destroyed here.
        Kestro::app().Get<ShopMgr>().SetAfterVideoHook({});
        PlayerEnv::TearDown();
    }
    std::shared_ptr<ShopWindows> shopWindows;
    std::shared_ptr<PickedVideo> video;
};

TEST_F(ShopMgrTest, EntriesAreGroupedByTypeInOrderOfFirstAppearanceAndKeepTableOrder) {
    const auto& groups = Kestro::app().Get<ShopMgr>().ShopInfos();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, ShopType::Magnet);
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[0].shopCfg.id(), 4);
    EXPECT_EQ(groups[0].second[1].shopCfg.id(), 5);
    EXPECT_EQ(groups[1].first, ShopType::Rotate);
    ASSERT_EQ(groups[1].second.size(), 2u) << "a type that is no shop type is listed under Rotate";
    EXPECT_EQ(groups[1].second[1].shopCfg.id(), 9);
    const kb::ShopInfo* five = Kestro::app().Get<ShopMgr>().Find(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->RewardInfos, std::vector<kb::RewardInfo>{kb::RewardInfo::New(ItemType::Magnet, 3)});
    EXPECT_EQ(Kestro::app().Get<ShopMgr>().Find(77), nullptr);
    EXPECT_EQ(kb::ToString(ShopType::Magnet), "Magnet");
}

TEST_F(ShopMgrTest, OpeningSwitchesIntoTheShopPackageSayingWhereItCameFrom) {
    // Both values are tried, so a flag that is fixed or left over from the previous opening would
    // fail one of the passes.
    for (bool inGame : {false, true}) {
        Kestro::app().Get<ShopMgr>().OpenShopMain(inGame);
        ASSERT_FALSE(shopWindows->switches.empty());
        EXPECT_EQ(shopWindows->switches.back().package, "Shop");
        EXPECT_EQ(shopWindows->switches.back().id, kb::WindowId::ShopMain);
        // Checked with an ASSERT before the arguments are read as ShopMainArgs.
        ASSERT_EQ(shopWindows->switchValues.windowId(), kb::WindowId::ShopMain);
        EXPECT_EQ(shopWindows->switchValues.Get<kb::ShopMainArgs>().isInGame, inGame);
    }
}

TEST_F(ShopMgrTest, AWatchedVideoOpensTheRewardWindowWithTheEntrysRewardsThenThePrompt) {
    std::vector<std::string> order;
    // The hook and the finish callback write to the same list, which lets the test check their
    // order as well as that each ran once.
    Kestro::app().Get<ShopMgr>().SetAfterVideoHook([&] { order.push_back("prompt"); });
    Kestro::app().Get<ShopMgr>().StartPay(*Kestro::app().Get<ShopMgr>().Find(5), "ShopMain", [&](bool ok) {
        order.push_back(ok ? "finish true" : "finish false");
    });
    EXPECT_EQ(video->asked, std::vector<std::string>{"ShopMain no_video_hints"});
    EXPECT_EQ(order, (std::vector<std::string>{"finish true", "prompt"}));
    ASSERT_EQ(shopWindows->opened, std::vector<kb::WindowId>{kb::WindowId::RewardGet});
    const auto args = shopWindows->values.Get<kb::RewardGetArgs>();
    EXPECT_EQ(args.source, "shop");
    EXPECT_EQ(args.rewardInfos, std::vector<kb::RewardInfo>{kb::RewardInfo::New(ItemType::Magnet, 3)});
    EXPECT_EQ(args.packType, "ui://Shop/pack5");
    EXPECT_FLOAT_EQ(Kestro::app().Get<kb::UserDataMgr>().Magnet(), 0) << "granted only when the player claims";
    // Owed from the moment the video ended, under the id the window pays.
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    const int64_t id = args.owedId;
    const kb::OwedReward* owed = user.FindOwed(id);
    ASSERT_TRUE(owed);
    EXPECT_EQ(owed->source, "shop");
    EXPECT_EQ(owed->rewards, std::vector<kb::RewardInfo>{kb::RewardInfo::New(ItemType::Magnet, 3)});
    EXPECT_TRUE(user.PayOwed(id));
    // The debt can be paid only once: the second call returns false and the stock ends at 3, not
    // 6.
    EXPECT_FALSE(user.PayOwed(id));
    EXPECT_FLOAT_EQ(user.Magnet(), 3);
}

TEST_F(ShopMgrTest, AVideoNotWatchedGrantsNothing) {
    video->succeed = false;
    int prompts = 0;
    Kestro::app().Get<ShopMgr>().SetAfterVideoHook([&] { ++prompts; });
    std::vector<bool> finished;
    Kestro::app().Get<ShopMgr>().StartPay(*Kestro::app().Get<ShopMgr>().Find(5), "ShopMain",
                                          [&](bool ok) { finished.push_back(ok); });
    // An empty finish callback must be accepted on failure too; this second attempt adds nothing
    // to finished, which therefore holds one false from the first.
    Kestro::app().Get<ShopMgr>().StartPay(*Kestro::app().Get<ShopMgr>().Find(4), "ShopMain", {});
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(shopWindows->opened.empty());
    EXPECT_EQ(prompts, 0);
    EXPECT_FLOAT_EQ(Kestro::app().Get<kb::UserDataMgr>().Magnet(), 0);
}

TEST_F(ShopMgrTest, ClaimingWithoutTheWindowGrantsAtOnceWithTheShopSource) {
    // With false the reward skips both the window and the claim step, so the 3 magnets are in
    // stock as soon as the call returns.
    Kestro::app().Get<ShopMgr>().ClaimReward(*Kestro::app().Get<ShopMgr>().Find(5), false);
    EXPECT_FLOAT_EQ(Kestro::app().Get<kb::UserDataMgr>().Magnet(), 3);
    auto got = EventsNamed("Get_Magnet");
    // Exactly one event for the whole grant of 3, and the check also guards the got[0] below.
    ASSERT_EQ(got.size(), 1u);
    const kb::EventValue* source = got[0]->params.Find("source");
    ASSERT_TRUE(source);
    EXPECT_EQ(kb::ToText(*source), "shop");
    EXPECT_TRUE(shopWindows->opened.empty());
}

} // namespace
