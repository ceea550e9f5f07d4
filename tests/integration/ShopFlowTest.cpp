// The shop in the real program, headless, driven by scripts: from the home screen and from the game
// screen's empty magnet "+", a video for the 3-magnet entry (the local ad network answering at once)
// ends in the reward window, the claim adds 3 magnets to the saved profile and flies them into the
// shop's bar, and closing the shop goes back where it was opened from.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <map>
#include <sstream>

#include "AppRun.h"
#include "Players.h"
#include "platform/engine/PlayerPrefs.h"

namespace {

using kbtest::TempDir;

// The local ad network of these runs: answers at once, short countdowns.
// Ten minutes of play since ads were first ready, as the engine's preference store keeps them: past the
// shipped pacing's wait before a first interstitial.
void WithPlayTime(const TempDir& data) {
    using kb::engine::PlayerPrefs;
    PlayerPrefs::SetFilePath((data.path() / PlayerPrefs::kFileName).string());
    PlayerPrefs::SetFloat("KEY_GAME_PLAY_TIME", 600.0f);
    PlayerPrefs::SetString("KEY_LIFE_CNT_UNLOCK", "True");
    PlayerPrefs::Save();
}

void FastAds(const TempDir& data) {
    std::ofstream(data.path() / "localAdNetwork.json")
        << R"({"latency":0,"fillRate":1,"rewardedSeconds":1,"interstitialSeconds":1,"seed":7})";
}

// Windows open at the end of the run, from the UI_OPEN / UI_CLOSE events the log shows.
std::map<std::string, int> OpenAtEnd(const std::string& log) {
    std::map<std::string, int> open;
    std::istringstream in(log);
    std::string line, pending;
    while (std::getline(in, line)) {
        if (line.find("EventMap: UI_OPEN") != std::string::npos)
            pending = "open";
        else if (line.find("EventMap: UI_CLOSE") != std::string::npos)
            pending = "close";
        else if (line.rfind("EventMap:", 0) == 0 || line.find("EventMap: ") != std::string::npos)
            pending.clear();
        else if (!pending.empty() && line.rfind("page:", 0) == 0) {
            open[line.substr(5)] += pending == "open" ? 1 : -1;
            pending.clear();
        }
    }
    return open;
}

struct Shot {
    SDL_Surface* s = nullptr;
    explicit Shot(const std::filesystem::path& file) {
        if (SDL_Surface* img = IMG_Load(file.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(img);
        }
    }
    ~Shot() {
        if (s)
            SDL_FreeSurface(s);
    }
    // The pixel at a design position (1080 x 1920 over the shot).
    SDL_Color At(float dx, float dy) const {
        int x = static_cast<int>(dx * s->w / 1080), y = static_cast<int>(dy * s->h / 1920);
        uint32_t p = static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
        return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 255};
    }
    // Pixels of a design rectangle that are the magnet's red.
    int RedIn(float x0, float y0, float x1, float y1) const {
        int n = 0;
        for (float y = y0; y < y1; y += 4)
            for (float x = x0; x < x1; x += 4) {
                SDL_Color c = At(x, y);
                n += c.r > 200 && c.g < 120 && c.b < 120;
            }
        return n;
    }
};

bool Yellow(SDL_Color c) {
    return c.r > 230 && c.g > 170 && c.g < 220 && c.b < 100;
}

int Magnets(const kb::PrefsInfo& p) {
    auto it = p.UserItemDic.find(static_cast<int>(kb::ItemType::Magnet));
    return it == p.UserItemDic.end() ? 0 : static_cast<int>(it->second);
}

TEST(ShopFlow, FromHomeAVideoForThreeMagnetsGrantsThemFliesThemAndClosingReturnsHome) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    FastAds(data);
    const int before = Magnets(kbtest::ReadProfile(data));
    auto dir = data.path();
    auto script = dir / "shop.script";
    std::ofstream(script) << "wait 4.5\n"
                          << "tap 540 1650\nwait 1.5\nshot " << (dir / "shop.png").string() << "\n"
                          << "tap 800 1768\nwait 1.4\nshot " << (dir / "ad.png").string() << "\n"
                          << "wait 1.2\ntap 985 105\nwait 1.5\nshot " << (dir / "reward.png").string() << "\n"
                          << "tap 540 1460\nwait 0.3\nshot " << (dir / "fly.png").string() << "\n"
                          << "wait 2\ntap 1000 110\nwait 1.5\nquit\n";
    auto run = kbtest::RunApp(data, "--frames 3000 --script " + script.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("page:ShopMain")) << "the home shop button did not open the shop";
    EXPECT_TRUE(run.Logged("local ad network: rewarded test ad test-rewarded on screen for 1 s"));
    EXPECT_TRUE(run.Logged("page:RewardGet")) << "no reward window after the video";
    EXPECT_TRUE(run.Logged("EventMap: Get_Magnet\n----------------\nvol:3\n")) << run.log;
    EXPECT_TRUE(run.Logged("shop: Magnet x3 fly into the item bar"));
    auto open = OpenAtEnd(run.log);
    EXPECT_EQ(open["ShopMain"], 0) << "the shop is still open";
    EXPECT_EQ(open["HOME"], 1) << "closing the shop did not return home";
    EXPECT_EQ(Magnets(kbtest::ReadProfile(data)), before + 3);

