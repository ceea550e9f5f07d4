// Ads never cover play or a hand, in the real app headless with the banner on: the banner sits across
// the bottom of the visible area under the tray at 9:16, 9:20 and landscape, also after live resizes;
// the tutorial's holder hand ends on the holder, above the banner, follows the layout through a resize
// and is out of sight while a dialog is over the game. A full-screen ad follows live resizes too, headless
// and in a real window under Xvfb.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Players.h"
#include "platform/engine/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using kbtest::TempDir;

void BannerOn(const TempDir& data) {
    std::ofstream(data.path() / "localAdNetwork.json")
        << R"({"latency":0,"fillRate":1,"rewardedSeconds":1,"interstitialSeconds":1,"seed":7})";
}

struct Pixels {
    SDL_Surface* s = nullptr;
    explicit Pixels(const fs::path& png) {
        if (SDL_Surface* img = IMG_Load(png.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(img);
        }
    }
    ~Pixels() {
        if (s)
            SDL_FreeSurface(s);
    }
    Pixels(const Pixels&) = delete;
    int w() const { return s ? s->w : 0; }
    int h() const { return s ? s->h : 0; }
    SDL_Color At(int x, int y) const {
        x = std::clamp(x, 0, s->w - 1);
        y = std::clamp(y, 0, s->h - 1);
        uint32_t p = static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
        return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255};
    }
};

bool Near(SDL_Color c, int r, int g, int b, int tolerance) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}
bool Background(SDL_Color c) {
    return Near(c, 0x2a, 0x3f, 0x96, 6);
}
bool BannerPanel(SDL_Color c) {
    return Near(c, 48, 57, 107, 4);
}
bool HandWhite(SDL_Color c) {
    return c.r >= 252 && c.g >= 252 && c.b >= 252;
}

// A screen shape: its pixels per design unit, where the visible area's design x starts (the 1080
// column is centred, so landscape reaches to the left of 0) and the holder's place in design units.
struct Layout {
    const char* name;
    int w, h;
    float scale, originX;
    float holderX0, holderY0, holderX1, holderY1;
    float Px(float designX) const { return (designX - originX) * scale; }
    float Py(float designY) const { return designY * scale; }
};
// With the banner's 120 units kept free under the game, the tray is 120 higher than without it.
const Layout k540{"540x960", 540, 960, 0.5f, 0, 820, 1334, 1046, 1560};
const Layout k2400{"1080x2400", 1080, 2400, 1.0f, 0, 820, 1814, 1046, 2040};
const Layout kLand{"1280x720", 1280, 720, 720.0f / 1920, -1166.67f, 820, 1334, 1046, 1560};

// The banner lies across the whole bottom, 120 units tall, and the row right above it is the game's
// background from edge to edge: nothing of the play is under it.
void ExpectBannerUnderThePlay(const fs::path& png, const Layout& l) {
    Pixels p(png);
    ASSERT_NE(p.s, nullptr) << png;
    ASSERT_EQ(p.w(), l.w) << png;
    const int bannerTop = static_cast<int>(l.h - 120 * l.scale);
    int panel = 0, clear = 0, n = 0;
    for (int x = 0; x < p.w(); x += 2, ++n) {
        panel += BannerPanel(p.At(x, bannerTop + static_cast<int>(6 * l.scale)));
        clear += Background(p.At(x, bannerTop - static_cast<int>(10 * l.scale)));
    }
    EXPECT_GT(panel, n * 6 / 10) << png << ": the banner is not across the bottom";
    EXPECT_GT(clear, n * 97 / 100) << png << ": something of the game runs under the banner's top edge";
}

// Where the hand's fingertip is in one frame: the centre of the top rows of its pure white pixels,
// in design units; none when no hand is drawn in the region.
std::optional<std::pair<float, float>> Fingertip(const Pixels& p, const Layout& l, float x0, float y0,
                                                 float x1, float y1, float* lowest) {
    int top = -1;
    long sumX = 0, cnt = 0;
    for (int y = static_cast<int>(l.Py(y0)); y < static_cast<int>(l.Py(y1)); ++y)
        for (int x = static_cast<int>(l.Px(x0)); x < static_cast<int>(l.Px(x1)); ++x) {
            if (!HandWhite(p.At(x, y)))
                continue;
            if (top < 0)
                top = y;
            if (y <= top + static_cast<int>(20 * l.scale)) {
                sumX += x;
                ++cnt;
            }
            *lowest = std::max(*lowest, y / l.scale);
        }
    if (top < 0 || cnt < 3)
        return std::nullopt;
    return std::pair{static_cast<float>(sumX) / cnt / l.scale + l.originX, top / l.scale + 12};
}

