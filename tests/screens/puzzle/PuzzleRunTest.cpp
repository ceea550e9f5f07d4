// The puzzle mode in the real program, headless, driven by taps and drags: a new best of 2000 unlocks the
// mode and pushes the first offer; the next start-up plays the first offer from the list (a failed
// attempt first, restart, the hint offer declined, then the stored answer), the success window leads to
// the reward boxes and the free box grants its items; the next day the new offers are locked. Checked on
// the log, the saved profile and the shots' pixels.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "AppRun.h"
#include "util/AesUtil.h"

namespace {

// 2026-03-10 12:00 UTC, and the next day.
constexpr long long kDay1 = 1773144000000LL;
constexpr long long kDay2 = kDay1 + 86400000LL;

// A returning player at 1990 points in a saved game whose bar in slot 0 clears the bottom row (12
// points: the new best passes 2000), with singles left that fit, so the game goes on.
void WritePlayer(const kbtest::TempDir& data, const nlohmann::json& puzzleData = nullptr) {
    nlohmann::json rows = nlohmann::json::array();
    for (int y = 0; y < 10; ++y) {
        nlohmann::json row = nlohmann::json::array();
        for (int x = 0; x < 10; ++x) {
            const bool filled = y < 9 ? (x + y) % 2 == 1 : x >= 2;
            row.push_back({{"life", filled ? 1 : 0}, {"icon", ""}, {"type", filled ? 0 : 4}});
        }
        rows.push_back(row);
    }
    nlohmann::json prefs = {
        {"appOpenCnt", 5},
        {"HasFinishGuide", true},
        {"HasInitCheck", true},
        {"EnableSelectMode", false},
        {"UserItemDic", {{"1", 3.0}, {"2", 2.0}, {"3", 7.0}}},
        {"mGameData",
         {{"gameType", 0},
          {"gameDataDic",
           {{"0", {{"puzzlePanelLst", rows}, {"puzzlePrepareList", {1, 101, 101, -1}}, {"score", 1990}}}}}}}};
    if (!puzzleData.is_null())
        prefs["mPuzzleData"] = puzzleData;
    nlohmann::json store = {{"StringData",
                             {{{"Key", "user_GamePrefs"}, {"Value", prefs.dump()}},
                              {{"Key", "user_KEY_USER_LANG"}, {"Value", "en"}}}},
                            {"IntData", nlohmann::json::array()},
                            {"UintData", nlohmann::json::array()},
                            {"FloatData", nlohmann::json::array()},
                            {"BoolData", nlohmann::json::array()},
                            {"LongData", nlohmann::json::array()}};
    std::ofstream(data.path() / "prefsData.txt") << store.dump();
}

// The profile as the program saved it.
nlohmann::json SavedProfile(const kbtest::TempDir& data) {
    std::ifstream in(data.path() / "prefsData.txt");
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    if (text.empty() || text[0] != '{')
        text = ThirdInnerSdk::AesUtil::decryptWithAES(text);
    auto store = nlohmann::json::parse(text, nullptr, false);
    if (store.is_discarded())
        return {};
    for (const auto& e : store["StringData"])
        if (e["Key"] == "user_GamePrefs")
            return nlohmann::json::parse(e["Value"].get<std::string>(), nullptr, false);
    return {};
}

struct Shot {
    SDL_Surface* s = nullptr;
    explicit Shot(const std::filesystem::path& p) {
        if (SDL_Surface* img = IMG_Load(p.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(img);
        }
    }
    ~Shot() {
        if (s)
            SDL_FreeSurface(s);
    }
    // The pixel at a design position (the window is 540 x 960, half the design size).
    SDL_Color At(int designX, int designY) const {
        uint32_t v = static_cast<uint32_t*>(s->pixels)[(designY / 2) * s->pitch / 4 + designX / 2];
        SDL_Color c;
        SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    bool Green(int x, int y) const {
        auto c = At(x, y);
        return c.g > 150 && c.g > c.r + 40 && c.g > c.b + 40;
    }
    bool Blue(int x, int y) const {
        auto c = At(x, y);
        return c.b > 180 && c.b > c.r + 60;
    }
    bool Yellow(int x, int y) const {
        auto c = At(x, y);
        return c.r > 200 && c.g > 150 && c.b < 110;
    }
};

std::string RunPlayer(const kbtest::TempDir& data, long long clock, const std::string& name,
                      const std::string& script, int& exitCode) {
    const auto file = data.path() / (name + ".script");
    std::ofstream(file) << script << "quit\n";
    auto run =
        kbtest::RunApp(data, "--frames 6000 --clock " + std::to_string(clock) + " --script " + file.string());
    exitCode = run.exitCode;
    return run.log;
}

bool Has(const std::string& log, const std::string& part) {
    return log.find(part) != std::string::npos;
}

TEST(PuzzleRun, UnlockPlayFromTheListRewardAndTheNextDaysLock) {
    kbtest::TempDir data;
    WritePlayer(data);
    const auto shot = [&](const char* name) { return (data.path() / name).string(); };
    int rc = -1;

    // 1. Play on, the bar makes a new best past 2000: the mode unlocks and the push offers the level.
    // The saved bar of two lies in slot 0 of the endless game's tray and drops onto row 9's two free cells.
    const kbtest::GameLayout game;
    std::string log =
        RunPlayer(data, kDay1, "unlock",
                  "wait 5\ntap 540 1230\nwait 1.5\ndrag " + game.Slot(0) + " " + game.Finger(0.5, 9) +
                      " 0.5\nwait 3\nshot " + shot("push.png") + "\ntap 340 1265\nwait 1\n",
                  rc);
    ASSERT_EQ(rc, 0) << log;
    ASSERT_TRUE(Has(log, "page:PuzzlePush")) << log;
    {
        Shot push(shot("push.png"));
        ASSERT_NE(push.s, nullptr);
        EXPECT_TRUE(push.Green(740, 1265)) << "the push's Go button";
        EXPECT_TRUE(push.Blue(200, 1265)) << "the push's Later button";
    }
    auto profile = SavedProfile(data);
    ASSERT_TRUE(profile.is_object());
    EXPECT_TRUE(profile["mPuzzleData"]["isUnlock"].get<bool>());
    EXPECT_EQ(profile["mPuzzleData"]["PuzzleInfos"].size(), 3u) << "the first set";

    // 2. Same day: the Challenges card opens today's offers; the first is played. Three shapes dropped
    //    where they clear nothing fail; Retry restarts and offers the hint, whose button plays the
    //    rewarded test ad (the loading overlay, its countdown, then its close button); then the
    //    stored answer solves it; the free box is opened; Continue goes back with the list.
    const std::string answer = "drag 144 1570 492 826 0.5\nwait 0.6\ndrag 400 1570 396 874 0.5\nwait 0.6\n"
                               "drag 656 1570 204 1162 0.5\n";
    log =
        RunPlayer(data, kDay1, "play",
                  "wait 5\ntap 790 784\nwait 1.5\nshot " + shot("list.png") + "\ntap 828 635\nwait 4\nshot " +
                      shot("level.png") +
                      "\ndrag 144 1570 876 922 0.5\nwait 0.6\ndrag 400 1570 876 1258 0.5\nwait 0.6\n"
                      "drag 656 1570 876 1546 0.5\nwait 1.8\nshot " +
                      shot("fail.png") + "\ntap 770 1455\nwait 3.5\nshot " + shot("hint.png") +
                      "\ntap 540 1215\nwait 6.8\nwindows\ntap 985 105\nwait 1\nwindows\n" + answer +
                      "wait 1.5\nshot " + shot("success.png") + "\nwait 6.5\ntap 200 1208\nwait 1.5\nshot " +
                      shot("reward.png") + "\ntap 540 1575\nwait 2.5\n",
                  rc);
    ASSERT_EQ(rc, 0) << log;
    for (const char* page : {"page:PuzzlePromote", "page:PuzzleGame", "page:PuzzleFailed",
                             "page:PuzzleHintAd", "page:PuzzleSuccess", "page:PuzzleReward"})
        EXPECT_TRUE(Has(log, page)) << page << "\n" << log;
    EXPECT_TRUE(Has(log, "EventMap: Puzzle_Failed"));
    EXPECT_TRUE(Has(log, "EventMap: Puzzle_Restart"));
    EXPECT_TRUE(Has(log, "EventMap: AD_Close_Reward")) << "the hint's video was watched to its close";
    EXPECT_TRUE(Has(log, "EventMap: Puzzle_Success"));
    EXPECT_GT(log.rfind("page:PuzzlePromote"), log.rfind("page:PuzzleReward")) << "Continue reopens the list";
    {
        Shot list(shot("list.png"));
        ASSERT_NE(list.s, nullptr);
        EXPECT_TRUE(list.Green(828, 640)) << "the first offer is playable";
        EXPECT_TRUE(list.Yellow(830, 870)) << "the second offer shows its lock";
        Shot fail(shot("fail.png"));
        EXPECT_TRUE(fail.Green(640, 1440)) << "Retry";
        EXPECT_TRUE(fail.Blue(180, 1440)) << "Back";
        Shot reward(shot("reward.png"));
        EXPECT_TRUE(reward.Green(540, 1565)) << "Continue shows once a box is open";
    }
    profile = SavedProfile(data);
    ASSERT_TRUE(profile.is_object());
    const auto& histories = profile["mPuzzleData"]["PuzzleHistories"];
    ASSERT_EQ(histories.size(), 1u);
    EXPECT_TRUE(histories[0]["rwGet"].get<bool>());
    EXPECT_EQ(profile["mPuzzleData"]["PuzzleInfos"][0]["hintType"], 2)
        << "the video watched paid for the hint";
    const double items =
        profile["UserItemDic"]["1"].get<double>() + profile["UserItemDic"]["2"].get<double>();
    EXPECT_GT(items, 5.0) << "the free box granted rotate items or magnets";
    {
        // The box pays what it shows once opened (the contents were hidden and shuffled before the pick).
        const std::string key = "PuzzleRewardWindow: box 0 opens on ";
        auto at = log.find(key);
        ASSERT_NE(at, std::string::npos) << log;
        std::istringstream shown(log.substr(at + key.size(), log.find('\n', at) - at - key.size()));
        double rotates = 3, magnets = 2;
        int type = 0, val = 0;
        char x = 0, comma = 0;
        while (shown >> type >> x >> val) {
            (type == 1 ? rotates : magnets) += val;
            shown >> comma;
        }
        EXPECT_EQ(profile["UserItemDic"]["1"].get<double>(), rotates);
        EXPECT_EQ(profile["UserItemDic"]["2"].get<double>(), magnets);
    }

    // 3. The next day: a new set, today's score back at 0, so the push has nothing playable and the list
    //    shows every offer locked.
    log = RunPlayer(data, kDay2, "nextday",
                    "wait 5.5\nshot " + shot("push2.png") +
                        "\ntap 540 1265\nwait 1\ntap 790 784\nwait 1.5\nshot " + shot("locked.png") + "\n",
                    rc);
    ASSERT_EQ(rc, 0) << log;
    EXPECT_TRUE(Has(log, "page:PuzzlePush"));
    {
        Shot push(shot("push2.png"));
        ASSERT_NE(push.s, nullptr);
        EXPECT_TRUE(push.Green(540, 1265)) << "one button, centred";
        EXPECT_FALSE(push.Blue(200, 1265)) << "no Later without an offer";
        Shot locked(shot("locked.png"));
        EXPECT_TRUE(locked.Yellow(830, 650)) << "the first offer of the day is locked";
        EXPECT_FALSE(locked.Green(828, 640));
    }
    profile = SavedProfile(data);
    EXPECT_EQ(profile["mPuzzleData"]["ActiveCnt"], 2);
}

TEST(PuzzleRun, ATargetLevelIsSolvedWhenTheTargetsAreGoneThoughBlocksRemain) {
    kbtest::TempDir data;
    // The mode open, level 2101 (collect two flowers) in challenge with its hint paid for: the home screen
    // takes the player straight back into it.
    const nlohmann::json item = {{"cfgId", 2}, {"hintType", 2}, {"infoId", 2101}};
    WritePlayer(data, {{"ActiveCnt", 1},
                       {"isUnlock", true},
                       {"PuzzleInChallanging", item},
                       {"PuzzleHistories", nlohmann::json::array()},
                       {"PuzzleInfos", {item}},
                       {"puzzleLevels", nlohmann::json::object()}});
    const auto hint = (data.path() / "hint.png").string();
    const auto solved = (data.path() / "solved.png").string();
    int rc = -1;
    // The hint first (free: paid for before), then the answer that `puzzlegen --script-for 2101` prints.
    const std::string log =
        RunPlayer(data, kDay1, "targets",
                  "wait 8.7\ntap 960 1820\nwait 0.8\nshot " + hint +
                      "\ndrag 144 1570 204 874 0.5\nwait 0.7\ndrag 400 1570 684 826 0.5\nwait 0.7\n"
                      "drag 656 1570 156 1306 0.5\nwait 0.9\nshot " +
                      solved + "\nwait 1.5\n",
                  rc);
    ASSERT_EQ(rc, 0) << log;
    EXPECT_TRUE(Has(log, "page:PuzzleGame")) << log;
    EXPECT_TRUE(Has(log, "EventMap: Puzzle_Success")) << "blocks are left, but no flower: solved\n" << log;
    EXPECT_TRUE(Has(log, "page:PuzzleSuccess"));
    Shot shotSolved(solved);
    ASSERT_NE(shotSolved.s, nullptr);
    // Loose blocks stay on the board (column 1, row 5 is green in this level).
    EXPECT_TRUE(shotSolved.Green(204, 960)) << "a loose block is still on the board";
    const auto profile = SavedProfile(data);
    ASSERT_EQ(profile["mPuzzleData"]["PuzzleHistories"].size(), 1u);
    EXPECT_EQ(profile["mPuzzleData"]["PuzzleHistories"][0]["puzzleItem"]["infoId"], 2101);
}

} // namespace

namespace {

// Launches of one day that end before the home screen (so before the push window) keep the day's
// offers; the launch that reaches home pushes those same offers.
TEST(PuzzleRun, OffersAreMadeOnceADayAcrossLaunchesThatNeverShowThePush) {
    kbtest::TempDir data;
    WritePlayer(data, {{"isUnlock", true}});
    int rc = -1;
    std::string log = RunPlayer(data, kDay1, "early1", "wait 1.5\n", rc);
    ASSERT_EQ(rc, 0) << log;
    ASSERT_FALSE(Has(log, "page:PuzzlePush")) << "the run was to end before the push";
    auto first = SavedProfile(data)["mPuzzleData"];
    ASSERT_EQ(first["ActiveCnt"], 1) << first.dump();
    ASSERT_EQ(first["PuzzleInfos"].size(), 3u);
    for (const char* name : {"early2", "early3"}) {
        log = RunPlayer(data, kDay1 + 60000, name, "wait 1.5\n", rc);
        ASSERT_EQ(rc, 0) << log;
        auto again = SavedProfile(data)["mPuzzleData"];
        EXPECT_EQ(again["ActiveCnt"], 1) << name << ": the day's offers were made again";
        EXPECT_EQ(again["PuzzleInfos"], first["PuzzleInfos"]) << name;
    }
    const auto shot = (data.path() / "push.png").string();
    log = RunPlayer(data, kDay1 + 120000, "home", "wait 8\nshot " + shot + "\n", rc);
    ASSERT_EQ(rc, 0) << log;
    EXPECT_TRUE(Has(log, "page:PuzzlePush")) << log;
    Shot push(shot);
    ASSERT_NE(push.s, nullptr);
    // No offer is playable before today's first score: the push says so, with its OK button.
    EXPECT_TRUE(push.Green(540, 1250)) << "the push's OK button";
    EXPECT_FALSE(push.Green(540, 800)) << "the push's card";
    EXPECT_EQ(SavedProfile(data)["mPuzzleData"]["ActiveCnt"], 1);
}

} // namespace
