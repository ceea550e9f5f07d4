// The real program on four screen shapes: the game's board, tray and top bar sit where the layout puts
// them, the background fills the whole screen (no bars), and a drag held through a window resize lands
// where the finger is.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "AppRun.h"
#include "Players.h"

namespace {

using kbtest::TempDir;

// A returning player (tutorial done), as the plain JSON save store the game reads and then encrypts.
void WritePlainReturningPlayer(const TempDir& data) {
    std::ofstream(data.path() / "prefsData.txt")
        << R"({"StringData":[{"Key":"user_GamePrefs","Value":"{\"appOpenCnt\":5,\"HasFinishGuide\":true,)"
           R"(\"HasInitCheck\":true,\"EnableSelectMode\":false,\"UserItemDic\":{\"1\":3.0,\"2\":2.0}}"},)"
           R"({"Key":"user_KEY_USER_LANG","Value":"en"}],"IntData":[],"UintData":[],"FloatData":[],)"
           R"("BoolData":[],"LongData":[]})";
}

kbtest::RunResult RunAtSize(const TempDir& data, const std::string& window, const std::string& script) {
    auto file = data.path() / "run.script";
    std::ofstream(file) << script;
    return kbtest::RunApp(data, "--seed 7 --frames 100000 --window " + window + " --script " + file.string());
}

struct Shot {
    SDL_Surface* s = nullptr;
    explicit Shot(const std::filesystem::path& png) {
        if (SDL_Surface* img = IMG_Load(png.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(img);
        }
    }
    ~Shot() {
        if (s)
            SDL_FreeSurface(s);
    }
    uint32_t At(int x, int y) const {
        x = std::clamp(x, 0, s->w - 1);
        y = std::clamp(y, 0, s->h - 1);
        return static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] & 0xffffff;
    }
};

constexpr uint32_t kGameBackground = 0x2a3f96;

bool NearBackground(uint32_t c) {
    auto ch = [](uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xff); };
    return std::abs(ch(c, 16) - 0x2a) <= 3 && std::abs(ch(c, 8) - 0x3f) <= 3 &&
           std::abs(ch(c, 0) - 0x96) <= 3;
}

struct ShapeCase {
    const char* window;
    float scale;            // pixels per design unit
    float logicalHeight;    // design units down the screen
    float columnX;          // where the 1080-wide design column starts
    float homeX, settingsX; // the top bar's first and last buttons (both at y 50, 140 square)
    float playY;            // the home screen's Play button, script units
    // The board (design units of the whole screen) and the tray's top-left (slot 0 is 24, 20 in, 240
    // square), with the shipped banner's reserve at the bottom.
    kbtest::GameLayout Game() const { return kbtest::GameLayout(logicalHeight); }
    float BoardSize() const { return Game().cell / 96 * 1000; }
    float BoardX() const { return columnX + Game().cellX - Game().cell / 96 * 20; }
    float BoardY() const { return Game().cellY - Game().cell / 96 * 20; }
    float TrayX() const { return columnX; }
    float TrayY() const { return Game().trayY - 140; }
};

// Logical sizes: 1080 x 2400 (taller: the board centred in the extra height, the tray above the banner);
// 1440 x 1920 (a tablet: the whole width is the layout, the top bar's buttons at its edges);
// 3413 x 1920 (landscape: a 1440-wide portrait frame in the middle, the background over the rest);
// 1080 x 1920 (the design).
const ShapeCase kShapes[] = {
    {"1080x2400", 1.0f, 2400, 0, 40, 900, 1480},
    {"1200x1600", 1200.0f / 1440, 1920, 180, 40, 1260, 1240},
    {"1280x720", 720.0f / 1920, 1920, 1166.67f, 1026.67f, 2246.67f, 1240},
    {"540x960", 0.5f, 1920, 0, 40, 900, 1240},
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.window;
}

