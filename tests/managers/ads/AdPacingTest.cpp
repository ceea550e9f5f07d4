// The configuration records, the pacing tier of the moment through the configuration service, and the
// play-time clock with its unlock event and the interstitial on return from the background.
#include "AdFixture.h"
#include "defs/App.h"
#include "defs/platform/AdBootstrap.h"
#include "defs/platform/AdService.h"
#include "managers/ads/AdServices.h"
#include "rules/config/ConfigServices.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/ProductManager.h"

namespace {

using adtest::AdFixture;
using kb::AdConfig;
using kb::ads::UserLifeCycleMgr;
using kb::engine::PlayerPrefs;
using kb::platform::AdFormat;

// KeyConfig::Parse hands back a plain record and AdConfig::Parse an optional one. A key text that
// can't be read ends as an empty record, while a pacing text of the wrong shape ends as no record
// at all.
TEST(AdConfigRecords, KeyAndPacingTextsKeepDefaultsForWhatIsMissingOrWrong) {
    auto k = kb::ads::KeyConfig::Parse(
        R"({"maxSdkKey":"m","rewardKey":"r","intKeys":["a","",7,"b"],"bannerKey":"bn","extra":{"x":1}})");
    // List entries are judged by type and not by content: the number 7 is dropped, the empty
    // string stays, and the order of the rest is kept.
    EXPECT_EQ(k.maxSdkKey, "m");
    EXPECT_EQ(k.intKeys, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(k.mrecId, "");
    EXPECT_TRUE(kb::ads::KeyConfig::Parse("not json").rewardKey.empty());

    // One bad field doesn't spoil the others: the text "slow" leaves adLoadingTime at 1 while 30
    // and 45 are read. IntAdResumeTimeDt is absent and falls back to 5.
    auto c = AdConfig::Parse(R"({"IntAdStartTime":30,"adLoadingTime":"slow","IntAdShowTimedt":45})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->IntAdStartTime, 30);
    EXPECT_EQ(c->IntAdShowTimedt, 45);
    EXPECT_EQ(c->IntAdResumeTimeDt, 5);
    EXPECT_FLOAT_EQ(c->adLoadingTime, 1);
    // An empty object is a valid record made of defaults; an array has no fields to look up, so
    // there is no record.
    EXPECT_EQ(*AdConfig::Parse("{}"), AdConfig{});
    EXPECT_FALSE(AdConfig::Parse("[1,2]"));
    // A negative loading time would make the tip's wait meaningless: the default holds.
    EXPECT_FLOAT_EQ(AdConfig::Parse(R"({"adLoadingTime":-3})")->adLoadingTime, 1);
}

class PlayTimeTest : public AdFixture {};

// Walks the clock across the unlock limit in small frames, to show that the event comes on the
// crossing and isn't repeated later.
TEST_F(PlayTimeTest, PlayTimeCountsOnlyAfterTheNetworkIsReadyAndUnlocksInterstitialsOnce) {
    auto& life = Kestro::app().Get<UserLifeCycleMgr>();
    ads().InitKeyConfig(kKeys);
    // The ready callback is what unlocks the clock. InitSDK just stores it, so the tick before
    // FinishInit adds nothing.
    ads().InitSDK("{}", "t", [] { Kestro::app().Get<UserLifeCycleMgr>().UnlockLifeCnt(); }, {});
    life.Tick(1);
    EXPECT_FLOAT_EQ(life.gameplayTime, 0) << "counting before the network is ready";
    net->FinishInit();
    EXPECT_TRUE(PlayerPrefs::HasKey(UserLifeCycleMgr::KEY_LIFE_CNT_UNLOCK));
    // 119 frames of 1/60 s come to about 1.983 s, just short of the 2 s at which the event is
    // expected.
    for (int i = 0; i < 119; ++i)
        life.Tick(1.0f / 60);
    EXPECT_EQ(Count("AD_UNLOCK_Interstitial"), 0);
    // The extra millisecond takes the sum to about 2.001 s, so float rounding over 120 additions
    // can't leave it under the limit.
    life.Tick(1.0f / 60 + 0.001f);
    EXPECT_EQ(Count("AD_UNLOCK_Interstitial"), 1);
    // One more second brings the total to about 3.001 s. The count stays at 1, and the stored
    // "True" is the mark that the event was reported.
    for (int i = 0; i < 60; ++i)
        life.Tick(1.0f / 60);
    EXPECT_EQ(Count("AD_UNLOCK_Interstitial"), 1);
    EXPECT_EQ(PlayerPrefs::GetString(UserLifeCycleMgr::KEY_REPORT_UNLOCK), "True");
    EXPECT_NEAR(life.gameplayTime, 3, 0.01);
}

// Init builds the starting time from two stored keys and the engine clock: 100 s stored plus 3 s
// of process age gives 103.
TEST_F(PlayTimeTest, ASecondRunStartsFromTheStoredTimePlusTheProcessAge) {
    PlayerPrefs::SetString(UserLifeCycleMgr::KEY_LIFE_CNT_UNLOCK, "True");
    PlayerPrefs::SetFloat(UserLifeCycleMgr::KEY_GAME_PLAY_TIME, 100);
    kb::engine::Time::Advance(3);
    Kestro::app().Get<UserLifeCycleMgr>().Init();
    EXPECT_NEAR(Kestro::app().Get<UserLifeCycleMgr>().gameplayTime, 103, 0.01);

    // Without the unlock the stored value is ignored.
    Kestro::app().Forget<UserLifeCycleMgr>();
    // The stored 100 is left in place, so the 0 below comes from the absent unlock key alone.
    // Forget has dropped the manager that held 103, and Init runs on a new one.
    PlayerPrefs::DeleteKey(UserLifeCycleMgr::KEY_LIFE_CNT_UNLOCK);
    Kestro::app().Get<UserLifeCycleMgr>().Init();
    EXPECT_FLOAT_EQ(Kestro::app().Get<UserLifeCycleMgr>().gameplayTime, 0);
}

// Both OnPause(true) and OnQuit have to store the time, because a paused process may end without a
// quit notice.
TEST_F(PlayTimeTest, PlayTimeIsKeptAtPauseSoARunKilledInTheBackgroundKeepsIt) {
    StartManager();
    auto& life = Kestro::app().Get<UserLifeCycleMgr>();
    life.UnlockLifeCnt();
    life.Tick(42);
    life.OnPause(true);
    // The process dies here: no quit notice. The next run reads what the pause stored.
    PlayerPrefs::SetFilePath((data.path() / "PlayerPrefs.json").string());
    // The path was set again to the same file before this read, as a new process would do, so the
    // value comes from what the pause wrote.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(UserLifeCycleMgr::KEY_GAME_PLAY_TIME), 42);
    // The same manager goes on counting after the pause. The quit stores the running total, 42 + 8
    // = 50, in place of the earlier 42.
    life.Tick(8);
    life.OnQuit();
    PlayerPrefs::SetFilePath((data.path() / "PlayerPrefs.json").string());
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(UserLifeCycleMgr::KEY_GAME_PLAY_TIME), 50);
}

TEST_F(PlayTimeTest, TheResumeInterstitialNeedsFiveSecondsAwayAndNoAdOnScreenAtThePause) {
    // Zero for the loading time and for the gap between interstitials takes both waits out of
    // play, so the time away decides. The resume gap isn't given and keeps its default of 5 s.
    StartManager(kKeys, R"({"adLoadingTime":0,"IntAdShowTimedt":0})");
    auto& life = Kestro::app().Get<UserLifeCycleMgr>();
    // Puts the play time far beyond the start limit, which would otherwise refuse the
    // interstitial.
    life.gameplayTime = 100;
    net->ready = {{AdFormat::Interstitial, "i1"}};
    // The limit is inclusive: 4,900 ms away shows nothing and exactly 5,000 ms shows the ad.
    const struct {
        int64_t awayMillis;
        bool shown;
    } cases[] = {{4'900, false}, {5'000, true}};
    for (const auto& c : cases) {
        // Emptied in each round, so a match below can't come from an earlier one.
        net->calls.clear();
        life.OnPause(true);
        Kestro::Clock::AdvanceMillis(c.awayMillis);
        life.OnPause(false);
        Advance(0);
        EXPECT_EQ(net->Called("int show i1"), c.shown) << c.awayMillis;
        if (c.shown) {
            EXPECT_EQ(ads().interstitialSource(), "app_resume");
            // Reports the ad as closed. Without this the manager would still have an interstitial
            // on screen when the reward part starts.
            net->On(AdFormat::Interstitial).hidden("i1", {});
        }
    }

    // Leaving while an ad is on screen (its own click-through) does not arm the rule.
    net->ready = {{AdFormat::Reward, "rw"}, {AdFormat::Interstitial, "i1"}};
    ads().showVideo("SHOP", {}, {}, "no_video_hints");
    Advance(0);
    net->calls.clear();
    life.OnPause(true);
    EXPECT_FALSE(life.IsNeedShowResumeAd);
    // A minute is well over the 5 s limit, which leaves the ad on screen at the pause as the
    // reason for showing nothing.
    Kestro::Clock::AdvanceMillis(60'000);
    life.OnPause(false);
    Advance(0);
    EXPECT_FALSE(net->Called("int show i1"));
}

} // namespace

namespace {

// The ad manager behind the platform seams: the pacing tier follows the lifetime best of the moment as
// the real configuration service answers it, and a key configuration that names no unit falls back to
// the network's test units.
class AdSeamsTest : public AdFixture {
protected:
    void SetUp() override {
        AdFixture::SetUp();
        // The reader serves this one resource and answers nothing for other names. It must be in
        // place before ProductManager::Init below, which loads the tiers through it.
        kb::ConfigResources::SetReader([](const std::string& name) -> std::optional<std::string> {
            if (name != kb::ProductManager::kResource)
                return std::nullopt;
            return R"({"AdConfigDic":{"1000":{"IntAdStartTime":10},"3000":{"IntAdStartTime":30}}})";
        });
        // The manager lives in the app and outlasts a single test, so what an earlier test loaded
        // is dropped before Init.
        Kestro::app().Get<kb::ProductManager>().ResetForTests();
        Kestro::app().Get<kb::ProductManager>().SetVerbose(false);
        Kestro::app().Get<kb::ProductManager>().Init();
    }
    void TearDown() override {
        // The services were installed on the fixture's network, so they go before the base class
        // tears its part down.
        kb::ads::AdServices::Uninstall();
        kb::ConfigResources::SetReader({});
        AdFixture::TearDown();
    }
};

// A tier's key is the upper end of its range: a best of 1500 falls under "3000" and gives 30, 500
// falls under "1000" and gives 10, and 9000 is over both.
TEST_F(AdSeamsTest, TheTierFollowsTheBestScoreOfTheMomentAndEmptyKeysUseTheFallbackUnits) {
    float best = 1500;
    // The source reads the local by reference, so each later assignment to best takes effect
    // without another call here.
    Kestro::app().Get<kb::ProductManager>().SetHighScoreSource([&] { return best; });
    kb::ads::AdServices::Install(net, {R"({"rewardKey":"fallback-rw"})"});
    auto& boot = Kestro::app().adBootstrap.Get();
    boot.SetKeyConfig(R"({"maxSdkKey":"only-a-key"})");
    EXPECT_EQ(ads().keyConfig().rewardKey, "fallback-rw");
    boot.SetKeyConfig(kKeys);
    EXPECT_EQ(ads().keyConfig().rewardKey, "rw");
    // The source is asked again for every adConfig() call, which is how the tier can change in the
    // middle of a session.
    boot.SetConfigSource([] { return kb::ProductConfigService().AdConfigJson(); });
    EXPECT_EQ(ads().adConfig()->IntAdStartTime, 30);
    best = 500;
    EXPECT_EQ(ads().adConfig()->IntAdStartTime, 10);
    best = 9000;
    EXPECT_EQ(ads().adConfig()->IntAdStartTime, 2) << "above every tier the default applies";

    // The windows' seam reaches the manager.
    std::string reason;
    Kestro::app().adService.Get().showInterstitial("GAME", {}, [&](const std::string& r) { reason = r; });
    // The reason carries play time minus start time: 0 - 2 = -2.
    EXPECT_EQ(reason, "LifeLimit in -2") << "the default tier's 2 s against no play time";
    // Unlike a score above every tier, which gives default values, unreadable text gives no
    // record. That is checked before the play time, so the reason differs although the play time
    // is still 0.
    boot.SetConfigSource([] { return std::string("garbage"); });
    EXPECT_FALSE(ads().adConfig());
    Kestro::app().adService.Get().showInterstitial("GAME", {}, [&](const std::string& r) { reason = r; });
    EXPECT_EQ(reason, "adConfig is null") << "an unreadable answer shows no interstitial";
}

} // namespace