// The tutorial up to its holder step (4): three placements, each dropped with the finger 300 below
// the cells it fills (the piece rides above the finger).
const char* kToHolderStep = "wait 5\n"
                            "drag 144 1450 498 1530 0.5\nwait 2.5\n"
                            "drag 144 1450 287 1530 0.5\nwait 0.8\n"
                            "drag 400 1450 751 1530 0.5\nwait 2.5\n"
                            "drag 144 1450 498 1150 0.5\nwait 2.5\n";

TEST(AdPlacementRun, TheHolderHandEndsOnTheHolderAboveTheBannerAtEveryShape) {
    TempDir data;
    BannerOn(data);
    const int frames = 32;
    std::string script = kToHolderStep;
    auto shots = [&](const std::string& tag) {
        for (int i = 0; i < frames; ++i)
            script += "shot " + (data.path() / (tag + std::to_string(i) + ".png")).string() + "\nwait 0.07\n";
    };
    shots("a");
    script += "resize 1080 2400\nwait 0.5\n";
    shots("b");
    script += "resize 1280 720\nwait 0.5\n";
    shots("c");
    script += "key back\nwait 0.6\nwindows\n";
    for (int i = 0; i < 8; ++i)
        script += "shot " + (data.path() / ("d" + std::to_string(i) + ".png")).string() + "\nwait 0.25\n";
    script += "quit\n";
    auto run = kbtest::RunScript(data, script, "--seed 7");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Windows(), "GAME DIALOG") << run.log;

    for (auto [tag, layout] : {std::pair{"a", &k540}, std::pair{"b", &k2400}, std::pair{"c", &kLand}}) {
        const Layout& l = *layout;
        ExpectBannerUnderThePlay(data.path() / (std::string(tag) + "0.png"), l);
        // The band of the tray, from slot 0 to the holder, over the few frames of one pass.
        float lowest = 0, best = -1e9f;
        std::pair<float, float> end{};
        int seen = 0;
        for (int i = 0; i < frames; ++i) {
            Pixels p(data.path() / (std::string(tag) + std::to_string(i) + ".png"));
            ASSERT_NE(p.s, nullptr);
            auto tip = Fingertip(p, l, 260, l.holderY0 - 150, 1080, l.h / l.scale - 120, &lowest);
            if (!tip)
                continue;
            ++seen;
            if (tip->first > best) {
                best = tip->first;
                end = *tip;
            }
        }
        ASSERT_GT(seen, frames / 2) << l.name << ": no hand in the tray";
        EXPECT_GE(end.first, l.holderX0) << l.name << ": the hand stops short of the holder";
        EXPECT_LE(end.first, l.holderX1) << l.name;
        EXPECT_GE(end.second, l.holderY0) << l.name << ": the hand ends above the holder";
        EXPECT_LE(end.second, l.holderY1) << l.name << ": the hand ends below the holder, at " << end.second;
        // The hand's art is 170 units from its fingertip's top to its cuff.
        EXPECT_LT(end.second - 12 + 170, l.h / l.scale - 120)
            << l.name << ": the hand reaches into the banner";
    }

    // The exit question is over the game: the hand is out of sight wherever it is on its pass (the
    // parts of its band that neither the dialog nor its MREC cover).
    for (int i = 0; i < 8; ++i) {
        Pixels p(data.path() / ("d" + std::to_string(i) + ".png"));
        ASSERT_NE(p.s, nullptr);
        float lowest = 0;
        auto left = Fingertip(p, kLand, 100, 1400, 270, 1650, &lowest);
        auto right = Fingertip(p, kLand, 810, 1400, 1046, 1650, &lowest);
        EXPECT_FALSE(left || right) << "frame " << i << ": the hand is drawn over the exit question";
    }
}

// A returning player's game opened at 540 x 960, then turned and stretched live: the banner follows
// to the bottom of every new shape, under the tray.
TEST(AdPlacementRun, TheBannerReanchorsUnderThePlayOnEveryResize) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    BannerOn(data);
    const fs::path a = data.path() / "a.png", b = data.path() / "b.png", c = data.path() / "c.png",
                   d = data.path() / "d.png";
    auto run = kbtest::RunScript(data, "wait 4.5\ntap 540 1170\nwait 2\nshot " + a.string() +
                                           "\nwait 0.2\nresize 1080 2400\nwait 0.4\nshot " + b.string() +
                                           "\nwait 0.2\nresize 1280 720\nwait 0.4\nshot " + c.string() +
                                           "\nwait 0.2\nresize 540 960\nwait 0.4\nshot " + d.string() +
                                           "\nwait 0.2\nwindows\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Windows(), "GAME") << run.log;
    ExpectBannerUnderThePlay(a, k540);
    ExpectBannerUnderThePlay(b, k2400);
    ExpectBannerUnderThePlay(c, kLand);
    ExpectBannerUnderThePlay(d, k540);
}

