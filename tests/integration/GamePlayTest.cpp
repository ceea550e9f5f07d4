// A whole endless game played through the real program, headless, by an input script: fast drags,
// rotate mode with a turned corner, a magnet, game over and the failure window; and a game killed
// mid-way that comes back with the same board, colours included.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppRun.h"
#include "Players.h"
#include "defs/App.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"

namespace {

using kbtest::RunApp;
using kbtest::TempDir;

// The board of the played game, '.' free: a bar of three fits row 8 (no line completes), the
// corner fits only as it is at the left; once the magnet has pulled the columns down only a
// turned corner fits, at the top left; after it, the big squares fit nowhere.
const std::vector<std::string> kBoard = {
    "###.#####.", "##..#####.", "#####.##..", ".########.", "..#######.",
    "######.##.", "####.#.##.", "#######.#.", "####...##.", "#########.",
};

void WritePlayer(const TempDir& data, const std::vector<std::string>& rows, const std::vector<int>& slots) {
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsManager::SetDataFolder(data.str());
    Kestro::Prefs::PrefsHelper::Init();
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.ResetForTests();
    user.Init();
    user.Prefs().HasFinishGuide = true;
    user.SetLevel(10);
    user.SetBlockRotate(2);
    user.SetMagnet(1);
    auto game = std::make_shared<kb::SingleGameData>();
    game->puzzlePanelLst = std::make_shared<kb::BlockBoard>();
    for (const auto& r : rows) {
        kb::BlockRow row;
        for (char c : r)
            row.push_back(c == '.' ? kb::BlockInfo{} : kb::BlockInfo{1, "", kb::BlockType::normal, 0});
        game->puzzlePanelLst->push_back(std::move(row));
    }
    game->puzzlePrepareList = std::make_shared<kb::SlotList>(slots.begin(), slots.end());
    auto all = std::make_shared<kb::BlockGameData>();
    all->gameType = kb::GameType::Normal;
    all->gameDataDic.emplace();
    (*all->gameDataDic)[kb::GameType::Normal] = game;
    user.Prefs().mGameData = all;
    user.Save(false);
    Kestro::app().Get<Kestro::Prefs::PrefsManager>().ManualySave();
    user.ResetForTests();
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
}

using kbtest::ReadProfile;

std::string Source(const std::string& rel) {
    const char* src = std::getenv("KB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

struct Picture {
    SDL_Surface* s = nullptr;
    explicit Picture(const std::string& path) {
        if (SDL_Surface* raw = IMG_Load(path.c_str())) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() {
        if (s)
            SDL_FreeSurface(s);
    }
    // The pixel at a design point (1080 x 1920 scaled to the picture).
    std::array<int, 3> At(float dx, float dy) const {
        int x = static_cast<int>(dx * static_cast<float>(s->w) / 1080.0f);
        int y = static_cast<int>(dy * static_cast<float>(s->h) / 1920.0f);
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }
};

// Board cell centres in design coordinates, with the banner.
float CellX(int x) {
    return kbtest::GameLayout{}.CellX(static_cast<float>(x));
}
float CellY(int y) {
    return kbtest::GameLayout{}.CellY(static_cast<float>(y));
}

// The demo script plays the whole game: this test runs it and checks the end of the game.
TEST(GamePlay, AScriptPlaysAWholeNormalGameToGameOver) {
    TempDir data;
    WritePlayer(data, kBoard, {11, 3, 10, 10});
    const auto shots = data.path() / "shots";
    std::filesystem::create_directories(shots);
    std::string script = Source("scripts/demo/normal-game.txt");
    std::ifstream in(script);
    ASSERT_TRUE(in) << script;
    // The demo writes its shots into docs/screenshots; here they go into the test's own folder.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t at = 0; (at = text.find("docs/screenshots/", at)) != std::string::npos;)
        text.replace(at, 17, shots.string() + "/");
    const auto local = data.path() / "game.script";
    std::ofstream(local) << text;
    auto run = RunApp(data, "--seed 7 --frames 3000 --script " + local.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;

    kb::PrefsInfo profile = ReadProfile(data);
    // One rotation spent on the turned corner, the magnet used once.
    EXPECT_FLOAT_EQ(profile.UserItemDic.count(static_cast<int>(kb::ItemType::BlockRotate))
                        ? profile.UserItemDic[static_cast<int>(kb::ItemType::BlockRotate)]
                        : -1,
                    1);
    EXPECT_FLOAT_EQ(profile.UserItemDic.count(static_cast<int>(kb::ItemType::Magnet))
                        ? profile.UserItemDic[static_cast<int>(kb::ItemType::Magnet)]
                        : -1,
                    0);
    // The game ended: the saved game is fresh and its points are the record.
    auto game = (*profile.mGameData->gameDataDic)[kb::GameType::Normal];
    ASSERT_TRUE(game);
    EXPECT_EQ(game->score, 0);
    auto best = profile.mScoreData->ScoreDic[kb::HighScoreType::LifeHighScore];
    ASSERT_TRUE(best);
    EXPECT_GT(best->score, 0);
    // The finished game's record stays beside the fresh one: played again it ends stuck, with the score
    // the game ended with.
    ASSERT_FALSE(game->record.empty());
    const auto recordFile = data.path() / "finished.kbr";
    std::ofstream(recordFile) << game->record << "\n";
    auto replay = RunApp(data, "--replay " + recordFile.string());
    ASSERT_EQ(replay.exitCode, 0) << replay.log;
    EXPECT_NE(replay.log.find(", game over\n"), std::string::npos) << replay.log;
    EXPECT_NE(replay.log.find("score " + std::to_string(best->score) + "\n"), std::string::npos) << replay.log;

    // On screen: the corner turned and placed at the top left, the board greyed, the failure window.
    Picture turned((shots / "game-rotated.png").string());
    ASSERT_TRUE(turned.s);
    Picture over((shots / "game-over-board.png").string());
    ASSERT_TRUE(over.s);
    auto grey = [](std::array<int, 3> p) { return std::abs(p[0] - p[1]) < 24 && std::abs(p[1] - p[2]) < 24; };
    EXPECT_TRUE(grey(over.At(CellX(5), CellY(5)))) << "a filled cell is greyed";
    Picture failed((shots / "game-failed.png").string());
    ASSERT_TRUE(failed.s);
    EXPECT_NE(failed.At(540, 960), over.At(540, 960)) << "the failure window covers the board";
}

pid_t Spawn(const TempDir& data, const std::string& args, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string cmd = kbtest::BuildDir() + "/bin/kestro-blocks --headless --data-dir " + data.str() +
                          " " + args + " >" + log + " 2>&1";
        execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

TEST(GamePlay, AGameKilledMidWayComesBackWithTheSameBoardAndColours) {
    TempDir data;
    WritePlayer(data, kBoard, {11, 3, 10, 10});
    const auto before = data.path() / "before.png";
    const auto after = data.path() / "after.png";
    const auto script = data.path() / "kill.script";
    // Into the game, the bar of three with a fast drag, a shot, then the program is killed.
    std::ofstream(script) << "wait 4.5\ntap 540 1230\nwait 1.5\n"
                          << "drag " << kbtest::GameLayout{}.Slot(1) << " "
                          << kbtest::GameLayout{}.Finger(5, 8) << " 0.1\nwait 1.0\nshot " << before.string()
                          << "\nwait 600\n";
    const auto log = data.path().parent_path() / (data.path().filename().string() + ".kill.log");
    pid_t pid = Spawn(data, "--seed 3 --script " + script.string(), log.string());
    ASSERT_GT(pid, 0);
    // Waits (bounded) until the shot is there and reads as a whole picture; the game has saved the
    // placement long before (at the drop, a second of game time earlier).
    auto readable = [&] {
        if (!std::filesystem::exists(before))
            return false;
        SDL_Surface* img = IMG_Load(before.string().c_str());
        if (img)
            SDL_FreeSurface(img);
        return img != nullptr;
    };
    for (int i = 0; i < 6000 && !readable(); ++i)
        usleep(10000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove(log);
    ASSERT_TRUE(std::filesystem::exists(before));

    std::ofstream(script) << "wait 4.5\ntap 540 1230\nwait 1.5\nshot " << after.string() << "\nquit\n";
    auto run = RunApp(data, "--seed 3 --frames 2000 --script " + script.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    Picture a(before.string()), b(after.string());
    ASSERT_TRUE(a.s && b.s);
    int differing = 0, placed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // A few points per cell: its centre and near its corners.
            for (auto [ox, oy] : {std::pair{0, 0}, {-30, -30}, {30, 30}}) {
                auto pa = a.At(CellX(x) + ox, CellY(y) + oy), pb = b.At(CellX(x) + ox, CellY(y) + oy);
                differing += pa != pb;
            }
        }
    EXPECT_EQ(differing, 0) << "the restored board looks as it was left";
    // The bar landed on row 8 and kept its own colour, not the spread colours of older saves.
    for (int x = 4; x <= 6; ++x)
        placed += a.At(CellX(x), CellY(8)) == a.At(CellX(4), CellY(8));
    EXPECT_EQ(placed, 3);
    EXPECT_NE(a.At(CellX(4), CellY(8)), a.At(CellX(4), CellY(7)));
}

// The board as `--replay` prints it: per cell its life and colour letter ('.' and a space when free).
std::string BoardText(const kb::BlockBoard& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (const auto& c : row) {
            if (c.type == kb::BlockType::empty) {
                out += ". ";
            } else {
                out += static_cast<char>('0' + c.life);
                out += c.color >= 1 && c.color <= 8 ? static_cast<char>('a' + c.color - 1) : '?';
            }
            if (!c.icon.empty())
                out += '*';
        }
        out += '\n';
    }
    return out;
}

// A game is its seed and its moves: a scripted real game (shipped ad settings, banner shown) saves its
// record beside the board, and `--replay` of that record prints the very board and score saved.
TEST(GamePlay, TheSavedRecordOfAPlayedGameReplaysToItsBoardAndScore) {
    TempDir data;
    WritePlayer(data, kBoard, {11, 3, 10, 10});
    std::ofstream(data.path() / "localAdNetwork.json") << "{}"; // the shipped settings
    const auto shot = data.path() / "played.png";
    // Into the game and the bar of three onto row 8. With the banner the board is smaller: its cells
    // are 84.6 units from (120, 426).
    auto cellX = [](int x) { return 120.0f + 84.6f * (static_cast<float>(x) + 0.5f); };
    auto cellY = [](int y) { return 426.0f + 84.4f * (static_cast<float>(y) + 0.5f); };
    auto run =
        kbtest::RunScript(data,
                          "wait 4.5\ntap 540 1230\nwait 1.5\ndrag 408 1450 585 1444 0.1\nwait 1.0\nshot " +
                              shot.string() + "\nwindows\nquit\n",
                          "--seed 5");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.Windows().find("GAME"), std::string::npos) << run.Windows();

    kb::PrefsInfo profile = ReadProfile(data);
    auto game = (*profile.mGameData->gameDataDic)[kb::GameType::Normal];
    ASSERT_TRUE(game && game->puzzlePanelLst);
    ASSERT_FALSE(game->record.empty()) << "the saved game keeps its record";
    EXPECT_NE(game->record.find("moves=p"), std::string::npos) << game->record;
    EXPECT_GT(game->score, 0);
    // On screen: the bar landed on row 8 in one colour of its own.
    Picture played(shot.string());
    ASSERT_TRUE(played.s);
    EXPECT_EQ(played.At(cellX(4), cellY(8)), played.At(cellX(6), cellY(8)));
    EXPECT_NE(played.At(cellX(4), cellY(8)), played.At(cellX(4), cellY(7)));
    EXPECT_EQ((*game->puzzlePanelLst)[8][5].type, kb::BlockType::normal);

    const auto recordFile = data.path() / "game.kbr";
    std::ofstream(recordFile) << game->record << "\n";
    auto replay = RunApp(data, "--replay " + recordFile.string());
    ASSERT_EQ(replay.exitCode, 0) << replay.log;
    EXPECT_NE(replay.log.find(BoardText(*game->puzzlePanelLst)), std::string::npos)
        << replay.log << "\nsaved:\n"
        << BoardText(*game->puzzlePanelLst);
    EXPECT_NE(replay.log.find("score " + std::to_string(game->score) + "\n"), std::string::npos)
        << replay.log;
    const auto& slots = *game->puzzlePrepareList;
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_NE(replay.log.find("slots " + std::to_string(slots[0]) + " " + std::to_string(slots[1]) + " " +
                              std::to_string(slots[2]) + " holder " + std::to_string(slots[3])),
              std::string::npos)
        << replay.log;

    // A record that is not one is refused with its reason.
    std::ofstream(recordFile) << "not a record\n";
    auto bad = RunApp(data, "--replay " + recordFile.string());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.log.find("not a game record"), std::string::npos) << bad.log;
}

} // namespace
