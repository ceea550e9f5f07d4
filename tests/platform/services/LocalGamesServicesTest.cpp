// The games-services stand-in on a UI root: local sign-in and its failing setting, scores kept only when
// signed in, and the leaderboard window's pages, rows, highlighted best and close button.
#include "StandInTestSupport.h"

#include "TempDir.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "defs/platform/PlatformScreen.h"
#include "platform/services/games/LocalGamesServices.h"
#include "platform/services/review/StandInUi.h"
#include "util/AppEvents.h"
#include "util/Clock.h"
#include "util/DateTime.h"
#include "util/LogCapture.h"

namespace {

using kb::services::LocalGamesServices;
using P = LocalGamesServices::Period;

// Drives local sign-in, score reports and the leaderboard window on a UI root, with the clock
// pinned so that days change only when a test moves it. Answers arrive by callback in the frames
// that Run steps, not inside the call. A rising best is held in memory until the game ends, the
// day changes or the services are destroyed, so a test that looks at stored rows calls Settle
// first to let the writer finish. The window is checked through its named children: the panel, its
// tabs and its rows.
class LocalGamesServicesTest : public kbtest::StandInTest {
protected:
    // The base class goes first, as it empties the queue and timers and creates the root. The
    // clock is pinned before the services are built, with a zero offset so that local and UTC
    // times agree.
    void SetUp() override {
        StandInTest::SetUp();
        Kestro::Clock::SetFixedOffsetSeconds(0);
        Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 3, 13, 20, 0).StampMillis());
        games = std::make_shared<LocalGamesServices>(dir.str());
    }
    // The services go first, while the root, queue and timers they work with still exist; the base
    // class then clears those.
    void TearDown() override {
        games.reset();
        Kestro::Clock::Reset();
        StandInTest::TearDown();
    }
    // Signs in and returns the answer. The callback writes to locals by reference, so it has to
    // run before this returns; 0.05 s gives it about three frames.
    bool SignIn() {
        bool answer = false, answered = false;
        games->Activate();
        games->Authenticate([&](bool ok) {
            answer = ok;
            answered = true;
        });
        EXPECT_FALSE(answered) << "answered inside the call";
        Run(0.05f);
        EXPECT_TRUE(answered);
        return answer;
    }
    // Sends a score without a callback and steps a few frames. It does not wait for the writer, so
    // the score may still be only held afterwards.
    void Report(long long score) {
        games->ReportScore(score, board, {});
        Run(0.05f);
    }
    // The writer's work done and its answers run.
    void Settle() {
        // The wait comes before the frames, because a finished write still needs the queue to run
        // its answer.
        games->WaitForWrites();
        Run(0.05f);
    }
    // Null while no window is open. Tests call it anew each time instead of keeping the pointer,
    // since the window can close or be replaced.
    kb::ui::GComponent* Panel() {
        auto* w = dynamic_cast<kb::ui::Window*>(games->window());
        return w ? w->contentPane()->GetChild("panel")->As<kb::ui::GComponent>() : nullptr;
    }
    // Null when the list has no such row, which the tests use to check where it ends; the panel
    // itself must exist.
    kb::ui::GComponent* Row(int i) {
        auto* rows = Panel()->GetChild("rows")->As<kb::ui::GComponent>();
        auto* r = rows->GetChild("row" + std::to_string(i));
        return r ? r->As<kb::ui::GComponent>() : nullptr;
    }
    // The row must exist, as its pointer is used unchecked.
    std::string Cell(int row, const char* name) { return Row(row)->GetChild(name)->text(); }

    kbtest::TempDir dir;
    std::shared_ptr<LocalGamesServices> games;
    const std::string board = "CgkIkestroBlocks01";
};

TEST_F(LocalGamesServicesTest, SignInSucceedsLocallyUnlessTheSettingMakesItFail) {
    kbtest::LogCapture quiet;
    EXPECT_TRUE(SignIn());
    // Changed after a successful sign-in on the same object, so this shows that the setting is
    // consulted at each attempt and that a failure also ends the earlier signed-in state.
    Settings("{\"GamesSignInFails\":true}");
    EXPECT_FALSE(SignIn());
    EXPECT_FALSE(games->signedIn());
    // Starts as true so that only the callback can turn it false.
    bool stored = true;
    games->ReportScore(99, board, [&](bool ok) { stored = ok; });
    Run(0.05f);
    EXPECT_FALSE(stored) << "a score was kept while signed out";
    EXPECT_EQ(games->store().Count(board), 0u);
}

