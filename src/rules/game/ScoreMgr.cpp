/*
 * Keeps the best score of each period and announces when one is beaten. RecordScore runs the score
 * through CheckAndSetHighScore once per period, each with its own time test, then reports, sends
 * the message and saves. The leaderboard hooks live in the app context, apart from the manager, so
 * they can be set before it exists.
 */
#include "rules/game/ScoreMgr.h"

#include <algorithm>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "rules/player/UserDataMgr.h"
#include "util/DateTimeExtension.h"
#include "util/Message.h"

namespace kb {
using Kestro::DateTime;
using Kestro::DateTimeExtension;

namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct BoardSeam {
    ScoreMgr::Leaderboard board;
};
} // namespace
ScoreMgr::Leaderboard& Board() {
    return Kestro::app().Get<BoardSeam>().board;
}
} // namespace

void ScoreMgr::SetLeaderboard(Leaderboard leaderboard) {
    Board() = std::move(leaderboard);
}

// init is called just here, so SetLeaderboard must come before the first use of the manager;
// report is looked up at each new all-time record and may be set later.
ScoreMgr::ScoreMgr() {
    if (Board().init)
        Board().init();
}

bool ScoreMgr::SameDay(const DateTime& stored, const DateTime& now) {
    return stored.Year() == now.Year() && stored.DayOfYear() == now.DayOfYear();
}
bool ScoreMgr::SameWeek(const DateTime& stored, const DateTime& now) {
    return DateTimeExtension::IsInSameWeek(stored, now, Kestro::DayOfWeek::Monday);
}
bool ScoreMgr::SameMonth(const DateTime& stored, const DateTime& now) {
    // The year is compared too, or March of last year would pass for this March.
    return stored.Year() == now.Year() && stored.Month() == now.Month();
}
bool ScoreMgr::SameYear(const DateTime& stored, const DateTime& now) {
    return stored.Year() == now.Year();
}

ScoreData& ScoreMgr::ScoresData() {
    auto& data = Kestro::app().Get<UserDataMgr>().Prefs().mScoreData;
    if (!data)
        data = std::make_shared<ScoreData>();
    return *data;
}

Score& ScoreMgr::GetScore(HighScoreType type) {
    auto& slot = ScoresData().ScoreDic[type];
    if (!slot)
        slot = std::make_shared<Score>();
    return *slot;
}

// A record from an earlier period gives way to any score, even a lower one; within the period it
// takes a higher score. With 900 stored yesterday for day and week, 300 today becomes the daily
// record, while the weekly one stays 900 if both days fall in one week.
bool ScoreMgr::CheckAndSetHighScore(HighScoreType type, int score, const CheckTime& checkTimeAction) {
    // Checked before GetScore, which would add an entry for None.
    if (type == HighScoreType::None)
        return false;
    Score& r = GetScore(type);
    const DateTime now = DateTime::Now();
    if (checkTimeAction(r.scoreTime, now) && r.score >= score)
        return false;
    r.score = score;
    r.scoreTime = now;
    return true;
}

HighScoreType ScoreMgr::RecordScore(int score) {
    // Every period is offered the score every time, so each record stays current.
    const bool day = CheckAndSetHighScore(HighScoreType::DailyHighScore, score, SameDay);
    const bool week = CheckAndSetHighScore(HighScoreType::WeeklyHighScore, score, SameWeek);
    const bool month = CheckAndSetHighScore(HighScoreType::MonthLyHighScore, score, SameMonth);
    const bool year = CheckAndSetHighScore(HighScoreType::YearHighScore, score, SameYear);
    // This test puts any two times in the same period, so the score alone decides.
    const bool life = CheckAndSetHighScore(HighScoreType::LifeHighScore, score,
                                           [](const DateTime&, const DateTime&) { return true; });
    HighScoreType result = life    ? HighScoreType::LifeHighScore
                           : year  ? HighScoreType::YearHighScore
                           : month ? HighScoreType::MonthLyHighScore
                           : week  ? HighScoreType::WeeklyHighScore
                           : day   ? HighScoreType::DailyHighScore
                                   : HighScoreType::None;
    if (result == HighScoreType::None)
        return result;
    if (life && Board().report)
        Board().report(score);
    // Sent once, for the longest period beaten, and after the records hold the new score.
    Kestro::Message::Send<MsgType::HighScoreUpdate>(result);
    Kestro::app().Get<UserDataMgr>().Save(false);
    return result;
}

} // namespace kb
