/*
 * Checks how an offered score becomes the record of a day, week, month, year or whole life, with
 * the local clock pinned so that calendar borders fall where a test wants them. The record tests
 * move the clock with At, offer scores through RecordScore, and read back both the longest period
 * whose record changed and the stored values. The last test enters one step earlier, at
 * GameSession::AddPoints, and follows the points into the game total, the records, the mode choice
 * and the experience. The managers are shared through Kestro::app(), so the fixture overrides
 * ResetSingletons to drop them.
 */
#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/GameSession.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PlayerTestEnv.h"
#include "util/DateTime.h"

namespace {
using kb::BlockGameMgr;
using kb::HighScoreType;
using kb::ScoreMgr;
using kb::UserDataMgr;
using Kestro::DateTime;

class ScoreMgrTest : public kbtest::PlayerEnv {
protected:
    // The guide steps and the leaderboard are set through static calls, not on an instance, so
    // they are cleared apart from Forget. One test installs leaderboard callbacks that capture its
    // own locals by reference; left in place, they would be called after those locals are gone.
    void ResetSingletons() override {
        Kestro::app().Forget<BlockGameMgr>();
        BlockGameMgr::SetGuideSteps(nullptr);
        Kestro::app().Forget<ScoreMgr>();
        ScoreMgr::SetLeaderboard({});
        PlayerEnv::ResetSingletons();
    }
    // Local time (zone UTC+2) pinned to the given wall-clock moment.
    static void At(int y, int m, int d, int hour = 12) {
        Kestro::Clock::SetFixedOffsetSeconds(7200);
        // Noon local time is pinned as 10:00 UTC, and the 7200-second offset brings it back to
        // 12:00 when the code asks for local time.
        Kestro::Clock::SetFixedUtcMillis(DateTime(y, m, d, hour).AddHours(-2).StampMillis());
    }
    ScoreMgr& scores() { return Kestro::app().Get<ScoreMgr>(); }
    // Writes through the reference GetScore returns, bypassing RecordScore, so a test can plant
    // any score with any time without a comparison against the old record.
    void Store(HighScoreType type, int score, DateTime when) {
        auto& r = scores().GetScore(type);
        r.score = score;
        r.scoreTime = when;
    }
};

// Counting days apart would not do: 11 to 17 March and 13 to 19 March are both six days, yet only
// the first pair shares a week. Neither the order of the two dates nor the hour may matter.
TEST_F(ScoreMgrTest, WeeksStartOnMonday) {
    struct Case {
        DateTime stored, now;
        bool same;
    };
    const std::vector<Case> cases = {
        {DateTime(2024, 3, 10), DateTime(2024, 3, 11), false}, // Sunday, then Monday
        {DateTime(2024, 3, 11), DateTime(2024, 3, 17), true},  // Monday, then Sunday
        {DateTime(2024, 3, 13), DateTime(2024, 3, 19), false}, // Wednesday, then next Tuesday
        {DateTime(2024, 3, 17), DateTime(2024, 3, 11), true},  // an earlier current date
        {DateTime(2024, 3, 11, 23), DateTime(2024, 3, 11, 1), true},
        {DateTime(2024, 3, 4), DateTime(2024, 3, 11), false}, // seven days
        {DateTime(2023, 12, 31), DateTime(2024, 1, 1), false},
        {DateTime(2024, 12, 30), DateTime(2025, 1, 1), true}, // one week across the year end
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreMgr::SameWeek(c.stored, c.now), c.same)
            << c.stored.ToString("yyyy-MM-dd") << " " << c.now.ToString("yyyy-MM-dd");
}

TEST_F(ScoreMgrTest, ANewDayTakesTheFirstScoreOfferedEvenWhenLower) {
    At(2024, 3, 12);
    for (auto t :
         {HighScoreType::DailyHighScore, HighScoreType::WeeklyHighScore, HighScoreType::MonthLyHighScore,
          HighScoreType::YearHighScore, HighScoreType::LifeHighScore})
        Store(t, 300, DateTime(2024, 3, 11, 20));
    // 9:00 is just 13 hours after the stored 20:00, so the day must change by calendar date and
    // not after 24 hours. Monday the 11th and Tuesday the 12th share week, month and year, which
    // leaves the other 300s standing against 120.
    At(2024, 3, 12, 9);
    EXPECT_EQ(scores().RecordScore(120), HighScoreType::DailyHighScore);
    EXPECT_EQ(scores().GetScore(HighScoreType::DailyHighScore).score, 120);
    EXPECT_EQ(scores().GetScore(HighScoreType::WeeklyHighScore).score, 300);
    EXPECT_EQ(scores().RecordScore(200), HighScoreType::DailyHighScore);
    EXPECT_EQ(scores().RecordScore(150), HighScoreType::None);
}

TEST_F(ScoreMgrTest, YearEndStartsEveryPeriodButTheWeekCarriesOver) {
    // 31 December 2023 is a Sunday, so the next day opens a new day, week, month and year at once.
    // The 120 replaces four records, and the year is reported because the lifetime 500 still
    // stands.
    At(2023, 12, 31);
    scores().RecordScore(500);
    EXPECT_EQ(scores().LifeHighScore(), 500);
    At(2024, 1, 1);
    EXPECT_EQ(scores().RecordScore(120), HighScoreType::YearHighScore);
    for (auto t : {HighScoreType::DailyHighScore, HighScoreType::WeeklyHighScore,
                   HighScoreType::MonthLyHighScore, HighScoreType::YearHighScore})
        EXPECT_EQ(scores().GetScore(t).score, 120) << kb::ToString(t);
    EXPECT_EQ(scores().LifeHighScore(), 500);

    // The manager is dropped and the saved records are exchanged together, so the second half
    // starts without the 500 and 120 from above.
    Kestro::app().Forget<ScoreMgr>();
    Kestro::app().Get<kb::UserDataMgr>().Prefs().mScoreData = std::make_shared<kb::ScoreData>();
    At(2024, 12, 30);
    scores().RecordScore(900);
    At(2024, 12, 31);
    EXPECT_EQ(scores().RecordScore(100), HighScoreType::DailyHighScore);
    At(2025, 1, 1);
    // 30 December 2024 is a Monday, so 1 January 2025 is still in its week. The 50 loses to the
    // weekly 900 but opens a new day, month and year; the longest of these is returned, although
    // the week between them did not change.
    EXPECT_EQ(scores().RecordScore(50), HighScoreType::YearHighScore);
    EXPECT_EQ(scores().GetScore(HighScoreType::WeeklyHighScore).score, 900);
    EXPECT_EQ(scores().GetScore(HighScoreType::MonthLyHighScore).score, 50);
}

TEST_F(ScoreMgrTest, BeatenRecordSendsTheMessageReportsAndSaves) {
    std::vector<int> reported;
    int inits = 0;
    ScoreMgr::SetLeaderboard({[&] { ++inits; }, [&](int s) { reported.push_back(s); }});
    kbtest::MsgRecorder<kb::MsgType::HighScoreUpdate> update;
    At(2024, 5, 5);
    EXPECT_EQ(scores().RecordScore(40), HighScoreType::LifeHighScore);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(reported, std::vector<int>{40});
    ASSERT_EQ(update.count(), 1u);
    EXPECT_EQ(update.payloads[0], HighScoreType::LifeHighScore);
    auto profile = Kestro::app().Get<UserDataMgr>().GetValue("GamePrefs", "");
    EXPECT_NE(profile.find(R"("4":{"scoreTime":"2024-05-05T12:00:00.000+02:00","score":40})"),
              std::string::npos);

    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    // Written and skipped saves are added up, so the check after the losing 39 also catches a save
    // that was asked for but skipped by the store.
    const auto before = store.stats().writes + store.stats().skippedWrites;
    EXPECT_EQ(scores().RecordScore(39), HighScoreType::None);
    EXPECT_EQ(update.count(), 1u);
    EXPECT_EQ(store.stats().writes + store.stats().skippedWrites, before);
    EXPECT_EQ(reported.size(), 1u);

    Relaunch();
    EXPECT_EQ(Kestro::app().Get<ScoreMgr>().LifeHighScore(), 40);
    // The time must survive along with the score, since it decides whether a record still belongs
    // to the current period.
    EXPECT_EQ(Kestro::app().Get<ScoreMgr>().GetScore(HighScoreType::LifeHighScore).scoreTime,
              DateTime(2024, 5, 5, 12));
}

TEST_F(ScoreMgrTest, TheSessionsPointsReachTheGameTheRecordsTheModeChoiceAndExperience) {
    kestro::GameConfigAll root;
    AddLevel(root, 100);
    AddLevel(root, 100);
    AddLevel(root, 100);
    LoadConfig(root);
    auto& user = Kestro::app().Get<UserDataMgr>();
    user.FixCurExp();
    auto& game = Kestro::app().Get<BlockGameMgr>();
    game.RestartGame();

    EXPECT_EQ(kb::GameSession::AddPoints(50).added, 0); // the tutorial is still running
    EXPECT_EQ(game.score(), 0);
    user.Prefs().HasFinishGuide = true;
    EXPECT_EQ(kb::GameSession::AddPoints(0).added, 0);

    // With these limits the mode choice stays closed after 50 points and opens once the next 180
    // are added.
    user.SetLimits({0, 200});
    const kb::ScoreChange first = kb::GameSession::AddPoints(50);
    EXPECT_EQ(first.added, 50);
    EXPECT_EQ(first.total, 50);
    EXPECT_EQ(first.highScore, HighScoreType::LifeHighScore);
    EXPECT_FALSE(first.modeUnlocked);
    EXPECT_EQ(game.score(), 50);
    EXPECT_EQ(game.highScoreType, HighScoreType::LifeHighScore);
    EXPECT_EQ(user.Exp(), 50);
    EXPECT_FALSE(user.Prefs().EnableSelectMode);

    // Created after the first 50 points, so it counts just the level-ups of the second call.
    // Experience goes from 50 to 230 and crosses 100 and 200: two messages, and level 3.
    kbtest::MsgRecorder<kb::MsgType::OnLevelUp> levelUp;
    const kb::ScoreChange second =
        kb::GameSession::AddPoints(180); // more than a level's span: one level-up per piece
    EXPECT_EQ(second.levelsGained, 2);
    EXPECT_TRUE(second.modeUnlocked);
    EXPECT_EQ(game.score(), 230);
    EXPECT_TRUE(user.Prefs().EnableSelectMode);
    EXPECT_EQ(user.Exp(), 230);
    EXPECT_EQ(user.Level(), 3);
    EXPECT_EQ(levelUp.count(), 2u);
}

} // namespace
