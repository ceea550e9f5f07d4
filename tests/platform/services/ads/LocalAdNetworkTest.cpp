// The local ad network: its settings and their overrides, loads answered after the latency with fill
// and failure rates, and the full-screen test ad with its label, countdown, reward and close, during
// which the game's time stands still; banner and MREC drawn at the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "TempDir.h"
#include "UiDrive.h"
#include "defs/App.h"
#include "defs/ScreenSize.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "util/Timer.h"

namespace {

using kb::platform::AdFormat;
using kb::services::LocalAdNetwork;
using kb::services::LocalAdSettings;

// Settings come in layers: built-in defaults, then the "localAdNetwork" object of the key config,
// then the data file, which holds its members at the top level. A later layer replaces only the
// members it names.
TEST(LocalAdSettings, DefaultsBehaveLikeATestModeAndKeyConfigThenTheDataFileOverride) {
    LocalAdSettings d;
    EXPECT_FLOAT_EQ(d.latency, 1.0f);
    EXPECT_FLOAT_EQ(d.fillRate, 1.0f);
    EXPECT_FLOAT_EQ(d.loadFailRate, 0);
    EXPECT_FLOAT_EQ(d.showFailRate, 0);

    kbtest::TempDir data;
    auto s =
        LocalAdSettings::Load(R"({"maxSdkKey":"k","localAdNetwork":{"latency":0.25,"fillRate":0.5}})", "");
    EXPECT_FLOAT_EQ(s.latency, 0.25f);
    EXPECT_FLOAT_EQ(s.fillRate, 0.5f);
    std::ofstream(data.path() / LocalAdSettings::kFileName) << R"({"latency":0,"rewardedSeconds":2})";
    // The config says latency 3 and the file says 0, so 0 wins. The file does not name fillRate,
    // so the config's 0.5 stays.
    s = LocalAdSettings::Load(R"({"localAdNetwork":{"latency":3,"fillRate":0.5}})", data.str());
    EXPECT_FLOAT_EQ(s.latency, 0);
    EXPECT_FLOAT_EQ(s.fillRate, 0.5f);
    EXPECT_FLOAT_EQ(s.rewardedSeconds, 2);

    // Out-of-range or mistyped members keep what was there; a broken file changes nothing.
    const char* bad[] = {R"({"fillRate":1.5})", R"({"latency":-1})", R"({"showFailRate":"often"})"};
    for (const char* text : bad) {
        LocalAdSettings t;
        // Apply answers whether the text could be read as settings, not whether its members were
        // taken: it returns true for all three. 1.5 is above the range of a rate, -1 is a negative
        // time, and "often" is no number.
        EXPECT_TRUE(t.Apply(text));
        EXPECT_FLOAT_EQ(t.fillRate, 1.0f) << text;
        EXPECT_FLOAT_EQ(t.latency, 1.0f) << text;
        EXPECT_FLOAT_EQ(t.showFailRate, 0) << text;
    }
    // Opening the stream again truncates the file, so the earlier override is gone and latency
    // falls back to the default of 1.
    std::ofstream(data.path() / LocalAdSettings::kFileName) << "{not json";
    EXPECT_FLOAT_EQ(LocalAdSettings::Load("{}", data.str()).latency, 1.0f);
}

// Fixture that runs a LocalAdNetwork against a real UI root. Tests build the network with Make,
// move time with Pass, look at what is drawn through View and AllText, and read the callbacks from
// got in the order they came.
class LocalAdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::TimerManager::Reset();
        kb::engine::Time::Reset();
        kb::ui::UITime::Reset();
        root = std::make_unique<kb::ui::GRoot>();
        ASSERT_NE(kb::ui::UIPackage::AddPackage(std::string(std::getenv("KB_BUILD_DIR")) + "/ui/Common"),
                  nullptr);
    }
    void TearDown() override {
        // The network goes first, while the root it draws on still exists, and the root goes
        // before the packages its objects were built from. The time scale is set back because a
        // test that stops during a full-screen ad would leave it at 0 for the tests after it.
        net.reset();
        root.reset();
        kb::ui::UIPackage::RemoveAllPackages();
        kb::ui::UITime::Reset();
        kb::ui::FontManager::Get().ClearCaches();
        Kestro::TimerManager::Reset();
        kb::engine::Time::SetTimeScale(1);
    }

    void Make(LocalAdSettings s) {
        // A fixed seed makes the random draws for fill and failure the same on every run.
        s.seed = 11;
        net = std::make_unique<LocalAdNetwork>(s);
        for (AdFormat f : {AdFormat::Reward, AdFormat::Interstitial, AdFormat::Banner, AdFormat::MREC}) {
            kb::platform::AdFormatListener l;
            // Banner and MREC share the name "view", so their entries in got differ only by the
            // unit id.
            std::string n = f == AdFormat::Reward ? "reward" : f == AdFormat::Interstitial ? "int" : "view";
            l.loaded = [this, n](const std::string& u, const kb::platform::AdInfo&) {
                got.push_back(n + " loaded " + u);
            };
            l.loadFailed = [this, n](const std::string& u, const kb::platform::AdError&) {
                got.push_back(n + " failed " + u);
            };
            l.displayed = [this, n](const std::string& u, const kb::platform::AdInfo&) {
                got.push_back(n + " displayed " + u);
            };
            l.displayFailed = [this, n](const std::string& u, const kb::platform::AdError&,
                                        const kb::platform::AdInfo&) {
                got.push_back(n + " displayFailed " + u);
            };
            l.hidden = [this, n](const std::string& u, const kb::platform::AdInfo&) {
                got.push_back(n + " hidden " + u);
            };
            l.rewardReceived = [this](const std::string& u, const std::string&, int,
                                      const kb::platform::AdInfo&) { got.push_back("reward granted " + u); };
            // The callbacks are noted as "name event unit", for example "reward loaded rw", which
            // lets a test compare plain strings. They capture the fixture, so the network must not
            // outlive it.
            net->SetListener(f, l);
        }
    }
    // Real seconds pass (game time follows the time scale), and the UI with them.
    void Pass(float seconds) {
        // Time moves in frames of a sixtieth of a second, so Pass(0.4f) is about 24 ticks. The
        // last step may overshoot the asked time by up to one frame, which is why the tests keep a
        // margin around their deadlines.
        const float step = 1.0f / 60;
        for (float t = 0; t < seconds; t += step) {
            kb::engine::Time::Advance(step);
            // The clock advances first, so deltaTime is that of this frame. Timers get the scaled
            // time and the real step side by side: with the time scale at 0 the first is 0 while
            // the second still runs, and an ad's countdown can go on.
            Kestro::TimerManager::Tick(kb::engine::Time::deltaTime(), step);
            root->Tick(step);
        }
    }
    // A full-screen ad on the top layer, or a banner or MREC in its ad view layer.
    kb::ui::GComponent* View(const std::string& name) {
        kb::ui::GComponent* top = root->topLayer();
        // Full-screen ads are direct children of the top layer and are looked for first. Null
        // means that nothing of that name is drawn, which several tests check for.
        if (auto* v = dynamic_cast<kb::ui::GComponent*>(top->GetChild(name)))
            return v;
        auto* layer = dynamic_cast<kb::ui::GComponent*>(top->GetChild(kb::platform::kAdViewLayer));
        return layer ? dynamic_cast<kb::ui::GComponent*>(layer->GetChild(name)) : nullptr;
    }
    // Joins the texts below c in child order, each closed by a bar, so a search for "Reward in 2|"
    // cannot match "Reward in 20|". A null component gives an empty string.
    static std::string AllText(kb::ui::GComponent* c) {
        std::string out;
        for (int i = 0; c && i < c->numChildren(); ++i) {
            kb::ui::GObject* o = c->GetChildAt(i);
            if (auto* t = dynamic_cast<kb::ui::GTextField*>(o))
                out += t->text() + "|";
            else if (auto* sub = dynamic_cast<kb::ui::GComponent*>(o))
                out += AllText(sub);
        }
        return out;
    }

    std::unique_ptr<kb::ui::GRoot> root;
    std::unique_ptr<LocalAdNetwork> net;
    std::vector<std::string> got;
};

