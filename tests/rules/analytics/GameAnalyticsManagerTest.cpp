/*
 * Checks what the analytics layer sends for game events, window changes and raw calls. The fixture
 * puts a recording hub in place of a real one, so each delivered event lands in a list with its
 * name and parameters, and it fixes the play time at 12.5 to make that value predictable. A log
 * capture shows the debug output separately, which lets the tests tell an event that was logged
 * from one that was delivered.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/analytics/GameAnalyticsManager.h"
#include "defs/App.h"
#include "defs/Messages.h"
#include "util/LogCapture.h"

namespace {
using kb::AnalyticsTool;
using kb::EventParams;
using kb::GameAnalyticsManager;

struct Sent {
    std::string name;
    EventParams params;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hub captures this fixture while the app object outlives it, so TearDown must clear
        // the hub before the fixture is gone.
        Kestro::app().Get<AnalyticsTool>().SetHub(
            [this](const std::string& n, const std::optional<std::string>&, const EventParams& p) {
                sent.push_back({n, p});
            });
        Kestro::app().Get<GameAnalyticsManager>().SetPlayTimeSource([] { return 12.5f; });
    }
    void TearDown() override {
        Kestro::app().Get<AnalyticsTool>().SetHub(nullptr);
        Kestro::app().Get<AnalyticsTool>().SetDebugLog(true);
        // Dropping the manager also drops its fixed play time source; the next Get starts afresh.
        Kestro::app().Forget<GameAnalyticsManager>();
    }
    std::vector<Sent> sent;
    kbtest::LogCapture log;
};

TEST_F(AnalyticsTest, GameEventsCarryTheirParametersAndPlayTime) {
    auto& g = Kestro::app().Get<GameAnalyticsManager>();
    g.SendEventPuzzleStart(3, 12);
    g.SendItemEvent("Get_Magnet", 2, "shop", 5);
    g.SendEventLevelUp(6);
    g.SendEventGuide(true, 4);
    g.SendEventGuide(false, 4);
    g.SendEventAdFailed("Reward", "SHOP", "no fill");
    g.SendEventGameStart();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0].name, "Puzzle_Start");
    // Chapter-like pairs are joined with an underscore: 3 and 12 become "3_12".
    EXPECT_EQ(std::get<std::string>(*sent[0].params.Find("level")), "3_12");
    EXPECT_EQ(std::get<float>(*sent[0].params.Find("play_time")), 12.5f);
    // std::get throws when the stored type differs, so these lines pin the type as well as the
    // value: item amounts travel as float, the level-up total as int32.
    EXPECT_EQ(std::get<float>(*sent[1].params.Find("vol")), 2.0f);
    EXPECT_EQ(std::get<float>(*sent[1].params.Find("total")), 5.0f);
    EXPECT_EQ(std::get<int32_t>(*sent[2].params.Find("total")), 6);
    EXPECT_EQ(sent[3].name, "Guide_Show");
    EXPECT_EQ(sent[4].name, "Guide_Pass");
    EXPECT_EQ(std::get<std::string>(*sent[4].params.Find("source")), "guide_4");
    EXPECT_EQ(sent[5].name, "AD_FAILD_Reward");
    EXPECT_EQ(std::get<std::string>(*sent[5].params.Find("faild_reason")), "no fill");
    EXPECT_EQ(sent[6].name, "Level_Start");
    EXPECT_EQ(sent[6].params.size(), 1u);
}

TEST_F(AnalyticsTest, WindowsReportTheirPagesOnceTheHookIsInstalled) {
    GameAnalyticsManager::InstallPageHook();
    kb::MsgWindowsChange::inst().Send(true, kb::WindowId::HOME);
    kb::MsgWindowsChange::inst().Send(true, kb::WindowId::TIPS);
    // Three messages give two events: TIPS is not reported, and the dialog is reported under the
    // name passed with it instead of its window id.
    kb::MsgWindowsChange::inst().Send(false, kb::WindowId::DIALOG, "starBoxHint");
    // Cleared before the ASSERT, which leaves the test on failure and would otherwise keep the
    // hook installed for later tests.
    Kestro::app().pageEventHook = nullptr;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "UI_OPEN");
    EXPECT_EQ(std::get<std::string>(*sent[0].params.Find("page")), "HOME");
    EXPECT_EQ(sent[1].name, "UI_CLOSE");
    EXPECT_EQ(std::get<std::string>(*sent[1].params.Find("page")), "starBoxHint");
}

TEST_F(AnalyticsTest, PlayTimeReplacesACallersValue) {
    Kestro::app().Get<GameAnalyticsManager>().SendEvent(
        "X", EventParams{{"play_time", std::string("old")}, {"a", 1}});
    ASSERT_EQ(sent.size(), 1u);
    // Still two parameters: the caller's text value was replaced by the float, not joined by a
    // second play_time.
    EXPECT_EQ(sent[0].params.size(), 2u);
    EXPECT_EQ(std::get<float>(*sent[0].params.Find("play_time")), 12.5f);
}

TEST_F(AnalyticsTest, DebugLogShowsTheEventMap) {
    EventParams p{{"a", 1}, {"b", 2}};
    Kestro::app().Get<AnalyticsTool>().EventBuild("X", &p);
    EXPECT_TRUE(log.Contains("\nEventMap: X\n----------------\na:1\nb:2\n----------------\n"));
    log.Clear();
    Kestro::app().Get<AnalyticsTool>().SetDebugLog(false);
    // With the debug log off nothing is written, yet the event still reaches the hub, even with
    // null parameters; X and Y together make two.
    Kestro::app().Get<AnalyticsTool>().EventBuild("Y", nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(AnalyticsTest, FlatListNeedsPairsAndEventsWaitForNoHub) {
    // The flat list is read as key, value, key, value: k is 1 and the number 7 becomes the text
    // key "7" with the value true.
    Kestro::app().Get<AnalyticsTool>().EventBuild("Pairs",
                                                  std::vector<kb::EventValue>{std::string("k"), 1, 7, true});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<bool>(*sent[0].params.Find("7")), true);
    // A key without a value makes the list odd, and the whole event is dropped.
    Kestro::app().Get<AnalyticsTool>().EventBuild("Odd", std::vector<kb::EventValue>{std::string("k")});
    EXPECT_EQ(sent.size(), 1u);
    Kestro::app().Get<AnalyticsTool>().SetHub(nullptr);
    Kestro::app().Get<GameAnalyticsManager>().SendEventGameFinish(); // before the hub: logged and dropped
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(log.Contains("EventMap: Level_Finish"));
}

} // namespace
