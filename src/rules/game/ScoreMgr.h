#pragma once
// High scores of five periods (day, week, month, year, all time); the game session offers them every
// new total of the endless game.
// Records live in the profile (mScoreData) and are saved with it. Main thread only.
#include <functional>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "rules/player/PlayerRecords.h"
#include "util/DateTime.h"

namespace kb {

class ScoreMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    // The leaderboard service: started when the manager is made, and told every new all-time record.
    struct Leaderboard {
        std::function<void()> init;
        std::function<void(int score)> report;
    };
    static void SetLeaderboard(Leaderboard leaderboard);

    // The period test: is the stored record's time in the same period as now?
    using CheckTime = std::function<bool(const Kestro::DateTime& stored, const Kestro::DateTime& now)>;
    static bool SameDay(const Kestro::DateTime& stored, const Kestro::DateTime& now);
    static bool SameWeek(const Kestro::DateTime& stored,
                         const Kestro::DateTime& now); // weeks start on Monday
    static bool SameMonth(const Kestro::DateTime& stored, const Kestro::DateTime& now);
    static bool SameYear(const Kestro::DateTime& stored, const Kestro::DateTime& now);

    ScoreData& ScoresData();
    // The record of a period, made (score 0, time now) when there is none.
    Score& GetScore(HighScoreType type);
    int LifeHighScore() { return GetScore(HighScoreType::LifeHighScore).score; }

    // Replaces the record unless it is of the same period and at least as high.
    bool CheckAndSetHighScore(HighScoreType type, int score, const CheckTime& checkTimeAction);
    // Offers a game total to all five periods; returns the longest period beaten (None: nothing), and
    // for a beaten record sends HighScoreUpdate and saves the profile.
    HighScoreType RecordScore(int score);

private:
    ScoreMgr();
};

} // namespace kb
