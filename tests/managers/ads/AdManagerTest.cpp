// The ad manager over a scripted network: start-up, loading, the interstitial gates, the rewarded
// show and its callbacks, the back-off of rewarded loads, banner and MREC, and the event reports.
#include "AdFixture.h"
#include "defs/App.h"

namespace {

using adtest::AdFixture;
using adtest::Text;
using kb::platform::AdFormat;
using kb::platform::AdInfo;

// TEST_F takes the suite's name from this class. GoogleTest builds a new object for each test, so
// the counters and lists start empty each time.
class AdManagerTest : public AdFixture {};

TEST_F(AdManagerTest, InitialisationPassesTokenAndKeyThenLoadsEveryFormatAndFinishes) {
    ads().InitKeyConfig(kKeys);
    // The keys are known at this point but the SDK is not initialised, so a load has a unit id and
    // must still not reach the network.
    ads().loadVideo("early");
    ads().loadInterstitial("early", {});
    EXPECT_TRUE(net->calls.empty()) << "loads before initialisation must be dropped";
    ads().InitSDK("{}", "token-1", [this] { ++finished; }, {});
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(Count("AD_MAX_INIT_START"), 1);
    EXPECT_TRUE(Kestro::app().Get<kb::ads::UserLifeCycleMgr>().isStart);
    net->FinishInit("DE");
    // The order matters: user id and key go in before init, and loading starts only after
    // completion. Interstitials follow the order of intKeys, while the banner and MREC are created
    // rather than loaded.
    const std::vector<std::string> expected = {"user token-1",   "key sdk-key",      "init",
                                               "int load i1",    "int load i2",      "int load i3",
                                               "reward load rw", "banner create bn", "mrec create mr"};
    EXPECT_EQ(net->calls, expected);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(ads().hasInit());
    const auto* fin = Last("AD_MAX_INIT_FINISH");
    ASSERT_TRUE(fin);
    EXPECT_EQ(Text(fin->params, "IsSuccessfullyInitialized"), "True");
    EXPECT_EQ(Text(fin->params, "CountryCode"), "DE");
    EXPECT_EQ(Text(Last("AD_Request_Reward")->params, "source"), "AdInit");
    EXPECT_EQ(Text(Last("AD_Request_Reward")->params, "countryCode"), "DE");
}

TEST_F(AdManagerTest, AnEmptyUserIdIsNotPassedAndMissingUnitsSwitchTheirFormatOff) {
    // Only the SDK key is given. With no unit ids, completion must add no load or create call,
    // which leaves just the key and init in the log.
    ads().InitKeyConfig(R"({"maxSdkKey":"k"})");
    ads().InitSDK("{}", "", {}, {});
    net->FinishInit();
    EXPECT_EQ(net->calls, (std::vector<std::string>{"key k", "init"}));
    EXPECT_FALSE(ads().isInterstitialReady());
    EXPECT_FALSE(ads().isVideoReady());
}

TEST_F(AdManagerTest, InterstitialGatesRefuseInOrderWithTheirReasons) {
    StartManager();
    auto& life = Kestro::app().Get<kb::ads::UserLifeCycleMgr>();
    std::vector<std::string> reasons;
    auto ask = [&] {
        ads().showInterstitial("GAME", {}, [&](const std::string& r) { reasons.push_back(r); });
    };

    ask(); // no play time yet: 0 - 2
    life.gameplayTime = 0.5f;
    ask();
    life.gameplayTime = 2;
    ask(); // play time reached, but nothing loaded
    // The number in the reason is the play time minus the limit of 2, so 0.5 gives -1.5. At
    // exactly 2 the difference is 0 and the request passes this gate; it is then refused because
    // net->ready is empty.
    EXPECT_EQ(reasons, (std::vector<std::string>{"LifeLimit in -2", "LifeLimit in -1.5", "No Ad Loaded"}));
    EXPECT_FALSE(ads().IsADShowing());

    // Without any configuration every request is refused first of all.
    ads().SetAdConfig(std::nullopt);
    // Play time is still 2 and still nothing is loaded, so getting this reason instead of "No Ad
    // Loaded" shows that the configuration is checked earlier.
    reasons.clear();
    ask();
    EXPECT_EQ(reasons, (std::vector<std::string>{"adConfig is null"}));
    // A missing failure callback is skipped.
    ads().showInterstitial("GAME", {}, {});
}

TEST_F(AdManagerTest, TheFirstReadyUnitInListOrderIsShownAfterTheLoadingOverlay) {
    StartManager(kKeys, R"({"adLoadingTime":0.5})");
    Kestro::app().Get<kb::ads::UserLifeCycleMgr>().gameplayTime = 10;
    // i3 is listed before i2 on purpose: the choice must follow intKeys, not the order in which
    // units became ready. i1 is not ready and is passed over.
    net->ready = {{AdFormat::Interstitial, "i3"}, {AdFormat::Interstitial, "i2"}};
    int shown = 0;
    ads().showInterstitial(
        "GAME", [&] { ++shown; }, [](const std::string& r) { FAIL() << r; });
    EXPECT_TRUE(ads().IsADShowing()) << "set while the overlay is up already";
    EXPECT_EQ(overlay, std::vector<bool>{true});
    EXPECT_FALSE(net->Called("int show i2"));
    // 0.4 s is short of the 0.5 s adLoadingTime and the next 0.2 s brings the total to 0.6 s, so
    // the show has to fall in the second step.
    Advance(0.4f);
    EXPECT_FALSE(net->Called("int show i2"));
    Advance(0.2f);
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
    EXPECT_TRUE(net->Called("int show i2"));
    EXPECT_FALSE(net->Called("int show i3"));

    net->calls.clear();
    // For an interstitial the success callback belongs to the close, so shown becomes 1 only here
    // and not when the ad appears.
    net->On(AdFormat::Interstitial).hidden("i2", AdInfo{0.01, "house", "GAME"});
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(ads().IsADShowing());
    EXPECT_TRUE(net->Called("int load i1")) << "every unit reloads after a close";
    EXPECT_EQ(Text(Last("AD_Request_Interstitial")->params, "source"), "GAME_closeReload");
    EXPECT_EQ(Text(Last("AD_Close_Interstitial")->params, "adUnitId"), "i2");
}

TEST_F(AdManagerTest, TheGapRuleRefusesASecondInterstitialUntilTheGapHasPassed) {
    StartManager(kKeys, R"({"IntAdShowTimedt":30,"adLoadingTime":0})");
    Kestro::app().Get<kb::ads::UserLifeCycleMgr>().gameplayTime = 100;
    net->ready = {{AdFormat::Interstitial, "i1"}};
    EXPECT_FALSE(ads().lastIntAdTime()) << "no close yet: the first show never fails the gap";
    ads().showInterstitial("GAME", {}, {});
    // With an adLoadingTime of 0 the show still waits for a frame; Advance(0) supplies one without
    // letting time pass.
    Advance(0);
    net->On(AdFormat::Interstitial).hidden("i1", {});
    std::vector<std::string> reasons;
    auto ask = [&] {
        ads().showInterstitial("GameRestart", {}, [&](const std::string& r) { reasons.push_back(r); });
    };
    // 29.9 s is just under the 30 s of IntAdShowTimedt and is refused. The further 100 ms makes
    // exactly 30 s, which passes, so the limit is inclusive.
    Kestro::Clock::AdvanceMillis(29'900);
    ask();
    EXPECT_EQ(reasons, std::vector<std::string>{"Int Ad ShowTime Limit"});
    Kestro::Clock::AdvanceMillis(100);
    ask();
    EXPECT_EQ(reasons.size(), 1u) << "30 s after the close the gap passes";
    // No frame has run since the request, so this is the flag set at acceptance, before the
    // network is asked to show anything.
    EXPECT_TRUE(ads().IsADShowing());
}

TEST_F(AdManagerTest, AnInterstitialDisplayFailureRunsNeitherCallbackReloadsAndFreesTheBackKey) {
    StartManager(kKeys, R"({"adLoadingTime":0})");
    Kestro::app().Get<kb::ads::UserLifeCycleMgr>().gameplayTime = 100;
    net->ready = {{AdFormat::Interstitial, "i1"}};
    int succeeded = 0, failed = 0;
    ads().showInterstitial(
        "GAME", [&] { ++succeeded; }, [&](const std::string&) { ++failed; });
    Advance(0);
    net->calls.clear();
    net->On(AdFormat::Interstitial).displayFailed("i1", {3, "no fill"}, {});
    EXPECT_FALSE(ads().IsADShowing());
    EXPECT_TRUE(net->Called("int load i2"));
    EXPECT_EQ(Text(Last("AD_Request_Interstitial")->params, "source"), "GAME_showFaildReload");
    EXPECT_EQ(Text(Last("AD_Show_Faild_Interstitial")->params, "error"), "code 3: no fill");
    // A late close of the failed ad runs nothing.
    net->On(AdFormat::Interstitial).hidden("i1", {});
    // The sum is 0 only if neither callback ran, on the failure or on the late close. A caller
    // that waits for one of them to continue gets no answer in this case.
    EXPECT_EQ(succeeded + failed, 0);
}

TEST_F(AdManagerTest, ARewardedVideoNotReadyFailsThenShowsTheTip) {
    StartManager();
    std::vector<std::string> order;
    // Replaces the handler from StartManager so that tips and callbacks land in one list and their
    // relative order can be checked.
    ads().onTip = [&](const std::string& key) { order.push_back("tip " + key); };
    ads().showVideo(
        "SHOP", [&] { order.push_back("success"); }, [&] { order.push_back("failed"); }, "no_video_hints");
    EXPECT_EQ(order, (std::vector<std::string>{"failed", "tip no_video_hints"}));
    // The source is recorded even though the request was refused.
    EXPECT_EQ(ads().videoSource(), "SHOP");
    EXPECT_FALSE(ads().IsADShowing());
}

TEST_F(AdManagerTest, RewardThenCloseRunsTheSuccessCallbackOnceAndReloads) {
    StartManager(kKeys, R"({"adLoadingTime":1})");
    net->ready = {{AdFormat::Reward, "rw"}};
    int success = 0, failed = 0;
    ads().showVideo(
        "SHOP", [&] { ++success; }, [&] { ++failed; }, "no_video_hints");
    EXPECT_TRUE(ads().IsADShowing());
    // The two halves add up to exactly the adLoadingTime of 1 s, so the show must come in the
    // frame that reaches the limit, not in one after it.
    Advance(0.5f);
    EXPECT_FALSE(net->Called("reward show rw"));
    Advance(0.5f);
    EXPECT_TRUE(net->Called("reward show rw"));
    auto& on = net->On(AdFormat::Reward);
    on.displayed("rw", {});
    on.rewardReceived("rw", "coins", 1, {});
    // The reward notification pays at once, while the ad is still open. The close that follows
    // must see that payment has been made.
    EXPECT_EQ(success, 1);
    net->ready.clear();
    on.hidden("rw", {});
    EXPECT_EQ(success, 1) << "the close after the reward must not pay again";
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(ads().IsADShowing());
    EXPECT_EQ(Text(Last("AD_Request_Reward")->params, "source"), "SHOP_closeReload");
    // The count comes from the single displayed notification above; asking the network to show
    // does not report it.
    EXPECT_EQ(Count("AD_Show_Reward"), 1);

    // Closed without a reward notification: the close pays.
    net->ready = {{AdFormat::Reward, "rw"}};
    ads().showVideo(
        "SHOP", [&] { ++success; }, {}, "no_video_hints");
    Advance(1);
    // No rewardReceived came for this second video, so the close is the only thing that can raise
    // success from 1 to 2.
    on.hidden("rw", {});
    EXPECT_EQ(success, 2);
}

TEST_F(AdManagerTest, ARewardedDisplayFailureFailsOnceShowsTheTipReloadsAndFreesTheBackKey) {
    StartManager(kKeys, R"({"adLoadingTime":0})");
    net->ready = {{AdFormat::Reward, "rw"}};
    int success = 0, failed = 0;
    ads().showVideo(
        "SHOP", [&] { ++success; }, [&] { ++failed; }, "no_video_hints");
    Advance(0);
    net->ready.clear();
    net->calls.clear();
    net->On(AdFormat::Reward).displayFailed("rw", {5, "broken"}, {});
    // Unlike an interstitial, a rewarded video reports a failed display to its caller, so the
    // caller can tell the player that nothing was earned.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(tips, std::vector<std::string>{"no_video_hints"});
    EXPECT_FALSE(ads().IsADShowing()) << "a failed display must not leave the back key dead";
    EXPECT_TRUE(net->Called("reward load rw"));
    EXPECT_EQ(Text(Last("AD_Request_Reward")->params, "source"), "ShowFaildReload");
    // The network may still send a close after the failure. A close without a reward normally
    // pays, so the callbacks must be used up by now.
    net->On(AdFormat::Reward).hidden("rw", {});
    EXPECT_EQ(success, 0);
    EXPECT_EQ(failed, 1);
}

TEST_F(AdManagerTest, RewardedLoadFailuresBackOffExponentiallyAndASuccessResetsTheCount) {
    StartManager();
    auto& on = net->On(AdFormat::Reward);
    const float delays[] = {2, 4, 8, 16, 32};
    // Each round is one more failure in a row and doubles the wait. The log is cleared first
    // because Called would otherwise find the reload of the round before.
    for (float d : delays) {
        net->calls.clear();
        on.loadFailed("rw", {1, "no fill"});
        // The two steps bracket the delay by 0.05 s on either side: for 2 s there is no reload at
        // 1.95 s and there is one by 2.05 s.
        Advance(d - 0.05f);
        EXPECT_FALSE(net->Called("reward load rw")) << "reloaded before " << d << " s";
        Advance(0.1f);
        EXPECT_TRUE(net->Called("reward load rw")) << "no reload after " << d << " s";
    }
    // The reloads themselves do not lower the count; five failures leave 5, and only a successful
    // load returns it to 0.
    EXPECT_EQ(ads().retryAttemptVideo(), 5);
    EXPECT_EQ(Text(Last("AD_Request_Reward")->params, "source"), "LoadFaildReload");
    on.loaded("rw", {});
    EXPECT_EQ(ads().retryAttemptVideo(), 0);
    EXPECT_FLOAT_EQ(kb::ads::AdManager::RetryDelay(1), 2);
    EXPECT_FLOAT_EQ(kb::ads::AdManager::RetryDelay(6), 64);
    // Doubling stops at 64 s: attempt 6 gives 2 to the power 6, and attempt 9 gives the same
    // instead of 512.
    EXPECT_FLOAT_EQ(kb::ads::AdManager::RetryDelay(9), 64);
}

TEST_F(AdManagerTest, BannerShowsOnceLoadedAndNotTwiceAndHidesOnlyWhenShowing) {
    StartManager();
    net->calls.clear();
    ads().showBannerAd("GAME");
    EXPECT_TRUE(net->calls.empty()) << "nothing loaded yet";
    net->On(AdFormat::Banner).loaded("bn", {0.002, "house", "banner"});
    ads().showBannerAd("GAME");
    ads().showBannerAd("GAME");
    ads().hideBannerAd();
    ads().hideBannerAd();
    // Two shows and two hides leave one call of each kind. The request made before loading is not
    // remembered either, or loaded would have added a show of its own.
    EXPECT_EQ(net->calls, (std::vector<std::string>{"banner showView bn", "banner hideView bn"}));
    EXPECT_EQ(Count("AD_Show_Banner"), 1);
    EXPECT_EQ(Count("AD_Close_Banner"), 1);
    EXPECT_FLOAT_EQ(ads().GetBannerHeight(), 150);
}

TEST_F(AdManagerTest, ShowingTheMrecAgainHidesTheFirstBeforeShowing) {
    StartManager();
    net->On(AdFormat::MREC).loaded("mr", {});
    // Cleared after the load so that the comparison below sees only the calls made by showing.
    net->calls.clear();
    ads().showNative("SETTING");
    ads().showNative("PuzzleHintAd");
    EXPECT_EQ(net->calls,
              (std::vector<std::string>{"mrec showView mr", "mrec hideView mr", "mrec showView mr"}));
    EXPECT_EQ(Count("AD_Close_MREC"), 1);
    // The close is reported under the source that opened the MREC, so it has to be sent before
    // "PuzzleHintAd" takes its place.
    EXPECT_EQ(Text(Last("AD_Close_MREC")->params, "source"), "SETTING");
    EXPECT_TRUE(ads().isNativeShowing());
    ads().cleanNative();
    EXPECT_TRUE(net->Called("mrec destroy mr"));
    EXPECT_FALSE(ads().isNativeShowing());
    net->On(AdFormat::MREC).loadFailed("mr", {2, "timeout"});
    EXPECT_FALSE(ads().readyNative());
    EXPECT_EQ(Text(Last("AD_Response_Faild_MREC")->params, "error"), "code 2: timeout");
}

TEST_F(AdManagerTest, AReportWithInformationAndErrorCarriesNineParametersInOrder) {
    // The argument is the key configuration, so this manager has no units and the report is called
    // directly. Clearing events afterwards drops the start-up reports and makes index 0 the first
    // one below.
    StartManager("{}");
    events.clear();
    AdInfo info{0.0125, "house", "SHOP"};
    std::string error = "code 7: gone";
    ads().SendDataReport("SHOP", "AD_Show_Faild", "Reward", "rw", &info, &error);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "AD_Show_Faild_Reward");
    std::vector<std::string> keys, values;
    for (const auto& [k, v] : events[0].params) {
        keys.push_back(k);
        values.push_back(kb::ToText(v));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"countryCode", "adUnitId", "adFormat", "revenue", "vl_revenue",
                                              "networkName", "placement", "error", "source"}));
    EXPECT_EQ(values[0], "DE");
    EXPECT_EQ(values[3], "0.0125");
    // vl_revenue must stay a number; comparing text alone, as for revenue above, would not notice
    // a change of type.
    EXPECT_TRUE(std::holds_alternative<double>(*events[0].params.Find("vl_revenue")));
    EXPECT_EQ(values[8], "SHOP");

    ads().SendDataReport("AdInit", "AD_Request", "MREC", "mr", nullptr, nullptr);
    EXPECT_EQ(events[1].name, "AD_Request_MREC");
    // Without information and error, revenue, vl_revenue, networkName, placement and error drop
    // out: 9 - 5 = 4.
    EXPECT_EQ(events[1].params.size(), 4u);
}

} // namespace