// A shape held over the board while the window turns to landscape stays under the finger: the finger
// keeps its pixel (270, 600), and the piece rides 300 design units (112 pixels at 1280 x 720) above it.
TEST(AdPlacementRun, AHeldShapeStaysUnderTheFingerThroughATurnToLandscape) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    BannerOn(data);
    const fs::path shot = data.path() / "held.png";
    auto run = kbtest::RunScript(data,
                                 "wait 4.5\ntap 540 1170\nwait 2\ndrag 144 1450 164 1440 0.1 hold\n"
                                 "move 540 1200 0.4\nwait 0.2\nresize 1280 720\nwait 0.4\nshot " +
                                     shot.string() + "\nwait 0.1\nup\nwait 0.5\nquit\n",
                                 "--seed 7");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    Pixels p(shot);
    ASSERT_NE(p.s, nullptr);
    ASSERT_EQ(p.w(), 1280);
    // The held piece is the only thing drawn left of the board and above the item buttons (which start
    // at pixels 452 and 385, 598 here).
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < p.h(); ++y)
        for (int x = 0; x < 380; ++x) {
            SDL_Color c = p.At(x, y);
            if (y < 590 && !Background(c) && (c.r > 150 || c.g > 150 || c.b > 200)) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    ASSERT_GT(n, 100) << "no held shape beside the board";
    EXPECT_NEAR(static_cast<float>(sx) / n, 270, 30) << "the shape is off the finger";
    EXPECT_NEAR(static_cast<float>(sy) / n, 600 - 300 * 720.0f / 1920, 40) << "the shape is off the finger";
}

// A full-screen ad on show while the window is stretched to 9:20 and turned to landscape: each time it
// is made again over the whole new screen (its night background reaches every edge), its label, its
// countdown and then its close button inside the screen at the top corners; the close, tapped where it
// now is, ends the ad as on any screen.
struct FullScreenShape {
    const char* tag;
    int w, h;
    float scale; // pixels per design unit
    bool closeShown;
};
const FullScreenShape kAdShapes[] = {{"tall", 1080, 2400, 1.0f, false},
                                     {"land", 1280, 720, 720.0f / 1920, true}};

bool AdNight(SDL_Color c) {
    return Near(c, 27, 33, 64, 4);
}

void ExpectFullScreenAd(const fs::path& png, const FullScreenShape& shape) {
    Pixels p(png);
    ASSERT_NE(p.s, nullptr) << png;
    ASSERT_EQ(p.w(), shape.w) << png;
    ASSERT_EQ(p.h(), shape.h) << png;
    auto px = [&](float design) { return static_cast<int>(design * shape.scale); };
    // The background along the bottom row and down both side edges: nothing of the screen under it shows.
    int bottom = 0, sides = 0, n = 0, m = 0;
    for (int x = 0; x < p.w(); x += 3, ++n)
        bottom += AdNight(p.At(x, p.h() - 1 - px(20)));
    for (int y = px(200); y < p.h(); y += 3, ++m)
        sides += AdNight(p.At(1, y)) + AdNight(p.At(p.w() - 2, y));
    EXPECT_GT(bottom, n * 97 / 100) << png << ": the ad stops short of the bottom";
    EXPECT_GT(sides, m * 2 * 9 / 10) << png << ": the ad stops short of a side";
    // The yellow "Test ad" label in the top left corner.
    SDL_Color tag = p.At(px(70), px(105));
    EXPECT_TRUE(tag.r > 230 && tag.g > 170 && tag.b < 100) << png << ": no label at the top left";
    // The close button's white ring, left of its "X", in the top right corner once the countdown ended.
    const bool ring = Near(p.At(p.w() - px(130), px(105)), 255, 255, 255, 8);
    EXPECT_EQ(ring, shape.closeShown) << png << ": the close button " << (ring ? "shows" : "is missing");
}

// From home, the shop's video for magnets; the ad's 2 s countdown runs through the first resize.
std::string FullScreenAdScript(const fs::path& dir) {
    // Landscape at 1280 x 720 is 3413 units wide, the design column from 1166.67: the close's centre
    // (95 units in from the right edge, 105 down) is at script x 3413.33 - 95 - 1166.67.
    return "wait 4.5\ntap 540 1565\nwait 1.5\ntap 800 1768\nwait 1.3\n"
           "resize 1080 2400\nwait 0.2\nshot " +
           (dir / "tall.png").string() + "\nwait 2\nresize 1280 720\nwait 0.2\nshot " +
           (dir / "land.png").string() + "\nwait 0.1\ntap 2151.7 105\nwait 1.5\nwindows\nquit\n";
}

