// The rating prompt: level-ups counted in the engine's preferences, the unlock threshold, once per install,
// the call before Init, and the store backend's 2-second time-out, on engine frames.
#include <gtest/gtest.h>

#include <memory>

#include "TempDir.h"
#include "defs/App.h"
#include "defs/platform/StoreReview.h"
#include "managers/rating/RateMgr.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"
#include "util/LogCapture.h"
#include "util/Timer.h"

namespace {

using kb::RateConfig;
using kb::RateMgr;
using kb::ReadRateConfig;
using kb::engine::PlayerPrefs;
using kb::platform::ReviewErrorCode;

// A store whose two steps answer when the test says so.
class ScriptedStore : public kb::platform::IStoreReview {
public:
    void RequestReviewInfo(Done done) override {
        ++infoRequests;
        info = std::move(done);
        // The callback is stored before this check because AnswerInfo takes it from there. With
        // answerAtOnce set, the caller gets its answer before its own request has returned.
        if (answerAtOnce)
            AnswerInfo(ReviewErrorCode::NoError);
    }
    void LaunchReviewFlow(Done done) override {
        ++flows;
        flow = std::move(done);
        if (answerAtOnce)
            AnswerFlow(ReviewErrorCode::NoError);
    }
    void AnswerInfo(ReviewErrorCode c) {
        // The callback moves to a local before it runs, so a request made from inside it can store
        // a new one without destroying the one running. With nothing pending the call does
        // nothing.
        if (Done d = std::move(info))
            d(c);
    }
    void AnswerFlow(ReviewErrorCode c) {
        if (Done d = std::move(flow))
            d(c);
    }
    bool answerAtOnce = false;
    int infoRequests = 0, flows = 0;
    Done info, flow;
};

// Gives each test an empty engine world, a clock at zero, its own preferences file and a scripted
// store. Time moves only through Frame, so time-outs are exact and need no real waiting.
class RateMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        kb::engine::World::Reset();
        kb::engine::RoutineRunner::Clear();
        kb::engine::Time::Reset();
        Kestro::TimerManager::Reset();
        PlayerPrefs::SetFilePath((dir.path() / PlayerPrefs::kFileName).string());
        store = std::make_shared<ScriptedStore>();
        Kestro::app().storeReview.Set(store);
    }
    // Routines and timers left by a test may hold callbacks into this fixture, so they are cleared
    // before it goes away.
    void TearDown() override {
        Kestro::app().storeReview.Set(nullptr);
        kb::engine::World::Reset();
        kb::engine::RoutineRunner::Clear();
        Kestro::TimerManager::Reset();
    }
    // One engine frame: components, routines, timers, as the frame loop orders them.
    static void Frame(float dt = 0.1f) {
        kb::engine::Time::Advance(dt);
        kb::engine::World::UpdateComponents();
        kb::engine::RoutineRunner::Tick();
        kb::engine::World::Sweep();
        Kestro::TimerManager::Tick(kb::engine::Time::deltaTime(), kb::engine::Time::unscaledDeltaTime());
    }
    // The tests count on Create returning the same manager for as long as the world is not reset:
    // the configuration and backend set through one call are seen by the next.
    RateMgr& Mgr() { return *RateMgr::Create(); }
    void InitWith(int startLevelCnt) {
        RateConfig c;
        c.RateStartLevelCnt = startLevelCnt;
        Mgr().Init(c, [this](bool show) { overlay.push_back(show); });
    }
    // What the profile's level-up hook does.
    bool LevelUp() {
        // Counting comes before asking, so the level-up that reaches the threshold is itself the
        // one that shows the prompt.
        Mgr().OnPassLevel();
        return Mgr().ShowRate(nullptr);
    }

    kbtest::TempDir dir;
    std::shared_ptr<ScriptedStore> store;
    std::vector<bool> overlay;
};

