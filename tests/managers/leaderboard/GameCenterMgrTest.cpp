// The leaderboard manager over a games platform whose answers the test releases: one sign-in for a new
// best, a second best dropped during a pending sign-in, a failed sign-in retried, the button's submit
// and open at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/App.h"
#include "defs/platform/ProductConfig.h"
#include "managers/leaderboard/GameCenterMgr.h"

namespace {

using kb::GameCenterMgr;

// Stores each completion callback instead of calling it, so a test can look at the manager while
// an answer is still pending and then choose the moment and the result.
class HeldPlatform : public kb::platform::IGamesPlatform {
public:
    void Activate() override { ++activations; }
    void Authenticate(Done done) override { auths.push_back(std::move(done)); }
    void ReportScore(long long score, const std::string& id, Done done) override {
        reports.push_back({score, id});
        reportDone.push_back(std::move(done));
    }
    void ShowLeaderboardUI(const std::string& id) override {
        shown.push_back(id);
        // The number of submissions at the moment of opening is kept, because afterwards the two
        // lists alone could not tell which call came first.
        reportsWhenShown = reports.size();
    }
    // Answers the oldest pending sign-in, so one must be pending. The callback is taken out of the
    // list before it runs, which leaves the list consistent if it asks for another sign-in.
    void AnswerSignIn(bool ok) {
        auto d = std::move(auths.front());
        auths.erase(auths.begin());
        d(ok);
    }
    struct Report {
        long long score;
        std::string id;
    };
    int activations = 0;
    std::vector<Done> auths, reportDone;
    std::vector<Report> reports;
    std::vector<std::string> shown;
    size_t reportsWhenShown = 0;
};

// Gives the manager a fixed key configuration text, so each case can choose its own.
class KeyConfigJson : public kb::platform::IKeyConfig {
public:
    explicit KeyConfigJson(std::string json) : json_(std::move(json)) {}
    void Initialize() override {}
    std::string GetKeyCfg() override { return json_; }

private:
    std::string json_;
};

TEST(GameCenterMgr, ANewBestWhileSignedOutSignsInOnceAndSubmitsOnce) {
    HeldPlatform p;
    GameCenterMgr mgr(&p);
    int done = 0;
    mgr.ReportScore(
        150, [&] { ++done; }, false);
    EXPECT_TRUE(mgr.isIniting());
    ASSERT_EQ(p.auths.size(), 1u);
    EXPECT_EQ(p.activations, 1);
    EXPECT_TRUE(p.reports.empty()) << "submitted before the sign-in answered";
    p.AnswerSignIn(true);
    EXPECT_TRUE(mgr.hasInited());
    EXPECT_FALSE(mgr.isIniting());
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].score, 150);
    EXPECT_EQ(p.reports[0].id, GameCenterMgr::kDefaultRankListKey);
    EXPECT_EQ(done, 0) << "finished before the platform answered the submission";
    p.reportDone[0](false);
    EXPECT_EQ(done, 1) << "onFinish runs whatever the outcome";
    // Signed in from now on: the next best goes straight out.
    mgr.ReportScore(170, nullptr, false);
    // AnswerSignIn removed the first request from the list, so an empty list here means that no
    // second sign-in was asked for.
    EXPECT_EQ(p.auths.size(), 0u);
    EXPECT_EQ(p.reports.size(), 2u);
}

TEST(GameCenterMgr, TwoBestsDuringOnePendingSignInDropTheSecond) {
    HeldPlatform p;
    GameCenterMgr mgr(&p);
    mgr.ReportScore(150, nullptr, false);
    // This score arrives while the sign-in for 150 is pending. It neither starts a second sign-in
    // nor replaces the waiting score, so only 150 goes out; the Init that follows joins the same
    // pending sign-in.
    mgr.ReportScore(160, nullptr, false);
    mgr.Init(nullptr, false);
    EXPECT_EQ(p.auths.size(), 1u);
    EXPECT_EQ(p.activations, 1);
    p.AnswerSignIn(true);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].score, 150);
}