void SlowRewardedAds(const TempDir& data) {
    std::ofstream(data.path() / "localAdNetwork.json")
        << R"({"latency":0,"fillRate":1,"rewardedSeconds":2,"interstitialSeconds":1,"seed":7})";
}

TEST(AdPlacementRun, AFullScreenAdFillsEachNewShapeWithItsControlsOnScreen) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    SlowRewardedAds(data);
    auto run = kbtest::RunScript(data, FullScreenAdScript(data.path()));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.Logged("local ad network: rewarded test ad test-rewarded on screen")) << run.log;
    for (const FullScreenShape& shape : kAdShapes)
        ExpectFullScreenAd(data.path() / (std::string(shape.tag) + ".png"), shape);
    EXPECT_TRUE(run.Logged("local ad network: test ad closed")) << "the close was not where it shows";
    EXPECT_EQ(run.Windows(), "ShopMain RewardGet") << run.log;
}

// The same in a real window under Xvfb, resized through the window system.
TEST(AdPlacementRun, AFullScreenAdFollowsARealWindowResizedUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    SlowRewardedAds(data);
    const fs::path script = data.path() / "run.script";
    std::ofstream(script) << FullScreenAdScript(data.path());
    const kbtest::RunResult run = kbtest::RunInXvfb(data, script, "2560x2560");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ASSERT_TRUE(run.Logged("local ad network: rewarded test ad test-rewarded on screen")) << run.log;
    for (const FullScreenShape& shape : kAdShapes)
        ExpectFullScreenAd(data.path() / (std::string(shape.tag) + ".png"), shape);
    EXPECT_TRUE(run.Logged("local ad network: test ad closed")) << "the close was not where it shows";
    EXPECT_EQ(run.Windows(), "ShopMain RewardGet") << run.log;
}

// The game opened with ten minutes of play behind the player: the interstitial's loading tip comes up
// over the game and its banner. The tip's dimming draws over the banner too: the banner draws above every
// window, the tips above the banner.
TEST(AdPlacementRun, TheAdLoadingTipDrawsOverTheBanner) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    {
        using kb::engine::PlayerPrefs;
        PlayerPrefs::SetFilePath((data.path() / PlayerPrefs::kFileName).string());
        PlayerPrefs::SetFloat("KEY_GAME_PLAY_TIME", 600.0f);
        PlayerPrefs::SetString("KEY_LIFE_CNT_UNLOCK", "True");
        PlayerPrefs::Save();
    }
    const int shots = 16;
    std::string script = "wait 4.5\ntap 540 1170\n";
    for (int i = 0; i < shots; ++i)
        script +=
            "wait 0.15\nwindows\nshot " + (data.path() / ("t" + std::to_string(i) + ".png")).string() + "\n";
    script += "wait 5\nquit\n";
    auto run = kbtest::RunScript(data, script, "--seed 7");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::vector<std::string> lists;
    const std::string key = "script: windows: ";
    for (size_t at = run.log.find(key); at != std::string::npos; at = run.log.find(key, at + 1))
        lists.push_back(run.log.substr(at + key.size(), run.log.find('\n', at) - at - key.size()));
    ASSERT_EQ(lists.size(), static_cast<size_t>(shots)) << run.log;
    // The banner's panel strip right of its small board, as it is and under the tip's 40 % night dimming.
    auto panelShare = [&](const Pixels& p, int r, int g, int b) {
        const int y = p.h() - static_cast<int>(60 * k540.scale);
        int hit = 0, n = 0;
        for (int x = static_cast<int>(140 * k540.scale); x < static_cast<int>(700 * k540.scale); x += 2, ++n)
            for (int dy = -20; dy <= 20; dy += 10)
                hit += Near(p.At(x, y + dy), r, g, b, 4);
        return static_cast<double>(hit) / (n * 5);
    };
    int underTip = 0;
    for (int i = 0; i < shots; ++i) {
        if (lists[static_cast<size_t>(i)] != "GAME AD_LOADING_TIP")
            continue;
        ++underTip;
        Pixels p(data.path() / ("t" + std::to_string(i) + ".png"));
        ASSERT_NE(p.s, nullptr);
        EXPECT_LT(panelShare(p, 48, 57, 107), 0.05) << "frame " << i << ": the banner draws over the tip";
        EXPECT_GT(panelShare(p, 33, 41, 83), 0.3) << "frame " << i << ": no dimmed banner under the tip";
    }
    EXPECT_GE(underTip, 2) << "the ad loading tip was not seen over the game:\n" << run.log;
    EXPECT_TRUE(run.Logged("local ad network: interstitial test ad")) << "no interstitial after the tip";
}

} // namespace