// One case a shape, so the four runs go side by side.
class EveryShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(EveryShape, TheGameFillsTheScreenWithTheBoardTrayAndTopBarInPlace) {
    const ShapeCase& c = GetParam();
    TempDir data;
    WritePlainReturningPlayer(data);
    auto png = data.path() / "game.png";
    auto run = RunAtSize(data, c.window,
                         "wait 4.5\ntap 540 " + std::to_string(c.playY) + "\nwait 1.5\nshot " + png.string() +
                             "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    Shot shot(png);
    ASSERT_NE(shot.s, nullptr) << run.log;
    auto at = [&](float dx, float dy) {
        return shot.At(static_cast<int>(dx * c.scale), static_cast<int>(dy * c.scale));
    };
    // No bars: every corner of the screen above the banner shows the game's background.
    const int aboveBanner = shot.s->h - 3 - static_cast<int>(kbtest::kBannerReserve * c.scale);
    for (auto [x, y] : {std::pair{2, 2}, {shot.s->w - 3, 2}, {2, aboveBanner}, {shot.s->w - 3, aboveBanner}})
        EXPECT_TRUE(NearBackground(shot.At(x, y))) << std::hex << shot.At(x, y) << " at " << x << "," << y;
    // The board: its plate inside, the background just outside each edge.
    const float bx = c.BoardX(), by = c.BoardY(), bs = c.BoardSize();
    EXPECT_FALSE(NearBackground(at(bx + 30, by + 30)));
    EXPECT_FALSE(NearBackground(at(bx + bs - 30, by + bs - 30)));
    EXPECT_TRUE(NearBackground(at(bx - 15, by + bs / 2)));
    EXPECT_TRUE(NearBackground(at(bx + bs + 15, by + bs / 2)));
    EXPECT_TRUE(NearBackground(at(bx + bs / 2, by - 15)));
    EXPECT_TRUE(NearBackground(at(bx + bs / 2, by + bs + 10)));
    // The top bar: home at its left, settings at its right, the background beside them.
    EXPECT_FALSE(NearBackground(at(c.homeX + 70, 120)));
    EXPECT_TRUE(NearBackground(at(c.homeX - 25, 120)));
    EXPECT_FALSE(NearBackground(at(c.settingsX + 70, 120)));
    EXPECT_TRUE(NearBackground(at(c.settingsX + 140 + 15, 120)));
    // The tray: slot 0's plate, the background just above the tray.
    EXPECT_FALSE(NearBackground(at(c.TrayX() + 24 + 10, c.TrayY() + 20 + 10)));
    EXPECT_TRUE(NearBackground(at(c.TrayX() + 144, c.TrayY() - 8)));
}

INSTANTIATE_TEST_SUITE_P(ScreenShape, EveryShape, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             return std::string("Window") + info.param.window;
                         });