TEST(GameCenterMgr, AFailedSignInIsSilentAndTheNextCallTriesAgain) {
    HeldPlatform p;
    GameCenterMgr mgr(&p);
    mgr.ReportScore(150, nullptr, false);
    p.AnswerSignIn(false);
    EXPECT_FALSE(mgr.hasInited());
    EXPECT_FALSE(mgr.isIniting());
    EXPECT_TRUE(p.reports.empty());
    // The failed sign-in ended the pending state, so this call may ask again. The 150 was lost
    // with the failure, and only 180 is submitted.
    mgr.ReportScore(180, nullptr, false);
    ASSERT_EQ(p.auths.size(), 1u);
    p.AnswerSignIn(true);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].score, 180);
}

TEST(GameCenterMgr, TheButtonWhenSignedInSubmitsAndOpensAtOnce) {
    HeldPlatform p;
    GameCenterMgr mgr(&p);
    int signedIn = 0;
    mgr.Init([&] { ++signedIn; }, false);
    p.AnswerSignIn(true);
    EXPECT_EQ(signedIn, 1);
    mgr.OpenRankUI(240);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0].score, 240);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.reportsWhenShown, 1u) << "the leaderboard opened before the score was submitted";
    // The submission's callback is still held unanswered, so the leaderboard opened without
    // waiting for the platform's reply.
    EXPECT_TRUE(p.reportDone[0] != nullptr);
    // Signed out, the button still opens the screen at once; the score follows the sign-in.
    HeldPlatform q;
    // A new manager on its own platform starts signed out, although the first one is signed in.
    GameCenterMgr fresh(&q);
    fresh.OpenRankUI(240);
    EXPECT_EQ(q.shown.size(), 1u);
    EXPECT_TRUE(q.reports.empty());
    q.AnswerSignIn(true);
    EXPECT_EQ(q.reports.size(), 1u);
}

TEST(GameCenterMgr, TheLeaderboardIdIsASetting) {
    const struct {
        const char* json;
        const char* id;
    } cases[] = {
        {"{\"RankListKey\":\"CgkIabcdefghijEAIQ\"}", "CgkIabcdefghijEAIQ"},
        {"{}", GameCenterMgr::kDefaultRankListKey},
        {"{\"RankListKey\":7}", GameCenterMgr::kDefaultRankListKey},
        {"oops", GameCenterMgr::kDefaultRankListKey},
    };
    for (const auto& c : cases) {
        // The setting is installed before the manager exists, so it is in place whenever the
        // manager reads it. A missing key, a number instead of a text and unreadable JSON fall
        // back to the default id.
        Kestro::app().keyConfig.Set(std::make_shared<KeyConfigJson>(c.json));
        HeldPlatform p;
        GameCenterMgr mgr(&p);
        mgr.Init(nullptr, false);
        p.AnswerSignIn(true);
        mgr.OpenRankUI(10);
        ASSERT_EQ(p.reports.size(), 1u);
        EXPECT_EQ(p.reports[0].id, c.id) << c.json;
        EXPECT_EQ(p.shown.at(0), c.id) << c.json;
    }
    // The application object outlives this test, so the last case's setting must not stay in it.
    Kestro::app().keyConfig.Set(nullptr);
}

TEST(GameCenterMgr, AnAnswerAfterTheManagerIsGoneReachesNothing) {
    HeldPlatform p;
    int finished = 0;
    {
        // The inner scope destroys the manager while the platform still holds its sign-in
        // callback. The answer below then arrives with no manager left, and must neither submit
        // the score nor run the caller's callback.
        GameCenterMgr mgr(&p);
        mgr.ReportScore(
            150, [&] { ++finished; }, false);
    }
    p.AnswerSignIn(true);
    EXPECT_TRUE(p.reports.empty());
    EXPECT_EQ(finished, 0);
}

} // namespace