    Shot shop(dir / "shop.png"), ad(dir / "ad.png"), reward(dir / "reward.png"), fly(dir / "fly.png");
    ASSERT_TRUE(shop.s && ad.s && reward.s && fly.s);
    EXPECT_TRUE(Yellow(ad.At(275, 105))) << "no \"Test ad\" label on the rewarded ad";
    EXPECT_FALSE(Yellow(shop.At(275, 105)));
    // The reward window's green claim button over the shop.
    SDL_Color claim = reward.At(540, 1440);
    EXPECT_TRUE(claim.g > claim.r + 40 && claim.g > claim.b + 40);
    // Red magnets on their way from the centre to the bar, where the shop shows none.
    EXPECT_EQ(shop.RedIn(440, 900, 760, 1080), 0);
    EXPECT_GT(fly.RedIn(440, 900, 760, 1080), 5) << "no magnet icons in flight";
}

TEST(ShopFlow, FromTheGameScreensEmptyMagnetPlusTheShopReturnsToTheGame) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    FastAds(data);
    WithPlayTime(data);
    ASSERT_EQ(Magnets(kbtest::ReadProfile(data)), 0);
    auto script = data.path() / "game.script";
    // Play; the game screen's interstitial (1 s overlay, 1 s countdown) is closed with the back key;
    // then the magnet "+".
    std::ofstream(script) << "wait 4.5\ntap 540 1230\nwait 3\nkey back\nwait 1\n"
                          << "tap 402 1746\nwait 1.5\ntap 800 1768\nwait 2.6\ntap 985 105\nwait 1.5\n"
                          << "tap 540 1460\nwait 2.5\ntap 1000 110\nwait 1.5\nquit\n";
    auto run = kbtest::RunApp(data, "--frames 4000 --script " + script.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("local ad network: interstitial test ad"))
        << "no interstitial on opening the game";
    EXPECT_TRUE(run.Logged("local ad network: test ad closed")) << "the back key did not close the test ad";
    EXPECT_FALSE(run.Logged("page:DIALOG_EXIT")) << "the back key reached the game while the ad was up";
    EXPECT_TRUE(run.Logged("Call Click obj:btnBuy")) << "the magnet + was not reached";
    EXPECT_TRUE(run.Logged("page:RewardGet"));
    auto open = OpenAtEnd(run.log);
    EXPECT_EQ(open["ShopMain"], 0);
    EXPECT_EQ(open["GAME"], 1) << "the game screen did not stay open under the shop";
    EXPECT_EQ(open["HOME"], 0) << "closing a shop opened from the game went home";
    EXPECT_EQ(Magnets(kbtest::ReadProfile(data)), 3);
}

// The demo script with the shipped settings (no override file): about a second per load, 5 s ads.
TEST(ShopFlow, TheDemoScriptWithShippedSettingsLeavesExactlyThreeMoreMagnets) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    std::ofstream(data.path() / "localAdNetwork.json") << "{}"; // the shipped settings
    const int before = Magnets(kbtest::ReadProfile(data));
    const char* source = std::getenv("KB_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto run =
        kbtest::RunApp(data, "--frames 4000 --script " + std::string(source) + "/scripts/demo/shop.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("script: quit"));
    EXPECT_TRUE(run.Logged("local ad network: rewarded test ad test-rewarded on screen for 5 s"));
    auto open = OpenAtEnd(run.log);
    EXPECT_EQ(open["HOME"], 1);
    EXPECT_EQ(open["ShopMain"], 0);
    EXPECT_EQ(Magnets(kbtest::ReadProfile(data)), before + 3);
}

} // namespace