// The board as the run saved it: one character per cell, "#" filled.
std::string SavedBoard(const TempDir& data) {
    kb::PrefsInfo profile = kbtest::ReadProfile(data);
    std::string out;
    if (!profile.mGameData || !profile.mGameData->gameDataDic)
        return out;
    auto it = profile.mGameData->gameDataDic->find(kb::GameType::Normal);
    if (it == profile.mGameData->gameDataDic->end() || !it->second || !it->second->puzzlePanelLst)
        return out;
    for (const auto& row : *it->second->puzzlePanelLst) {
        for (const auto& cell : row)
            out += cell.type == kb::BlockType::normal ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Picks up the shape of slot 0 (its centre at design y) with the same first small move in every run, so
// the piece sits at the same place under the finger whatever the drag does next.
std::string Pick(int slotY) {
    return "drag 144 " + std::to_string(slotY) + " 164 " + std::to_string(slotY - 10) + " 0.1 hold\n";
}

TEST(ScreenShape, ADragHeldThroughAResizeLandsWhereTheFingerIs) {
    // Held over the board at 540 x 960 (design 540, 1400: pixel 270, 700), then the window becomes
    // 720 x 1600: a 9:20 screen (1080 x 2400, the board lower) at another scale, where that pixel is
    // design 405, 1050. The piece follows the finger there and lands as a drag made at that size would.
    // Slot 0 sits on the tray's line of each size, above the banner.
    const int tray960 = static_cast<int>(kbtest::GameLayout(1920).trayY);
    const int tray2400 = static_cast<int>(kbtest::GameLayout(2400).trayY);
    TempDir resized, direct, stale;
    WritePlainReturningPlayer(resized);
    WritePlainReturningPlayer(direct);
    WritePlainReturningPlayer(stale);
    // The three runs are independent of each other, so they go side by side.
    auto afterResizeRun = std::async(std::launch::async, [&] {
        return RunAtSize(resized, "540x960",
                         "wait 4.5\ntap 540 1240\nwait 1.5\n" + Pick(tray960) +
                             "move 540 1400 0.4\nwait 0.2\nresize 720 1600\nwait 0.3\nup\nwait 1\nquit\n");
    });
    auto directRun = std::async(std::launch::async, [&] {
        return RunAtSize(direct, "720x1600",
                         "wait 4.5\ntap 540 1480\nwait 1.5\n" + Pick(tray2400) +
                             "move 405 1050 0.4\nup\nwait 1\nquit\n");
    });
    // Where the piece would land if it kept its old design place on the moved board.
    auto staleRun = std::async(std::launch::async, [&] {
        return RunAtSize(stale, "720x1600",
                         "wait 4.5\ntap 540 1480\nwait 1.5\n" + Pick(tray2400) +
                             "move 540 1400 0.4\nup\nwait 1\nquit\n");
    });
    for (auto* run : {&afterResizeRun, &directRun, &staleRun}) {
        const kbtest::RunResult r = run->get();
        ASSERT_EQ(r.exitCode, 0) << r.log;
    }

    std::string afterResize = SavedBoard(resized), atThatSize = SavedBoard(direct);
    ASSERT_NE(afterResize.find('#'), std::string::npos) << "nothing was placed:\n" << afterResize;
    EXPECT_EQ(afterResize, atThatSize);
    EXPECT_NE(afterResize, SavedBoard(stale));
}

TEST(ScreenShape, TheFrameRightAfterAResizeAlreadyShowsTheNewLayout) {
    TempDir data;
    WritePlainReturningPlayer(data);
    auto png = data.path() / "turned.png";
    auto run =
        RunAtSize(data, "540x960",
                  "wait 4.5\ntap 540 1240\nwait 1.5\nresize 1280 720\nshot " + png.string() + "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    Shot shot(png);
    ASSERT_NE(shot.s, nullptr);
    ASSERT_EQ(shot.s->w, 1280);
    const ShapeCase& c = kShapes[2];
    auto at = [&](float dx, float dy) {
        return shot.At(static_cast<int>(dx * c.scale), static_cast<int>(dy * c.scale));
    };
    EXPECT_FALSE(NearBackground(at(c.BoardX() + 30, c.BoardY() + 30)));
    EXPECT_TRUE(NearBackground(at(c.BoardX() - 15, c.BoardY() + 500)));
    // The bottom right corner, just above the banner.
    EXPECT_TRUE(NearBackground(shot.At(1275, 715 - static_cast<int>(kbtest::kBannerReserve * c.scale))));
}

TEST(ScreenShape, AWindowResizedUnderXvfbRelayoutsTheGame) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    TempDir data;
    WritePlainReturningPlayer(data);
    auto png = data.path() / "landscape.png";
    auto script = data.path() / "run.script";
    // A real window runs on the wall clock, and a loaded machine may take longer than usual over the
    // start: the script waits for home and for the game, and only the opening motions by time.
    std::ofstream(script) << "until HOME\nwait 1\ntap 540 1240\nuntil GAME\nwait 1.5\nresize 1280 720\n"
                             "wait 0.5\nshot "
                          << png.string() << "\nwindows\nwait 0.1\nquit\n";
    const kbtest::RunResult run = kbtest::RunInXvfb(data, script, "1600x1200", "--seed 7");
    const std::string& said = run.log;
    ASSERT_EQ(run.exitCode, 0) << said;
    ASSERT_NE(said.find("script: windows: GAME"), std::string::npos) << "the game is on top:\n" << said;
    Shot shot(png);
    ASSERT_NE(shot.s, nullptr);
    EXPECT_EQ(shot.s->w, 1280);
    EXPECT_EQ(shot.s->h, 720);
    const ShapeCase& c = kShapes[2];
    auto at = [&](float dx, float dy) {
        return shot.At(static_cast<int>(dx * c.scale), static_cast<int>(dy * c.scale));
    };
    EXPECT_TRUE(NearBackground(shot.At(5, 360)));
    EXPECT_FALSE(NearBackground(at(c.BoardX() + 30, c.BoardY() + 30)));
    EXPECT_TRUE(NearBackground(at(c.BoardX() - 15, c.BoardY() + 500)));
    EXPECT_FALSE(NearBackground(at(c.settingsX + 70, 120)));
}

} // namespace