TEST_F(RateMgrTest, TheBuiltInConfigurationNeverUnlocksThePrompt) {
    // An absent key, an unrelated key, unreadable text and a number given as a string all leave
    // the threshold at the largest int, which the 200 level-ups below cannot reach.
    for (const char* json :
         {"{}", "{\"RateNextWeekLevelCnt\":3}", "not json", "{\"RateStartLevelCnt\":\"3\"}"}) {
        kbtest::LogCapture quiet;
        EXPECT_EQ(ReadRateConfig(json).RateStartLevelCnt, 2147483647) << json;
    }
    EXPECT_EQ(ReadRateConfig("{\"RateStartLevelCnt\":3,\"RateNextWeekLevelCnt\":2}").RateStartLevelCnt, 3);
    Mgr().Init(ReadRateConfig("{}"), {});
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(LevelUp());
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_LEVEL_PASS), 200);
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_UNLOCK), 0);
    EXPECT_EQ(store->infoRequests, 0);
}

TEST_F(RateMgrTest, ThresholdThreeShowsOnTheThirdLevelUpOnlyAndIsKeptOnDisk) {
    store->answerAtOnce = true;
    InitWith(3);
    int finished = 0;
    // With a threshold of 3 the third count sets both flags and shows the prompt. On the fourth
    // and fifth the unlock flag is still 1, but the rated flag keeps the prompt away.
    const struct {
        bool shows;
        int unlock, rated;
    } steps[] = {{false, 0, 0}, {false, 0, 0}, {true, 1, 1}, {false, 1, 1}, {false, 1, 1}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        Mgr().OnPassLevel();
        EXPECT_EQ(Mgr().ShowRate([&] { ++finished; }), steps[i].shows) << "level-up " << i + 1;
        EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_UNLOCK), steps[i].unlock) << "level-up " << i + 1;
        EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_HAS_RATED), steps[i].rated) << "level-up " << i + 1;
        // The review goes on over engine frames, so it gets three of them to finish and close the
        // overlay before the next level-up.
        for (int f = 0; f < 3; ++f)
            Frame();
    }
    EXPECT_EQ(store->infoRequests, 1);
    EXPECT_EQ(store->flows, 1);
    EXPECT_EQ(finished, 5) << "every level-up's onFinish runs, shown or not";
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
    // Written through: a new run reading the file sees the same state.
    PlayerPrefs::SetFilePath((dir.path() / PlayerPrefs::kFileName).string());
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_LEVEL_PASS), 5);
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_HAS_RATED), 1);
}

// From a fuzzed preference file: a level-up counter stored at the top of its range stays there.
TEST_F(RateMgrTest, ACounterStoredAtItsTopDoesNotOverflow) {
    InitWith(3);
    PlayerPrefs::SetInt(RateMgr::KEY_RATE_LEVEL_PASS, 2147483647);
    // One more would overflow a signed int. The count stays at its top, which still passes the
    // threshold of 3, so the prompt unlocks.
    Mgr().OnPassLevel();
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_LEVEL_PASS), 2147483647);
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_UNLOCK), 1);
}

TEST_F(RateMgrTest, ALevelUpBeforeInitCountsLogsAndShowsNothing) {
    kbtest::LogCapture log;
    int finished = 0;
    Mgr().OnPassLevel();
    EXPECT_FALSE(Mgr().ShowRate([&] { ++finished; }));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log.Contains("Rate Mgr is not Init!!!!!!!!"));
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_LEVEL_PASS), 1);
    // The counted level-up brings the prompt closer: with a threshold of 2, the next one shows it.
    store->answerAtOnce = true;
    InitWith(2);
    InitWith(99); // later calls change nothing
    EXPECT_EQ(Mgr().Config.RateStartLevelCnt, 2);
    // The count stood at 1 from before Init, so this level-up makes it 2 and meets the first
    // threshold. Had the second Init replaced it with 99, nothing would show.
    EXPECT_TRUE(LevelUp());
}