TEST_F(LocalGamesServicesTest, TheWindowOpensOnAllTimeWithTheBestHighlightedAndPagesByPeriod) {
    kbtest::LogCapture quiet;
    ASSERT_TRUE(SignIn());
    // Last month's 900, then today's runs.
    Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 2, 20, 10, 0).StampMillis());
    Report(900);
    Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 3, 13, 20, 0).StampMillis());
    Report(150);
    Report(162);
    games->ShowLeaderboardUI(board);
    Settle();
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(games->page(), P::AllTime);
    EXPECT_EQ(Cell(0, "score"), "900");
    EXPECT_EQ(Row(0)->data(), "best");
    EXPECT_EQ(Cell(1, "score"), "162");
    EXPECT_EQ(Row(1)->data(), "");
    // 150 and 162 fell on the same day, so they share one row and the list ends after two.
    EXPECT_EQ(Row(2), nullptr);
    EXPECT_NE(Cell(0, "time").find("2024-02-20 10:00"), std::string::npos);

    Tap(Panel()->GetChild("tab0")); // today
    Run(0.1f);
    EXPECT_EQ(games->page(), P::Day);
    EXPECT_EQ(Cell(0, "score"), "162");
    EXPECT_EQ(Row(0)->data(), "") << "today's best is not the all-time best";
    EXPECT_EQ(Row(1), nullptr);

    // A score reported while the window is up appears in it.
    Report(1000);
    Settle();
    EXPECT_EQ(Cell(0, "score"), "1000");
    EXPECT_EQ(Row(0)->data(), "best");

    Tap(Panel()->GetChild("closeBtn"));
    Run(0.1f);
    EXPECT_EQ(games->window(), nullptr);
    EXPECT_FALSE(root->hasModalWindow());
    EXPECT_FALSE(kb::platform::PlatformScreen::IsShowing());

    // The system back key closes it as the close button does; opened again it replaces itself.
    games->ShowLeaderboardUI(board);
    games->ShowLeaderboardUI(board);
    // Two opens leave one registered screen, so a single Back closes it and the next Back finds
    // nothing to close.
    EXPECT_EQ(kb::platform::PlatformScreen::Names(), std::vector<std::string>{"Leaderboard"});
    EXPECT_TRUE(kb::platform::PlatformScreen::Back());
    Run(0.1f);
    EXPECT_EQ(games->window(), nullptr);
    EXPECT_FALSE(root->hasModalWindow());
    EXPECT_FALSE(kb::platform::PlatformScreen::Back());
}

TEST_F(LocalGamesServicesTest, AnEmptyOrSignedOutBoardSaysSoAndTheShotShowsTheHighlightedBest) {
    kbtest::LogCapture quiet;
    games->ShowLeaderboardUI(board);
    Run(0.1f);
    auto* rows = Panel()->GetChild("rows")->As<kb::ui::GComponent>();
    EXPECT_EQ(rows->GetChild("empty")->text(), "Not signed in");
    // Opened before the sign-in answered, it shows the player's board once signed in.
    ASSERT_TRUE(SignIn());
    // Looked up again instead of through rows, so the check does not depend on the old list object
    // surviving the sign-in.
    EXPECT_EQ(Panel()->GetChild("rows")->As<kb::ui::GComponent>()->GetChild("empty")->text(), "No runs yet");

    // Runs on four days of the month, the best in the middle of them.
    const struct {
        int day, hour;
        long long score;
    } runs[] = {{1, 9, 420}, {5, 21, 1290}, {12, 18, 880}, {13, 19, 300}};
    // The window stays open throughout, so the list must pick up each new day; ranked, it reads
    // 1290, 880, 420, 300.
    for (const auto& r : runs) {
        Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 3, r.day, r.hour, 30).StampMillis());
        Report(r.score);
        Settle();
    }
    Run(0.2f);
    EXPECT_EQ(Cell(0, "score"), "1290");
    EXPECT_EQ(Cell(3, "score"), "300");
    SDL_Surface* shot = Shot("leaderboard.png");
    // The first row is gold (the highlighted best), the others the plain row colour.
    for (int i = 0; i < 4; ++i) {
        // A point inside the row, turned into design coordinates, which PixelAt halves to fit the
        // picture. Blue separates the two colours most clearly: below 100 for gold, above 190 for
        // a plain row.
        kb::ui::Vec2 p = Row(i)->LocalToGlobal({30, 20});
        SDL_Color c = PixelAt(shot, p.x, p.y);
        if (i == 0) {
            EXPECT_TRUE(c.r > 230 && c.g > 170 && c.b < 100) << "the best is not highlighted";
        } else {
            EXPECT_TRUE(c.r > 220 && c.g > 210 && c.b > 190) << "row " << i << " is highlighted";
        }
    }
    // Shot hands the surface over to its caller, so it is freed here.
    SDL_FreeSurface(shot);
}

