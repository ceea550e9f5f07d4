// The real start-up, headless: a new player is taken into the tutorial with the starting items granted
// once; a player who finished the tutorial lands on the home screen; a missing configuration stops
// start-up with a message instead of a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "AppRun.h"
#include "Players.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"

namespace {

using kbtest::ReadProfile;
using kbtest::RunApp;
using kbtest::TempDir;
using kbtest::WriteReturningPlayer;

// Enough frames for the whole start-up: its designed waits are 2.6 s of game time, 156 frames.
constexpr const char* kFrames = "--frames 420";

// The starting items of the shipped configuration, summed by item.
std::map<int, float> StartingItems() {
    std::ifstream in(kbtest::BuildDir() + "/generated/assets/GameConfig", std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    kb::GameConfig::Reset();
    EXPECT_TRUE(kb::GameConfig::LoadData(bytes));
    std::map<int, float> items;
    for (const auto& row : kb::GameConfig::getConfig().inits())
        items[row.itemid()] += static_cast<float>(row.itemvalue());
    kb::GameConfig::Reset();
    return items;
}

TEST(StartupRun, AFreshDataFolderEndsInTheTutorialGameWithTheStartingItemsGrantedOnce) {
    TempDir data;
    auto first = RunApp(data, kFrames);
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_TRUE(first.Logged("start-up: new player")) << first.log;
    EXPECT_TRUE(first.Logged("start-up: a new player starts the tutorial")) << first.log;
    EXPECT_TRUE(first.Logged("2.60 s of designed waits")) << "the fades into the tutorial game are two";
    EXPECT_FALSE(first.Logged("lands on the home screen"));
    EXPECT_FALSE(first.Logged("start-up stopped"));

    auto items = StartingItems();
    ASSERT_FALSE(items.empty()) << "the shipped configuration has no starting items";
    kb::PrefsInfo profile = ReadProfile(data);
    ASSERT_TRUE(profile.mGameData);
    EXPECT_EQ(profile.mGameData->gameType, kb::GameType::Guide);
    ASSERT_TRUE(profile.mGameData->gameDataDic);
    EXPECT_TRUE(profile.mGameData->gameDataDic->count(kb::GameType::Guide)) << "no tutorial game was started";
    EXPECT_FALSE(profile.HasFinishGuide);
    for (auto [id, value] : items)
        EXPECT_FLOAT_EQ(profile.UserItemDic[id], value) << "item " << id;

    // The second start is a returning player who has still not finished the tutorial.
    auto second = RunApp(data, kFrames);
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_FALSE(second.Logged("start-up: new player"));
    EXPECT_TRUE(second.Logged("start-up: a new player starts the tutorial"));
    kb::PrefsInfo again = ReadProfile(data);
    for (auto [id, value] : items)
        EXPECT_FLOAT_EQ(again.UserItemDic[id], value) << "item " << id << " was granted twice";
    EXPECT_EQ(again.appOpenCnt, profile.appOpenCnt + 1);
}

TEST(StartupRun, APlayerWhoFinishedTheTutorialLandsOnTheHomeScreen) {
    TempDir data;
    WriteReturningPlayer(data);
    auto run = RunApp(data, kFrames);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("start-up: the player lands on the home screen")) << run.log;
    // The designed waits: the bar's 20 steps of 0.1 s and the switch's 0.3 s fade-in and 0.3 s fade-out
    // to the home screen; the figure is taken when the home screen takes input.
    EXPECT_TRUE(run.Logged("start-up: first frame of the home screen after"));
    EXPECT_TRUE(run.Logged("2.60 s of designed waits")) << run.log;
    EXPECT_TRUE(run.Logged("; it takes input")) << run.log;
    EXPECT_TRUE(run.Logged("page:HOME")) << "the home window did not open";
    EXPECT_FALSE(run.Logged("tutorial"));
    EXPECT_FALSE(run.Logged("start-up: new player"));
    kb::PrefsInfo profile = ReadProfile(data);
    EXPECT_FLOAT_EQ(profile.UserItemDic[static_cast<int>(kb::ItemType::Star)], 7)
        << "a returning player got items";
}

TEST(StartupRun, AScriptedTapOnTheHomeScreenOpensTheSettings) {
    TempDir data;
    WriteReturningPlayer(data);
    // The shipped ad settings; the settings button is above the banner.
    auto script = data.path() / "settings.script";
    std::ofstream(script) << "wait 4.5\ntap 210 " << 1650 - kbtest::kBannerReserve
                          << "\nwait 1\nwindows\nquit\n";
    auto run = RunApp(data, "--frames 2000 --script " + script.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("page:HOME"));
    EXPECT_TRUE(run.Logged("page:SETTING")) << "the tap did not reach the settings button";
    EXPECT_EQ(run.Windows(), "HOME SETTING") << run.log;
}

// The real program on the game screen: at rest it presents nothing, a tap is drawn at once; --stats
// reports it (a script's "stats" line starts the figures at the rest).
TEST(StartupRun, TheGameScreenAtRestPresentsNothingAndATapIsDrawn) {
    auto presented = [](const std::string& log) {
        std::smatch m;
        static const std::regex re(R"(stats: [0-9.]+ s, ([0-9]+) frames stepped, ([0-9]+) presented)");
        return std::regex_search(log, m, re) ? std::pair{std::stoi(m[1]), std::stoi(m[2])}
                                             : std::pair{-1, -1};
    };
    struct Case {
        const char* what;
        float stars;
        const char* after;
        bool drawn;
    };
    const Case cases[] = {
        {"at rest", 0, "wait 1\n", false},
        {"a tap on an empty spot", 0, "tap 900 1850\nwait 0.5\n", true},
        {"a full star box glows: not at rest", 7, "wait 1\n", true},
    };
    for (const auto& c : cases) {
        TempDir data;
        WriteReturningPlayer(data, c.stars);
        auto script = data.path() / "rest.script";
        std::ofstream(script) << "wait 4.5\ntap 540 1240\nwait 2.5\nstats\n" << c.after << "quit\n";
        auto run = RunApp(data, "--stats --script " + script.string());
        ASSERT_EQ(run.exitCode, 0) << run.log;
        ASSERT_TRUE(run.Logged("page:GAME")) << c.what << ": Play did not open the game screen";
        auto [stepped, shown] = presented(run.log);
        ASSERT_GT(stepped, 20) << c.what << "\n" << run.log;
        if (c.drawn)
            EXPECT_GE(shown, 2) << c.what << ": the press and the release are drawn";
        else
            EXPECT_EQ(shown, 0) << c.what;
        EXPECT_TRUE(run.Logged("stats: CPU")) << c.what;
        EXPECT_TRUE(run.Logged("stats: start-up work beyond the designed waits")) << c.what;
    }
}

TEST(StartupRun, AMissingConfigurationStopsStartUpWithAMessage) {
    TempDir data, assets;
    std::filesystem::copy(kbtest::BuildDir() + "/bin/StreamingAssets", assets.path() / "StreamingAssets",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets.path() / "StreamingAssets" / "Android" / "data");
    auto run =
        RunApp(data, std::string(kFrames) + " --assets-dir " + (assets.path() / "StreamingAssets").string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(
        run.Logged("start-up stopped: The game's configuration \"GameConfig\" is missing or cannot be read"))
        << run.log;
    EXPECT_TRUE(run.Logged("page:DIALOG")) << "the message was not shown";
    EXPECT_FALSE(run.Logged("starts the tutorial"));
    EXPECT_FALSE(run.Logged("lands on the home screen"));
}

TEST(StartupRun, TheFirstRunLanguageIsKeptAndAStoredChoiceWins) {
    TempDir data;
    auto first = RunApp(data, "--frames 60 --lang de");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_TRUE(first.Logged("start-up: first-run language de"));
    auto second = RunApp(data, "--frames 60 --lang fr");
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_FALSE(second.Logged("first-run language fr"));
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsManager::SetDataFolder(data.str());
    Kestro::Prefs::PrefsHelper::Init();
    EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().GetValue<std::string>("KEY_USER_LANG", ""), "de");
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    EXPECT_NE(RunApp(data, "--frames 5 --lang 'de;rm'").exitCode, 0);
}

} // namespace
