// The local leaderboard's SQLite table: periods on the local wall clock (weeks from Monday), one best
// row per day, leaderboards kept apart, a damaged file set aside.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "TempDir.h"
#include "platform/services/games/LeaderboardStore.h"
#include "util/DateTime.h"
#include "util/LogCapture.h"

namespace {

using kb::services::LeaderboardStore;
using P = LeaderboardStore::Period;
using Kestro::DateTime;

// Checks period boundaries, the best-per-day ranking, recovery from a damaged file and the upgrade
// of an older one, with real SQLite files in a temporary folder. At builds local-time stamps, at
// noon unless told otherwise, and the tests pass them both as the time of a run and as the "now"
// of a query, so the rankings do not hang on the machine's date. The file tests close one store or
// connection before opening the next, so what they read back comes from disk.
int64_t At(int y, int m, int d, int h = 12, int min = 0) {
    return DateTime(y, m, d, h, min).StampMillis();
}

TEST(LeaderboardStore, PeriodsStartOnTheLocalDayMondayMonthAndYear) {
    // A week start steps back to the latest Monday at midnight: Wednesday the 13th goes back two
    // days to the 11th, Sunday the 17th goes back six to the same day, and Wednesday 1 January
    // 2025 goes back two into December 2024.
    const struct {
        P period;
        int64_t now, start;
    } cases[] = {
        {P::Day, At(2024, 3, 13, 23, 59), At(2024, 3, 13, 0)},
        {P::Week, At(2024, 3, 13), At(2024, 3, 11, 0)},        // Wednesday
        {P::Week, At(2024, 3, 17, 23, 0), At(2024, 3, 11, 0)}, // Sunday belongs to the week before
        {P::Week, At(2024, 3, 11, 0, 0), At(2024, 3, 11, 0)},  // Monday starts it
        {P::Week, At(2025, 1, 1), At(2024, 12, 30, 0)},        // across the year end
        {P::Month, At(2024, 2, 29), At(2024, 2, 1, 0)},
        {P::Year, At(2024, 12, 31), At(2024, 1, 1, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeaderboardStore::PeriodStart(c.period, c.now), c.start)
            << static_cast<int>(c.period) << " "
            << DateTime::FromStampMillis(c.now).ToString("yyyy-MM-dd HH:mm");
    // No exact start is fixed for all time; it only has to lie before noon on 1 January 1970,
    // earlier than any run a test adds.
    EXPECT_LT(LeaderboardStore::PeriodStart(P::AllTime, At(2024, 1, 1)), At(1970, 1, 1));
}

TEST(LeaderboardStore, EachPageListsTheBestOfEachDayInItsPeriodBestFirst) {
    kbtest::TempDir dir;
    LeaderboardStore store((dir.path() / "lb.db").string());
    const std::string board = "CgkIkestroBlocks01";
    // One game's growing bests on Monday, a better day on Wednesday, last year's record, another board.
    for (int s : {120, 150, 162})
        ASSERT_TRUE(store.Add(board, s, 0, At(2024, 3, 11, 9, s / 10)));
    ASSERT_TRUE(store.Add(board, 300, 0, At(2024, 3, 13, 18)));
    ASSERT_TRUE(store.Add(board, 900, 0, At(2023, 6, 1)));
    ASSERT_TRUE(store.Add("other", 5000, 0, At(2024, 3, 13)));
    const int64_t now = At(2024, 3, 13, 20);
    // Keeps the order Best returned, so the vector comparisons below check the ranking as well as
    // which rows are present.
    auto scores = [&](P p) {
        std::vector<long long> out;
        for (const auto& r : store.Best(board, p, now))
            out.push_back(r.score);
        return out;
    };
    EXPECT_EQ(scores(P::Day), (std::vector<long long>{300}));
    // Monday's 120 and 150 are hidden behind that day's 162, and the 5000 of the other board must
    // not show up on any page.
    EXPECT_EQ(scores(P::Week), (std::vector<long long>{300, 162}));
    EXPECT_EQ(scores(P::Month), (std::vector<long long>{300, 162}));
    EXPECT_EQ(scores(P::AllTime), (std::vector<long long>{900, 300, 162}));
    auto monday = store.Best(board, P::Week, now).at(1);
    // The minute of each Monday run was its score divided by ten, so 162 was set at 09:16, while
    // 120 and 150 came at 09:12 and 09:15.
    EXPECT_EQ(monday.localMillis, At(2024, 3, 11, 9, 16)) << "the day's row is the one that set its best";
    // The last argument caps the rows: three days qualify, one comes back.
    EXPECT_EQ(store.Best(board, P::AllTime, now, 1).size(), 1u);
    EXPECT_TRUE(store.Best("nobody", P::AllTime, now).empty());
    // Count covers every stored run, not one per day: three on Monday, one on Wednesday and one
    // from last year.
    EXPECT_EQ(store.Count(board), 5u);
}

TEST(LeaderboardStore, ScoresSurviveReopeningAndADamagedFileIsSetAside) {
    kbtest::TempDir dir;
    const std::string path = (dir.path() / LeaderboardStore::kFileName).string();
    {
        // The inner scope destroys this store, so the count after it is read by a new one from the
        // file.
        LeaderboardStore store(path);
        ASSERT_TRUE(store.Add("b", 42, 1, At(2024, 1, 1)));
    }
    EXPECT_EQ(LeaderboardStore(path).Count("b"), 1u);
    // The temporary stream flushes and closes at the end of this statement, so the file is fully
    // overwritten before the next store opens it.
    std::ofstream(path, std::ios::trunc)
        << "this is not a database, it is a note of ~64 bytes or more........";
    kbtest::LogCapture log;
    LeaderboardStore store(path);
    EXPECT_TRUE(store.Add("b", 7, 1, At(2024, 1, 1)));
    // Only the 7 just added counts; the earlier 42 does not carry over into the fresh file.
    EXPECT_EQ(store.Count("b"), 1u);
    EXPECT_TRUE(std::filesystem::exists(path + ".bad"));
    EXPECT_TRUE(log.Contains("set aside"));
}

// A file as the game wrote it before the day table: the scores table alone, user_version 0.
TEST(LeaderboardStore, AFileOfTheOlderGameIsBroughtToTheDayTableInPlace) {
    kbtest::TempDir dir;
    const std::string path = (dir.path() / LeaderboardStore::kFileName).string();
    const std::string board = "CgkIkestroBlocks01";
    {
        // The old file is built through SQLite directly, so that no LeaderboardStore code has
        // touched it before the store under test opens it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        std::string sql =
            "CREATE TABLE scores (id INTEGER PRIMARY KEY, board TEXT NOT NULL, score INTEGER NOT NULL,"
            " time INTEGER NOT NULL, local_time INTEGER NOT NULL);"
            "CREATE INDEX scores_board_time ON scores (board, local_time);";
        // Two days of a game's rising bests with a tie on the second day (the earlier row counts).
        const struct {
            long long score;
            int64_t local;
        } rows[] = {{120, At(2024, 3, 11, 9)}, {162, At(2024, 3, 11, 10)}, {150, At(2024, 3, 11, 11)},
                    {300, At(2024, 3, 13, 8)}, {300, At(2024, 3, 13, 18)}, {40, At(2024, 3, 13, 19)}};
        for (const auto& r : rows)
            sql += "INSERT INTO scores (board, score, time, local_time) VALUES ('" + board + "', " +
                   std::to_string(r.score) + ", 1, " + std::to_string(r.local) + ");";
        // A row on a second board shows that the upgrade groups by board as well as by day.
        sql += "INSERT INTO scores (board, score, time, local_time) VALUES ('other', 5000, 1, " +
               std::to_string(At(2024, 3, 13)) + ");";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    kbtest::LogCapture log;
    {
        LeaderboardStore store(path);
        const auto week = store.Best(board, P::Week, At(2024, 3, 13, 20));
        // Six old rows on two days shrink to two entries: 300 for Wednesday and 162 for Monday.
        ASSERT_EQ(week.size(), 2u);
        EXPECT_EQ(week[0].score, 300);
        EXPECT_EQ(week[0].localMillis, At(2024, 3, 13, 8)) << "a tie keeps the day's first row";
        EXPECT_EQ(week[1].score, 162);
        EXPECT_EQ(store.Count(board), 6u) << "the old rows stay";
        EXPECT_EQ(store.Best("other", P::AllTime, At(2024, 3, 13)).at(0).score, 5000);
        // 400 beats Wednesday's 300, so it takes over that day's entry instead of adding another;
        // the day_best count further down relies on this.
        ASSERT_TRUE(store.Add(board, 400, 2, At(2024, 3, 13, 21)));
        EXPECT_EQ(store.Best(board, P::Day, At(2024, 3, 13, 22)).at(0).score, 400);
    }
    EXPECT_TRUE(log.Contains("brought to version 2"));
    // The file is now written through its log, and reopening it migrates nothing more.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Returns the first column of the first row as text, or an empty string without a row. The
    // text is copied into out before the finalize, which ends the life of SQLite's pointer, and
    // the finalize is needed because sqlite3_close refuses a connection with open statements.
    auto one = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        std::string out =
            sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
        sqlite3_finalize(s);
        return out;
    };
    // SQLite records write-ahead mode in the file itself, so this separate connection sees it too.
    EXPECT_EQ(one("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(one("PRAGMA user_version"), "2");
    // One row per board and day: Monday and Wednesday for the main board, Wednesday for the other.
    EXPECT_EQ(one("SELECT COUNT(*) FROM day_best"), "3");
    sqlite3_close(db);
    // A new capture is needed because the first one already holds the upgrade message.
    kbtest::LogCapture again;
    // Six old rows plus the 400 added after the upgrade.
    EXPECT_EQ(LeaderboardStore(path).Count(board), 7u);
    EXPECT_FALSE(again.Contains("brought to version"));
}

} // namespace