TEST_F(LocalGamesServicesTest, TheBoardSpeaksTheGamesLanguageAndABestSentAgainKeepsItsDay) {
    kbtest::LogCapture quiet;
    ASSERT_TRUE(SignIn());
    Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 3, 6, 9, 0).StampMillis());
    Report(700);
    // A week later the board is opened, which sends the best again.
    Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 3, 13, 20, 0).StampMillis());
    // Only two keys have a text; for the others the key itself comes back, which the board must
    // treat as having none.
    kb::services::standin::SetTextSource([](const std::string& key) {
        return key == "LB_RANK_TODAY" ? std::string("Heute") : key == "LB_RANK_BEST" ? "Bestwert" : key;
    });
    Report(700);
    games->ShowLeaderboardUI(board);
    Settle();
    Run(0.1f);
    // The text source is shared state, so it is put back before the assertion below, which could
    // leave the test early. The texts checked next were set while the window was built.
    kb::services::standin::SetTextSource({});
    ASSERT_NE(Panel(), nullptr);
    // The second 700 equals the stored best, so it adds no row and the entry keeps its date of 6
    // March.
    EXPECT_EQ(games->store().Count(board), 1u) << "the same best was kept twice";
    EXPECT_NE(Cell(0, "time").find("Bestwert  2024-03-06 09:00"), std::string::npos) << Cell(0, "time");
    auto* today = Panel()->GetChild("tab0")->As<kb::ui::GComponent>();
    // The label is found by its position among the tab's children, so reordering those breaks this
    // check.
    EXPECT_EQ(today->GetChildAt(3)->text(), "Heute");
    // Keys without a text fall back to the built-in words; no line shows the board's id.
    EXPECT_EQ(Panel()->GetChild("title")->text(), "Leaderboard");
    EXPECT_EQ(Panel()->GetChild("caption"), nullptr);
    Tap(Panel()->GetChild("tab0"));
    Run(0.1f);
    EXPECT_EQ(Panel()->GetChild("rows")->As<kb::ui::GComponent>()->GetChild("row0"), nullptr)
        << "last week's best shows as a run of today";
}

TEST_F(LocalGamesServicesTest, AGamesRisingBestsAreWrittenOnceWhenTheGameEnds) {
    kbtest::LogCapture quiet;
    // Each moment a game ends, or the program stops being played.
    const struct {
        const char* what;
        std::function<void()> end;
    } ends[] = {
        {"game-over screen", [] { kb::MsgWindowsChange::inst().Send(true, kb::WindowId::GAME_FAILED); }},
        {"home screen", [] { kb::MsgWindowsChange::inst().Send(true, kb::WindowId::HOME); }},
        {"restart", [] { Kestro::Message::Send<kb::MsgType::GAME_RESTART>(); }},
        {"pause", [] { Kestro::AppEvents::RaisePause(true); }},
        {"quit", [] { Kestro::AppEvents::RaiseQuit(); }},
    };
    ASSERT_TRUE(SignIn());
    // Keeps rising across the rounds, 101 to 103, then 104 to 106 and so on, because a score that
    // does not beat the best would not be held as a new one.
    long long best = 100;
    for (const auto& e : ends) {
        int answers = 0;
        for (int i = 0; i < 3; ++i) {
            // A failure adds 100, so it cannot pass for successes: three good answers give 3,
            // while two good and one bad give 102.
            games->ReportScore(++best, board, [&](bool ok) { answers += ok ? 1 : 100; });
            Run(0.05f);
        }
        // A window that opens and is no end of the game leaves the best held.
        kb::MsgWindowsChange::inst().Send(true, kb::WindowId::TIPS);
        Settle();
        // Taken after Settle, so a row wrongly written when the tips window opened would already
        // be in this count and the held check would fail.
        const size_t before = games->store().Count(board);
        EXPECT_EQ(games->held(board), best) << e.what;
        e.end();
        Settle();
        EXPECT_EQ(games->store().Count(board), before + 1) << e.what << ": one row for the game";
        // Zero means that nothing is held for the board any more.
        EXPECT_EQ(games->held(board), 0) << e.what;
        EXPECT_EQ(answers, 3) << e.what << ": every report answered once it was written";
        auto top = games->store().Best(board, P::AllTime, Kestro::Clock::LocalMillis(), 1);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].score, best) << e.what;
    }
}

TEST_F(LocalGamesServicesTest, AHeldBestIsWrittenWhenTheServicesGoAndOnADayChange) {
    kbtest::LogCapture quiet;
    ASSERT_TRUE(SignIn());
    Report(300);
    Kestro::Clock::SetFixedUtcMillis(Kestro::DateTime(2024, 3, 14, 0, 5).StampMillis());
    Report(310); // after midnight: yesterday's run goes first
    Settle();
    // The one stored row is yesterday's 300; the 310 is still only held.
    EXPECT_EQ(games->store().Count(board), 1u);
    EXPECT_EQ(games->held(board), 310);
    // Destroying the services has to write the held 310. Their store goes with them, so the test
    // opens its own on the same file.
    games.reset();
    kb::services::LeaderboardStore store((dir.path() / kb::services::LeaderboardStore::kFileName).string());
    EXPECT_EQ(store.Count(board), 2u) << "the held best was lost with the services";
}

} // namespace
