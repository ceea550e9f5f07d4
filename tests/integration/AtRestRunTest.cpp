// The real program, headless, with the shipped ad settings (banner shown): once a screen's opening
// motion is over it presents nothing for 3 s, or no more than its designed decorative rate where it
// animates on purpose, and the loop wakes only for what is due. The frame figures come from the
// script's "frames" line: presents, and the loop steps a window would have woken for.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "AppRun.h"
#include "CaseName.h"
#include "Shot.h"

namespace {

using kbtest::TempDir;
using nlohmann::json;

struct Profile {
    float stars = 2;          // 5 fill the star box
    bool endgame = false;     // a saved Normal game that one bar ends
    int best = 0;             // every high score (0: none yet)
    bool puzzleOpen = false;  // the challenges open, one offer
    bool inChallenge = false; // ... and that offer's level under way
};

// The save store as plain JSON, the way the demo profiles write it (the game encrypts it when it
// next writes).
void WriteProfile(const TempDir& data, const Profile& p) {
    json prefs = {{"appOpenCnt", 5},
                  {"HasFinishGuide", true},
                  {"HasInitCheck", true},
                  {"EnableSelectMode", false},
                  {"UserItemDic", {{"1", 3.0}, {"2", 2.0}, {"3", p.stars}}}};
    if (p.endgame) {
        json rows = json::array();
        for (int y = 0; y < 10; ++y) {
            json row = json::array();
            for (int x = 0; x < 10; ++x) {
                const bool filled = y < 9 ? (x + y) % 2 == 1 : x >= 2;
                row.push_back({{"life", filled ? 1 : 0}, {"icon", ""}, {"type", filled ? 0 : 4}});
            }
            rows.push_back(row);
        }
        prefs["mGameData"] = {
            {"gameType", 0},
            {"gameDataDic",
             {{"0", {{"puzzlePanelLst", rows}, {"puzzlePrepareList", {1, 9, 10, -1}}, {"score", 150}}}}}};
    }
    if (p.best > 0) {
        json dic;
        for (int type = 0; type < 5; ++type)
            dic[std::to_string(type)] = {{"score", p.best}};
        prefs["mScoreData"] = {{"ScoreDic", dic}};
    }
    if (p.puzzleOpen) {
        const json offer = {{"cfgId", 2}, {"hintType", 2}, {"infoId", 2101}};
        prefs["mPuzzleData"] = {{"ActiveCnt", 1},
                                {"isUnlock", true},
                                {"PuzzleHistories", json::array()},
                                {"PuzzleInfos", {offer}},
                                {"puzzleLevels", json::object()}};
        if (p.inChallenge)
            prefs["mPuzzleData"]["PuzzleInChallanging"] = offer;
    }
    const json store = {{"StringData",
                         {{{"Key", "user_GamePrefs"}, {"Value", prefs.dump()}},
                          {{"Key", "user_KEY_USER_LANG"}, {"Value", "en"}}}},
                        {"IntData", json::array()},
                        {"UintData", json::array()},
                        {"FloatData", json::array()},
                        {"BoolData", json::array()},
                        {"LongData", json::array()}};
    std::ofstream(data.path() / "prefsData.txt") << store.dump();
    std::ofstream(data.path() / "localAdNetwork.json") << "{}"; // the shipped settings
}

struct Frames {
    double seconds = 0;
    long presented = -1, steps = -1;
};

Frames ReadFrames(const std::string& log) {
    static const std::regex line(R"(script: frames: ([0-9.]+) s, ([0-9]+) presented, ([0-9]+) loop steps)");
    Frames f;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        f = {std::stod((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])};
    return f;
}

std::string TopWindow(const std::string& windows) {
    auto at = windows.rfind(' ');
    return at == std::string::npos ? windows : windows.substr(at + 1);
}

// Design coordinates with the banner at the foot of the screen.
constexpr const char* kToGame = "wait 5\ntap 540 1170\nwait 3\n";
constexpr const char* kToGameOver =
    "wait 5\ntap 540 1170\nwait 1.5\ndrag 144 1450 205 1520 0.5\nwait 1\ntap 752 1729\nwait 7\n";
constexpr const char* kToPuzzleList =
    "wait 6\ntap 790 700\nwait 2\ntap 540 1254\nwait 2\ntap 790 700\nwait 2\n";

struct Case {
    const char* what;
    Profile profile;
    std::string reach; // script lines that open the screen and let its opening motion end
    std::string top;   // the window on top while measuring
    long maxPresented; // over the 3 s at rest
    long maxSteps;     // loop steps over the 3 s (-1: not checked)
    bool banner;       // the banner shows on this screen
    const char* clock; // --clock, for the challenges' day
};

std::vector<Case> Cases() {
    const Profile plain;
    Profile fullBox;
    fullBox.stars = 7;
    Profile record;
    record.endgame = true;
    Profile noRecord = record;
    noRecord.best = 5000;
    Profile puzzleList;
    puzzleList.puzzleOpen = true;
    Profile puzzleLevel = puzzleList;
    puzzleLevel.inChallenge = true;
    return {
        // The game screen is still: no frame, and the loop wakes only for the script's own timer.
        {"game screen", plain, kToGame, "GAME", 0, 3, true, nullptr},
        // The full star box wiggles by design, at 10 frames a second at most.
        {"game screen, full star box", fullBox, kToGame, "GAME", 3 * 10 + 1, 3 * 10 + 1, true, nullptr},
        // Confetti and the title's loop: decorative, 20 frames a second at most (the loop steps once
        // more right after a frame whose batches changed in number).
        {"game over, new record", record, kToGameOver, "GAME_FAILED", 3 * 20 + 1, 3 * 20 + 4, false, nullptr},
        {"game over, no record", noRecord, kToGameOver, "GAME_FAILED", 3 * 20 + 1, 3 * 20 + 4, false,
         nullptr},
        // Home's Play shine sweeps 0.6 s of every 2.5 s at 20 frames a second: at most two sweeps.
        {"home", plain, "wait 8\n", "HOME", 2 * (12 + 2), -1, true, nullptr},
        // Over home the shine and the home's clock are unseen: nothing moves and nothing is due but the
        // script's own timer (the puzzle list's clock ticks once a second).
        {"settings over home", plain, "wait 5\ntap 210 1530\nwait 2\n", "SETTING", 0, 3, false, nullptr},
        {"leaderboard over home", plain, "wait 5\ntap 866 1530\nwait 2\n", "platform:Leaderboard", 0, 3,
         false, nullptr},
        {"puzzle list over home", puzzleList, kToPuzzleList, "PuzzlePromote", 0, 4, false, "1773144000000"},
        {"puzzle level over home", puzzleLevel, "wait 8\n", "PuzzleGame", 0, 3, false, "1773144000000"},
    };
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// One case a screen, so the screens run side by side.
class AtRestRun : public testing::TestWithParam<Case> {};

TEST_P(AtRestRun, EachScreenPresentsNothingOrItsDecorativeRateAtRestAndTheLoopSleeps) {
    const Case& c = GetParam();
    TempDir data;
    WriteProfile(data, c.profile);
    const auto shot = data.path().parent_path() / (data.path().filename().string() + "-rest.png");
    auto run = kbtest::RunScript(
        data, c.reach + "windows\nstats\nwait 3\nframes\nshot " + shot.string() + "\nquit\n",
        c.clock ? std::string("--clock ") + c.clock : std::string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_EQ(TopWindow(run.Windows()), c.top) << run.Windows();
    const Frames f = ReadFrames(run.log);
    ASSERT_GE(f.presented, 0) << run.log;
    EXPECT_NEAR(f.seconds, 3.0, 0.05);
    EXPECT_LE(f.presented, c.maxPresented);
    if (c.maxSteps >= 0) {
        EXPECT_LE(f.steps, c.maxSteps);
    }
    kbtest::Shot s(shot.string());
    std::filesystem::remove(shot);
    ASSERT_TRUE(s.ok());
    if (c.banner) { // the banner's yellow "Test ad" button at the foot of the screen
        EXPECT_GT(s.ShareWhere([](kbtest::Rgb p) { return p.r > 200 && p.g > 150 && p.b < 120; }, 860, 1820,
                               1060, 1900),
                  0.2);
    }
}

INSTANTIATE_TEST_SUITE_P(EachScreen, AtRestRun, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return kbtest::CaseName(info.param.what);
                         });

} // namespace