TEST_F(RateMgrTest, AStoreSlowerThanTwoSecondsClosesTheOverlayAndFinishesOnceAtTwoSeconds) {
    kbtest::LogCapture log;
    InitWith(1);
    int finished = 0;
    double finishedAt = -1;
    Mgr().OnPassLevel();
    ASSERT_TRUE(Mgr().ShowRate([&] {
        ++finished;
        finishedAt = Kestro::TimerManager::GameTime();
    }));
    EXPECT_EQ(overlay, std::vector<bool>{true});
    // The store never answers here. Nineteen frames of 0.1 s make 1.9 s, just short of the limit,
    // and the next frame reaches 2.0 s.
    for (int i = 0; i < 19; ++i)
        Frame(0.1f);
    EXPECT_EQ(finished, 0) << "finished before the time-out";
    Frame(0.1f);
    EXPECT_EQ(finished, 1);
    // The tolerance covers rounding, since 0.1f has no exact binary form and twenty of them are
    // added up.
    EXPECT_NEAR(finishedAt, 2.0, 1e-3);
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.Contains("Rate Show Review Timout"));
    auto* rater = dynamic_cast<kb::StoreRater*>(Mgr().backend());
    ASSERT_NE(rater, nullptr);
    EXPECT_TRUE(rater->isTimeout());
    // The store answers late: nothing more happens.
    store->AnswerInfo(ReviewErrorCode::NoError);
    // Three more seconds are enough for a second time-out to show itself if one were still
    // running.
    for (int i = 0; i < 30; ++i)
        Frame(0.1f);
    EXPECT_EQ(store->flows, 0) << "the abandoned review went on";
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(overlay.size(), 2u);
}

TEST_F(RateMgrTest, AStoreErrorIsLoggedByNameAndTheReviewFinishesWithoutAFlow) {
    kbtest::LogCapture log;
    InitWith(1);
    int finished = 0;
    Mgr().OnPassLevel();
    ASSERT_TRUE(Mgr().ShowRate([&] { ++finished; }));
    // Only the first step is answered, and with an error, so the launch step must not be reached.
    store->AnswerInfo(ReviewErrorCode::InternalError);
    Frame();
    Frame();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(store->flows, 0);
    EXPECT_TRUE(log.Contains("INTERNAL_ERROR"));
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
    // The time-out was cancelled with the finish.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(log.Contains("Timout"));
}

TEST_F(RateMgrTest, WithoutAStoreTheDefaultBackendFinishesAtOnce) {
    // The store is removed before Init, and the manager then works with the default backend, which
    // finishes inside ShowRate without any frame.
    Kestro::app().storeReview.Set(nullptr);
    InitWith(1);
    EXPECT_NE(dynamic_cast<kb::DefaultRater*>(Mgr().backend()), nullptr);
    int finished = 0;
    Mgr().OnPassLevel();
    EXPECT_TRUE(Mgr().ShowRate([&] { ++finished; }));
    EXPECT_EQ(finished, 1);
    // The prompt counts as used up even though there was no store to ask.
    EXPECT_EQ(PlayerPrefs::GetInt(RateMgr::KEY_RATE_HAS_RATED), 1);
}

TEST_F(RateMgrTest, TheInstalledPromptReadsRateConfigAndCountsThenAsksAtEachLevelUp) {
    kbtest::LogCapture log;
    store->answerAtOnce = true;
    kb::RatePrompt prompt;
    prompt.OnLevelUp(2); // before the configuration is installed: counted, nothing shown
    EXPECT_TRUE(log.Contains("Rate Mgr is not Init!!!!!!!!"));
    {
        prompt.Init("{\"RateStartLevelCnt\":3,\"RateNextWeekLevelCnt\":1}",
                    [this](bool s) { overlay.push_back(s); });
    }
    EXPECT_EQ(Mgr().Config.RateStartLevelCnt, 3);
    // The threshold is compared with the number of level-up calls, not with the level passed in.
    // The call before Init made the count 1 and this one makes it 2, so level 3 shows nothing; the
    // call with level 4 makes it 3.
    prompt.OnLevelUp(3);
    EXPECT_EQ(store->infoRequests, 0);
    prompt.OnLevelUp(4);
    EXPECT_EQ(store->infoRequests, 1) << "the third counted level-up shows the prompt";
    Frame();
    Frame();
    EXPECT_EQ(overlay, (std::vector<bool>{true, false}));
    prompt.OnLevelUp(5);
    EXPECT_EQ(store->infoRequests, 1);
}

} // namespace