TEST_F(LocalAdNetworkTest, LoadsAnswerAfterTheLatencyWithTheFillAndFailureRates) {
    // With rates of 0 and 1 the outcome does not hang on the random draw. The third case shows
    // that the failure rate wins even when the fill rate is 1.
    const struct {
        float fill, fail;
        const char* answer;
    } cases[] = {{1, 0, "reward loaded rw"}, {0, 0, "reward failed rw"}, {1, 1, "reward failed rw"}};
    for (const auto& c : cases) {
        LocalAdSettings s;
        s.latency = 0.5f;
        s.fillRate = c.fill;
        s.loadFailRate = c.fail;
        Make(s);
        got.clear();
        net->Load(AdFormat::Reward, "rw");
        net->Load(AdFormat::Reward, "rw"); // one request in flight per unit
        // The latency is 0.5 s: nothing may have come after 0.4 s, and exactly one answer after
        // 0.6 s, although Load was called twice.
        Pass(0.4f);
        EXPECT_TRUE(got.empty()) << c.answer;
        Pass(0.2f);
        EXPECT_EQ(got, std::vector<std::string>{c.answer});
        EXPECT_EQ(net->IsReady(AdFormat::Reward, "rw"), c.fill == 1 && c.fail == 0);
    }
}

TEST_F(LocalAdNetworkTest, ARewardedTestAdCountsDownGrantsItsRewardThenClosesAndGameTimeStandsStill) {
    LocalAdSettings s;
    s.latency = 0;
    s.rewardedSeconds = 2;
    Make(s);
    net->Load(AdFormat::Reward, "rw");
    Pass(0.05f);
    // The ad appears within this call, without a tick: the view, the stopped game time and the
    // displayed callback are checked straight after it.
    net->Show(AdFormat::Reward, "rw");
    EXPECT_FALSE(net->IsReady(AdFormat::Reward, "rw")) << "a shown ad is used up";
    kb::ui::GComponent* ad = View("localAdReward");
    ASSERT_NE(ad, nullptr);
    std::string text = AllText(ad);
    EXPECT_NE(text.find("Test ad|"), std::string::npos) << text;
    EXPECT_NE(text.find("Reward in 2|"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(kb::engine::Time::timeScale(), 0);
    EXPECT_EQ(got.back(), "reward displayed rw");
    kb::ui::GObject* close = ad->GetChild("closeAd");
    ASSERT_NE(close, nullptr);
    // The close button is part of the ad from the start but hidden, so its pointer can be kept and
    // checked again after the countdown.
    EXPECT_FALSE(close->visible());
    net->CloseFullScreen(); // not before the countdown ends
    EXPECT_TRUE(net->IsFullScreenShowing());
    // The label rounds the remaining time up: after 1.05 s of 2 s, 0.95 s are left and it reads 1.
    // The second pass brings the total to 2.05 s, beyond the end, so the reward is granted and the
    // button shows.
    Pass(1.05f);
    EXPECT_NE(AllText(ad).find("Reward in 1|"), std::string::npos);
    Pass(1.0f);
    EXPECT_EQ(got.back(), "reward granted rw");
    EXPECT_TRUE(close->visible());
    kbtest::TapCentre(root.get(), close);
    Pass(0.05f);
    // The reward came before the tap and hidden comes after it, so closing is the last thing
    // reported. The view is then gone and game time runs at its normal speed.
    EXPECT_EQ(got.back(), "reward hidden rw");
    EXPECT_EQ(View("localAdReward"), nullptr);
    EXPECT_FLOAT_EQ(kb::engine::Time::timeScale(), 1);
}

TEST_F(LocalAdNetworkTest, AShowWithNothingLoadedOrAFailedDisplayReportsTheFailure) {
    LocalAdSettings s;
    s.latency = 0;
    // With this rate a loaded ad fails to display too, so the two shows below fail for different
    // reasons but end in the same callback.
    s.showFailRate = 1;
    Make(s);
    net->Show(AdFormat::Interstitial, "i1");
    Pass(0.05f);
    EXPECT_EQ(got.back(), "int displayFailed i1");
    // The load adds its own entry to got, so the second displayFailed check cannot be met by the
    // entry of the first show.
    net->Load(AdFormat::Interstitial, "i1");
    Pass(0.05f);
    net->Show(AdFormat::Interstitial, "i1");
    Pass(0.05f);
    EXPECT_EQ(got.back(), "int displayFailed i1");
    EXPECT_FALSE(net->IsFullScreenShowing());
    // A failed display must not leave the game frozen.
    EXPECT_FLOAT_EQ(kb::engine::Time::timeScale(), 1);
}

TEST_F(LocalAdNetworkTest, BannerAndMrecAreDrawnAtTheBottomOnlyOnceLoaded) {
    LocalAdSettings s;
    s.latency = 0;
    Make(s);
    net->ShowView(AdFormat::Banner, "bn");
    EXPECT_EQ(View("localAdBanner"), nullptr) << "nothing loaded yet";
    // CreateView also starts the load: no Load is called here, yet both views can be shown after a
    // short pass.
    net->CreateView(AdFormat::Banner, "bn", kb::platform::AdPosition::BottomCenter);
    net->CreateView(AdFormat::MREC, "mr", kb::platform::AdPosition::BottomCenter);
    Pass(0.05f);
    net->ShowView(AdFormat::Banner, "bn");
    net->ShowView(AdFormat::MREC, "mr");
    kb::ui::GComponent* banner = View("localAdBanner");
    kb::ui::GComponent* mrec = View("localAdMREC");
    ASSERT_TRUE(banner && mrec);
    EXPECT_FLOAT_EQ(banner->y() + banner->height(), 1920);
    EXPECT_FLOAT_EQ(banner->height(), net->AdaptiveBannerHeight(1080));
    // Both views were asked for at the bottom centre; the MREC gives way and stands on top of the
    // banner.
    EXPECT_LE(mrec->y() + mrec->height(), banner->y());
    EXPECT_NE(AllText(banner).find("Test ad|"), std::string::npos);
    net->HideView(AdFormat::Banner, "bn");
    // Hiding keeps the view in the tree with its flag off, while destroying takes it out of the
    // tree and drops the loaded ad, so the unit is no longer ready.
    EXPECT_FALSE(banner->visible());
    net->DestroyView(AdFormat::MREC, "mr");
    EXPECT_EQ(View("localAdMREC"), nullptr);
    EXPECT_FALSE(net->IsReady(AdFormat::MREC, "mr"));
}

// The screen changes size (stretched to 9:20, turned to landscape): banner and MREC are made again at
// the bottom of what is visible, a hidden one stays hidden, and a network gone no longer listens.
TEST_F(LocalAdNetworkTest, BannerAndMrecFollowTheScreenThroughResizes) {
    kb::ScreenSize screen{1080, 1920};
    // The app asks this function for its screen size. It captures a local by reference, so it has
    // to be cleared before the test returns.
    Kestro::app().screenSize = [&] { return screen; };
    LocalAdSettings s;
    s.latency = 0;
    Make(s);
    net->CreateView(AdFormat::Banner, "bn", kb::platform::AdPosition::BottomCenter);
    net->CreateView(AdFormat::MREC, "mr", kb::platform::AdPosition::BottomCenter);
    Pass(0.05f);
    net->ShowView(AdFormat::Banner, "bn");
    net->ShowView(AdFormat::MREC, "mr");
    net->HideView(AdFormat::MREC, "mr");
    for (kb::ScreenSize visible :
         {kb::ScreenSize{1080, 2400}, kb::ScreenSize{3413.33f, 1920}, kb::ScreenSize{1080, 1920}}) {
        // The reported size changes before the root is resized, because the resize is what makes
        // the views lay themselves out again, and by then the new size must be there to read.
        screen = visible;
        root->SetDesignSize(visible.width, visible.height);
        // The views are looked up again after every resize, since pointers from before it may
        // belong to views that have been replaced.
        kb::ui::GComponent* banner = View("localAdBanner");
        kb::ui::GComponent* mrec = View("localAdMREC");
        ASSERT_TRUE(banner && mrec);
        EXPECT_FLOAT_EQ(banner->y() + banner->height(), visible.height);
        EXPECT_FLOAT_EQ(banner->width(), visible.width);
        EXPECT_TRUE(banner->visible());
        EXPECT_FALSE(mrec->visible()) << "a hidden MREC came back with the resize";
        // The MREC is checked by its centre: on the 3413.33 wide screen that is 1706.67. It is
        // placed correctly even while hidden.
        EXPECT_FLOAT_EQ(mrec->x() + mrec->width() / 2, visible.width / 2);
        EXPECT_LE(mrec->y() + mrec->height(), banner->y());
    }
    net.reset();
    root->SetDesignSize(1080, 2400); // no listener of the gone network is called
    Kestro::app().screenSize = {};
}

// An interstitial on show while the screen is stretched, turned, then stretched again after its
// countdown: each time it covers the new visible area, keeps its place above what was on the top layer,
// its close button hidden during the countdown and shown after it, inside the screen; the closed ad
// leaves nothing behind and the reward of a rewarded ad is never paid twice.
TEST_F(LocalAdNetworkTest, AFullScreenAdIsMadeAgainForEveryNewScreenSize) {
    kb::ScreenSize screen{1080, 1920};
    Kestro::app().screenSize = [&] { return screen; };
    LocalAdSettings s;
    s.latency = 0;
    s.interstitialSeconds = 1;
    s.rewardedSeconds = 1;
    Make(s);
    net->CreateView(AdFormat::Banner, "bn", kb::platform::AdPosition::BottomCenter);
    net->Load(AdFormat::Interstitial, "i1");
    net->Load(AdFormat::Reward, "rw");
    Pass(0.05f);
    net->ShowView(AdFormat::Banner, "bn");
    auto* hand = new kb::ui::GComponent(); // something put on the top layer before the ad, as a hand
    root->topLayer()->AddChild(hand);
    net->Show(AdFormat::Interstitial, "i1");
    // Taken before the first resize, as the text that the ads made later are compared with.
    const std::string headline = AllText(View("localAdInterstitial"));
    // The first size comes while the countdown runs, the second after 1.05 s, past the one second
    // of the interstitial, and the third right after that, so both states of the close button go
    // through a resize.
    const struct {
        kb::ScreenSize visible;
        float pass;
        bool closeShown;
    } steps[] = {{{1080, 2400}, 0, false}, {{3413.33f, 1920}, 1.05f, true}, {{1080, 2400}, 0, true}};
    for (const auto& step : steps) {
        Pass(step.pass);
        screen = step.visible;
        root->SetDesignSize(step.visible.width, step.visible.height);
        kb::ui::GComponent* ad = View("localAdInterstitial");
        ASSERT_NE(ad, nullptr);
        // The last child is drawn on top, so the new ad has to be the last one again, above the
        // object added before it.
        EXPECT_EQ(root->topLayer()->GetChildIndex(ad), root->topLayer()->numChildren() - 1);
        EXPECT_FLOAT_EQ(ad->width(), step.visible.width);
        EXPECT_FLOAT_EQ(ad->height(), step.visible.height);
        const std::string text = AllText(ad);
        // Only the part up to this marker is compared, since the countdown label is gone in the
        // later steps and the full texts would differ.
        const size_t creative = headline.find("house ad|");
        ASSERT_NE(creative, std::string::npos) << headline;
        EXPECT_EQ(text.substr(0, creative), headline.substr(0, creative)) << "the same creative";
        // The countdown label and the close button exclude each other: the label is there exactly
        // as long as the button is not.
        EXPECT_EQ(text.find("Close in 1|") != std::string::npos, !step.closeShown) << text;
        kb::ui::GObject* close = ad->GetChild("closeAd");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->visible(), step.closeShown);
        EXPECT_LE(close->x() + close->width(), step.visible.width);
        EXPECT_GE(close->y(), 0);
    }
    // The tap goes to the button of the ad made last, which shows that the new button is wired up
    // and not just drawn.
    kbtest::TapCentre(root.get(), View("localAdInterstitial")->GetChild("closeAd"));
    Pass(0.05f);
    EXPECT_EQ(got.back(), "int hidden i1");
    EXPECT_EQ(View("localAdInterstitial"), nullptr);
    EXPECT_FLOAT_EQ(kb::engine::Time::timeScale(), 1);

    // This ad was loaded before the interstitial was shown and has stayed ready through its show
    // and the resizes.
    net->Show(AdFormat::Reward, "rw");
    Pass(1.05f);
    // The reward falls due after 1 s, so it has been paid by now. Making the ad again twice more
    // must carry that over and not start a new countdown.
    root->SetDesignSize(1080, 1920);
    root->SetDesignSize(1080, 2400);
    EXPECT_EQ(std::count(got.begin(), got.end(), "reward granted rw"), 1);
    net.reset();
    Kestro::app().screenSize = {};
}

TEST_F(LocalAdNetworkTest, TheBackKeyClosesATestAdOnlyOnceItsCloseButtonShows) {
    LocalAdSettings s;
    s.latency = 0;
    s.interstitialSeconds = 1;
    Make(s);
    net->Load(AdFormat::Interstitial, "i1");
    Pass(0.05f);
    net->Show(AdFormat::Interstitial, "i1");
    // One full press of the back key: down in one frame, up in the next, with a tick after each so
    // the ad can see it. Without the release, the second call would not be a fresh press.
    auto back = [this] {
        kb::engine::Input::BeginFrame();
        kb::engine::Input::OnKey(kb::engine::kKeyBack, true);
        Pass(1.0f / 60);
        kb::engine::Input::BeginFrame();
        kb::engine::Input::OnKey(kb::engine::kKeyBack, false);
        Pass(1.0f / 60);
    };
    back();
    EXPECT_TRUE(net->IsFullScreenShowing()) << "the back key closed the ad during its countdown";
    // The countdown takes 1 s, so after 1.1 s the close button shows and the same key press now
    // closes the ad.
    Pass(1.1f);
    back();
    EXPECT_FALSE(net->IsFullScreenShowing());
    EXPECT_EQ(got.back(), "int hidden i1");
    // Key state is global and the fixture does not reset it, so the test clears it itself.
    kb::engine::Input::Reset();
}

} // namespace
