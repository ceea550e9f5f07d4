// Every demo in scripts/demo and the kill soak, run against the real program with the shipped ad settings
// (banner shown), each checked at the end its header comment names. A demo whose taps or drags went stale
// (a layout change) fails here: one that plays must place shapes. scripts/demo/normal-game.txt is run and
// checked by GamePlayTest.cpp; returning-player.sh and puzzle-profile.py write the profiles used here.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "DamagedAssets.h"
#include "Players.h"
#include "Shot.h"

namespace fs = std::filesystem;

namespace {

using kbtest::TempDir;

std::string Source(const std::string& rel) {
    const char* src = std::getenv("KB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

std::string Program() {
    return fs::absolute(kbtest::BuildDir() + "/bin/kestro-blocks").string();
}

// Runs a shell line from the source tree, its output (stdout and stderr) into `out`; a stuck demo is
// stopped after ten minutes.
int Shell(const std::string& line, const fs::path& logFile, std::string* out = nullptr) {
    const std::string cmd =
        "cd " + Source("") + " && timeout 600 " + line + " >" + logFile.string() + " 2>&1 </dev/null";
    int rc = std::system(cmd.c_str());
    if (out) {
        std::ifstream in(logFile);
        std::stringstream s;
        s << in.rdbuf();
        *out = s.str();
    }
    fs::remove(logFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every "windows" line of a run, in order.
std::vector<std::string> WindowLines(const std::string& log) {
    std::vector<std::string> out;
    const std::string key = "script: windows: ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t from = at + key.size();
        out.push_back(log.substr(from, log.find('\n', from) - from));
    }
    return out;
}

// The saved Normal game's board, one character a cell ('#' filled), "" when there is none.
std::string SavedBoard(const TempDir& data) {
    kb::PrefsInfo profile = kbtest::ReadProfile(data);
    std::string out;
    if (!profile.mGameData || !profile.mGameData->gameDataDic)
        return out;
    auto it = profile.mGameData->gameDataDic->find(kb::GameType::Normal);
    if (it == profile.mGameData->gameDataDic->end() || !it->second || !it->second->puzzlePanelLst)
        return out;
    for (const auto& row : *it->second->puzzlePanelLst)
        for (const auto& cell : row)
            out += cell.type == kb::BlockType::normal ? '#' : '.';
    return out;
}

struct Ran {
    const TempDir& data;
    const fs::path& shots;
    kbtest::RunResult run;
};

// A script demo: the profile its header names (a shell line, DIR the data folder), the arguments it names.
struct ScriptDemo {
    const char* file;
    const char* profile;
    const char* args;
    std::function<void(const Ran&)> check;
    // Run against a copy of the streaming assets whose Shop package cannot load (a damaged install).
    bool brokenShop = false;
};

// The banner lies across the bottom of a shot at 9:16: its panel colour fills the strip between its
// small board and its label.
void ExpectBannerIn(const fs::path& png) {
    kbtest::Shot shot(png.string());
    ASSERT_TRUE(shot.ok()) << png;
    EXPECT_GT(shot.Share({48, 57, 107}, 6, 140, 1804, 1080, 1916), 0.4) << png << ": no banner at the bottom";
}

const char* kReturning = "scripts/demo/returning-player.sh DIR";
const char* kClock = "--clock 1773144000000";

const ScriptDemo kScriptDemos[] = {
    {"drag-across-resize.script", kReturning, "--window 540x960 --seed 7",
     [](const Ran& r) {
         const std::string board = SavedBoard(r.data);
         EXPECT_NE(board.find('#'), std::string::npos) << "the held shape did not land";
         for (const char* shot :
              {"drag-resize-before.png", "drag-resize-after.png", "drag-resize-landed.png"})
             EXPECT_TRUE(fs::exists(r.shots / shot)) << shot;
     }},
    {"leaderboard-back.script", kReturning, "",
     [](const Ran& r) {
         EXPECT_EQ(WindowLines(r.run.log),
                   (std::vector<std::string>{"HOME platform:Leaderboard", "HOME", "HOME DIALOG"}));
     }},
    {"leaderboard.script", "scripts/demo/returning-player.sh DIR 2 endgame", "",
     [](const Ran& r) {
         EXPECT_TRUE(r.run.Logged("page:GAME_FAILED")) << "the saved game did not end";
         // The new best tops the all-time page from the in-game settings and from home.
         static const std::regex shown(
             R"re(leaderboard CgkIkestroBlocks01 "All time": 1 runs, first ([0-9]+) \(best\))re");
         int pages = 0;
         for (std::sregex_iterator it(r.run.log.begin(), r.run.log.end(), shown), end; it != end;
              ++it, ++pages)
             EXPECT_GT(std::stoi((*it)[1]), 150) << "the bar's points make the new best";
         EXPECT_GE(pages, 2) << "the leaderboard with the new best from both buttons";
         EXPECT_TRUE(r.run.Logged("page:HOME"));
     }},
    {"picture-memory.script", kReturning, "",
     [](const Ran& r) {
         EXPECT_EQ(r.run.Windows(), "HOME");
         EXPECT_TRUE(fs::exists(r.shots / "memory-preload.png") && fs::exists(r.shots / "memory-home.png"));
     }},
    {"puzzle-hint.script", "python3 scripts/demo/puzzle-profile.py DIR hint", kClock,
     [](const Ran& r) {
         EXPECT_TRUE(r.run.Logged("page:PuzzleGame"));
         EXPECT_TRUE(r.run.Logged("Call Click obj:btnHint")) << "the hint button was not tapped";
         // The paid hint draws its answer over the board: the board is not as it was before the tap.
         kbtest::Shot before((r.shots / "puzzle-level-targets.png").string()),
             hint((r.shots / "puzzle-hint.png").string());
         ASSERT_TRUE(before.ok() && hint.ok());
         int changed = 0;
         for (float y = 450; y < 1400; y += 24)
             for (float x = 60; x < 1020; x += 24)
                 changed += !before.At(x, y).Near(hint.At(x, y), 12);
         EXPECT_GT(changed, 40) << "no hint on the board";
     }},
    {"puzzle.script", "python3 scripts/demo/puzzle-profile.py DIR", kClock,
     [](const Ran& r) {
         const std::string& log = r.run.log;
         for (const char* step : {"page:PuzzlePush", "page:PuzzleGame", "EventMap: Puzzle_Success",
                                  "page:PuzzleSuccess", "page:PuzzleReward"})
             EXPECT_TRUE(Has(log, step)) << step;
         EXPECT_TRUE(Has(log, "PuzzleRewardWindow: box 0 opens on ")) << "a reward box was picked";
         EXPECT_GT(log.rfind("page:PuzzlePromote"), log.rfind("page:PuzzleReward"))
             << "Continue ends on the list of today's offers";
     }},
    {"rest.txt", kReturning, "--stats",
     [](const Ran& r) {
         EXPECT_TRUE(r.run.Logged("page:GAME")) << "the game screen at rest";
         EXPECT_TRUE(r.run.Logged("stats: ")) << "the figures printed at quit";
     }},
    {"shop-unavailable.script", kReturning, "",
     [](const Ran& r) {
         // A whole install: the tap reaches the shop button, and the shop opens.
         EXPECT_TRUE(r.run.Logged("Call Click obj:BtnShop")) << "the tap missed the shop button";
         EXPECT_EQ(r.run.Windows(), "ShopMain");
     }},
    {"shop-unavailable.script", kReturning, "",
     [](const Ran& r) {
         // The damaged install the demo is about: home stays, the tip says so over it, then goes.
         EXPECT_TRUE(r.run.Logged("Call Click obj:BtnShop")) << "the tap missed the shop button";
         EXPECT_TRUE(r.run.Logged(
             "@WindowManager cannot open ShopMain: its package Shop could not be loaded; HOME stays open"));
         EXPECT_EQ(WindowLines(r.run.log), (std::vector<std::string>{"HOME TIPS", "HOME"}));
         kbtest::Shot before((r.shots / "home-before-shop.png").string()),
             tip((r.shots / "home-shop-tip.png").string());
         ASSERT_TRUE(before.ok() && tip.ok());
         // Home's blue stays around the tip's dark panel across the middle, which home alone does not show.
         auto homeBlue = [](kbtest::Rgb c) { return c.b > c.r + 60 && c.b > c.g + 40; };
         auto tipPanel = [](kbtest::Rgb c) { return c.r < 50 && c.g < 50 && c.b < 90; };
         EXPECT_GT(tip.ShareWhere(homeBlue), 0.5) << "home is gone behind the tip";
         EXPECT_LT(before.ShareWhere(tipPanel, 100, 1190, 980, 1300), 0.1);
         EXPECT_GT(tip.ShareWhere(tipPanel, 100, 1190, 980, 1300), 0.5) << "no tip on screen";
         ExpectBannerIn(r.shots / "home-before-shop.png");
         ExpectBannerIn(r.shots / "home-shop-tip.png");
     },
     true},
    {"shop.txt", kReturning, "",
     [](const Ran& r) {
         kb::PrefsInfo profile = kbtest::ReadProfile(r.data);
         EXPECT_FLOAT_EQ(profile.UserItemDic[static_cast<int>(kb::ItemType::Magnet)], 5)
             << "2 magnets and the bag of 3";
     }},
    {"star-box-open.txt", kReturning, "",
     [](const Ran& r) {
         EXPECT_TRUE(r.run.Logged("page:RewardGet")) << "the star box's reward window";
         EXPECT_TRUE(fs::exists(r.shots / "star-box-opened.png"));
     }},
};

// Shots go into the test's own folder, whatever path the demo names.
std::string LocalShots(const std::string& text, const fs::path& shots) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("shot ", 0) == 0)
            line = "shot " + (shots / fs::path(line.substr(5)).filename()).string();
        out += line + "\n";
    }
    return out;
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

void PrintTo(const ScriptDemo& demo, std::ostream* os) {
    *os << demo.file << (demo.brokenShop ? " (damaged Shop package)" : "");
}

class DemoScript : public testing::TestWithParam<ScriptDemo> {};

TEST_P(DemoScript, ReachesItsStatedEndWithTheShippedAds) {
    const ScriptDemo& demo = GetParam();
    TempDir data;
    const fs::path shots = data.path().parent_path() / (data.path().filename().string() + "-shots");
    fs::create_directories(shots);
    std::string profile = demo.profile;
    Replace(profile, "DIR", data.str());
    std::string said;
    ASSERT_EQ(
        Shell(profile, data.path().parent_path() / (data.path().filename().string() + "-profile.log"), &said),
        0)
        << said;
    ASSERT_FALSE(fs::exists(data.path() / "localAdNetwork.json")) << "the shipped ad settings";

    std::ifstream in(Source("scripts/demo/") + demo.file);
    ASSERT_TRUE(in) << demo.file;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const fs::path script = data.path().parent_path() / (data.path().filename().string() + ".script");
    std::ofstream(script) << LocalShots(text, shots);
    TempDir assets;
    const std::string damaged = demo.brokenShop ? " " + kbtest::WithBrokenShop(assets) : std::string();
    Ran ran{data, shots,
            kbtest::RunApp(data, "--frames 100000 --script " + script.string() + " " + demo.args + damaged)};
    fs::remove(script);
    ASSERT_EQ(ran.run.exitCode, 0) << ran.run.log;
    EXPECT_TRUE(ran.run.Logged("EventMap: AD_Show_Banner")) << "the banner showed";
    demo.check(ran);
    if (HasFailure())
        ADD_FAILURE() << "log of " << demo.file << ":\n" << ran.run.log.substr(0, 200000);
}

std::string DemoName(const testing::TestParamInfo<ScriptDemo>& info) {
    std::string name;
    for (const char* c = info.param.file; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return info.param.brokenShop ? name + "_damagedShop" : name;
}

INSTANTIATE_TEST_SUITE_P(EveryDemo, DemoScript, testing::ValuesIn(kScriptDemos), DemoName);

// Every file of scripts/demo is run by a test here (or, normal-game.txt, by GamePlayTest.cpp), or writes
// the profiles they use: a demo added without its check fails.
TEST(DemoScripts, EveryDemoHasItsRun) {
    std::set<std::string> covered = {"normal-game.txt",   "returning-player.sh", "puzzle-profile.py",
                                     "damaged-bundle.sh", "online-session.sh",   "save-failed-tip.txt",
                                     "screen-shapes.sh"};
    for (const ScriptDemo& demo : kScriptDemos)
        covered.insert(demo.file);
    for (const auto& entry : fs::directory_iterator(Source("scripts/demo")))
        EXPECT_TRUE(covered.count(entry.path().filename().string())) << entry.path() << " is run by no test";
}

// The shell demos that bring everything they need: run as they are, their printed end checked.
TEST(DemoShell, DamagedBundleIsRepairedAtTheNextStart) {
    TempDir work;
    std::string out;
    ASSERT_EQ(Shell("bash scripts/demo/damaged-bundle.sh " + Program(), work.path() / "log", &out), 0) << out;
    EXPECT_TRUE(Has(out, "cannot be trusted")) << out;
    EXPECT_TRUE(Has(out, "the private copy is whole again")) << out;
    EXPECT_TRUE(Has(out, "script: windows: GAME")) << "the second start lands in the tutorial\n" << out;
}

TEST(DemoShell, OnlineSessionDeliversEveryEventAndUsesTheRemoteThreshold) {
    TempDir work;
    std::string out;
    ASSERT_EQ(Shell("bash scripts/demo/online-session.sh " + Program(), work.path() / "log", &out), 0) << out;
    EXPECT_TRUE(Has(out, "product configuration: Hell")) << out;
    EXPECT_TRUE(Has(out, "events delivered")) << out;
    EXPECT_TRUE(Has(out, "left in the store: 0")) << out;
}

// The kill soak, shortened to a few runs: nothing saved goes back, and the runs place shapes.
TEST(DemoShell, ASoakOfAFewKilledRunsLosesNothingAndPlays) {
    TempDir work;
    std::string out;
    const int rc = Shell("bash scripts/soak.sh " + fs::absolute(kbtest::BuildDir()).string() + " 4",
                         work.path() / "log", &out);
    EXPECT_EQ(rc, 0) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("runs whose placements moved the saved score ([0-9]+)")))
        << out;
    EXPECT_GT(std::stoi(m[1]), 0) << out;
}

// The tip that progress cannot be saved, with a data folder the game cannot write, as the demo's header
// runs it: as root, without the file capabilities that would let root write anyway.
TEST(DemoShell, SaveFailedTipShowsOverHomeWhenTheDataFolderIsReadOnly) {
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs root and setpriv, as the demo's header says";
    TempDir data, work;
    std::string out;
    // A first run makes the folder a returning player's, then it turns read-only.
    ASSERT_EQ(Shell("scripts/demo/returning-player.sh " + data.str(), work.path() / "profile.log", &out), 0)
        << out;
    const fs::path script = work.path() / "tip.script";
    std::ofstream(script) << "wait 5\nquit\n";
    ASSERT_EQ(kbtest::RunApp(data, "--frames 100000 --script " + script.string()).exitCode, 0);
    std::ifstream in(Source("scripts/demo/save-failed-tip.txt"));
    std::ofstream(script) << LocalShots(
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, work.path());
    fs::permissions(data.path(), fs::perms(0555));
    const int rc = Shell("setpriv --inh-caps=-dac_override,-dac_read_search "
                         "--bounding-set=-dac_override,-dac_read_search env KB_DEBUG_LOG=1 " +
                             Program() + " --headless --frames 100000 --data-dir " + data.str() +
                             " --script " + script.string(),
                         work.path() / "run.log", &out);
    fs::permissions(data.path(), fs::perms(0755));
    ASSERT_EQ(rc, 0) << out;
    EXPECT_TRUE(Has(out, "page:HOME")) << out;
    EXPECT_TRUE(Has(out, "EventMap: AD_Show_Banner")) << "the banner showed";
    EXPECT_TRUE(fs::exists(work.path() / "save-failed-tip.png"));
    EXPECT_TRUE(Has(out, "start-up: the save-failure tip is on screen")) << out;
}

// Home, the settings, the exit dialog and a game on each of the four screen shapes in a real window (a
// case a shape, side by side); the demo writes into docs/screenshots beside it, so it runs from a copy
// of its folders here.
class ScreenShapesDemo : public testing::TestWithParam<const char*> {};

TEST_P(ScreenShapesDemo, TakesEveryScreen) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string size = GetParam();
    TempDir tree;
    fs::create_directories(tree.path() / "scripts/demo");
    fs::create_directories(tree.path() / "docs/screenshots");
    fs::copy_file(Source("scripts/demo/screen-shapes.sh"), tree.path() / "scripts/demo/screen-shapes.sh");
    std::string out;
    ASSERT_EQ(Shell("bash " + (tree.path() / "scripts/demo/screen-shapes.sh").string() + " " + Program() +
                        " " + size,
                    tree.path() / "run.log", &out),
              0)
        << out;
    for (const char* screen : {"home", "settings", "dialog", "game"}) {
        const fs::path png = tree.path() / "docs/screenshots" / ("shape-" + size + "-" + screen + ".png");
        EXPECT_TRUE(kbtest::Shot(png.string()).ok()) << png;
    }
}

INSTANTIATE_TEST_SUITE_P(DemoShell, ScreenShapesDemo,
                         testing::Values("1080x2400", "1200x1600", "1280x720", "540x960"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string("Window") + info.param;
                         });

} // namespace
