// The app shell in the real program: a start without any display says so and stops; the normal
// offline start logs no warning; a first run speaks the system's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Players.h"
#include "Shot.h"

namespace {

using kbtest::TempDir;

TEST(ShellRun, AWindowedStartWithNoDisplaySaysHowToRunHeadlessAndFails) {
    TempDir data;
    const auto log = data.path() / "run.log";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                            kbtest::BuildDir() + "/bin/kestro-blocks --data-dir " + data.str() +
                            " --frames 600 >" + log.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_NE(WEXITSTATUS(rc), 0) << "an invisible game ran:\n" << text.str();
    EXPECT_NE(text.str().find("no display to open a window on"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("--headless"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("start-up: first frame"), std::string::npos) << text.str();
}

// A returning player starting offline (no remote-configuration address, the banner on): the home
// screen opens and nothing is logged as a fault.
TEST(ShellRun, TheNormalOfflineStartLogsNoWarning) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    std::ofstream(data.path() / "localAdNetwork.json") << "{}";
    auto run = kbtest::RunScript(data, "wait 4.5\nwindows\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Windows(), "HOME") << run.log;
    EXPECT_TRUE(run.Logged("no remote value")) << run.log;
    EXPECT_FALSE(run.Logged("[warning]")) << run.log;
    EXPECT_FALSE(run.Logged("[error]")) << run.log;
}

// The loading bar's percentage is white on a dark plate, readable however far the yellow fill has
// come (WCAG contrast of at least 4.5 to 1 against the plate).
TEST(ShellRun, TheLoadingPercentageIsReadableOverTheYellowFill) {
    TempDir data;
    const auto png = data.path() / "preload.png";
    auto run = kbtest::RunScript(data, "wait 1.85\nshot " + png.string() + "\nwait 0.1\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    kbtest::Shot shot(png.string());
    ASSERT_TRUE(shot.ok());
    auto lum = [](kbtest::Rgb c) {
        auto lin = [](int v) {
            double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    // The fill has passed the middle: yellow left of the plate, the plate's edge dark, the text white.
    const kbtest::Rgb fill = shot.At(300, 1415), plate = shot.At(472, 1415);
    EXPECT_GT(fill.r, 200) << kbtest::ToText(fill);
    EXPECT_GT(fill.g, 150) << kbtest::ToText(fill);
    EXPECT_GT(shot.Share({255, 255, 255}, 30, 500, 1398, 580, 1432), 0.05) << "no white percentage";
    const double contrast = (lum({255, 255, 255}) + 0.05) / (lum(plate) + 0.05);
    EXPECT_GE(contrast, 4.5) << "plate " << kbtest::ToText(plate);
}

// A player who limited ad tracking (the device reports an advertising id of zeros) watches a shop
// video: the ad-tracking prompt opens once, over the reward; back closes it as its "no" does.
TEST(ShellRun, TheAdTrackingPromptOpensAfterAShopVideoForALimitedAdvertisingId) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    std::ofstream(data.path() / "localAdNetwork.json")
        << R"({"latency":0,"fillRate":1,"rewardedSeconds":1,"interstitialSeconds":1,"seed":7})";
    const auto services = data.path() / "services.json";
    std::ofstream(services) << R"({"ADVERTISING_ID":"00000000-0000-0000-0000-000000000000"})";
    auto run = kbtest::RunScript(data,
                                 "wait 4.5\ntap 540 1650\nwait 1.5\nwindows\ntap 800 1768\nwait 2.6\n"
                                 "tap 985 105\nwait 1.5\nwindows\nkey back\nwait 0.8\nwindows\n"
                                 "key back\nwait 2.5\nwindows\nkey back\nwait 1.5\nwindows\nquit\n",
                                 "--services " + services.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::vector<std::string> lists;
    const std::string key = "script: windows: ";
    for (size_t at = run.log.find(key); at != std::string::npos; at = run.log.find(key, at + 1))
        lists.push_back(run.log.substr(at + key.size(), run.log.find('\n', at) - at - key.size()));
    ASSERT_EQ(lists.size(), 5u) << run.log;
    EXPECT_EQ(lists[0], "ShopMain") << run.log;
    EXPECT_EQ(lists[1], "ShopMain RewardGet IDFA") << run.log;
    EXPECT_EQ(lists[2], "ShopMain RewardGet") << run.log;
    // Back on the reward pays as its receive button does; back on the shop returns home.
    EXPECT_EQ(lists[3], "ShopMain") << run.log;
    EXPECT_EQ(lists[4], "HOME") << run.log;
    EXPECT_TRUE(run.Logged("back key: IDFA presses btnNo")) << run.log;
    EXPECT_TRUE(run.Logged("back key: RewardGet presses btnRecieve")) << run.log;
    EXPECT_TRUE(run.Logged("shop: Magnet x3 fly into the item bar")) << run.log;
    EXPECT_TRUE(kbtest::ReadProfile(data).hasAskIdfa);
}

// The settings window reaches the terms and the privacy policy of the link table (through the link
// opener: a headless run logs the address) and shows the app's version under them.
TEST(ShellRun, SettingsOpenTheTermsAndPrivacyLinksAndShowTheVersion) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    std::ofstream(data.path() / "localAdNetwork.json") << "{}";
    const auto png = data.path() / "settings.png";
    auto run =
        kbtest::RunScript(data, "wait 4.5\ntap 210 1525\nwait 1\nwindows\nshot " + png.string() +
                                    "\nwait 0.1\ntap 340 1342\nwait 0.3\ntap 740 1342\nwait 0.3\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Windows(), "HOME SETTING") << run.log;
    EXPECT_TRUE(run.Logged("Links: https://kestro-blocks.example/terms (headless: no browser opened)"))
        << run.log;
    EXPECT_TRUE(run.Logged("Links: https://kestro-blocks.example/privacy (headless: no browser opened)"))
        << run.log;
    kbtest::Shot shot(png.string());
    ASSERT_TRUE(shot.ok());
    // The links' blue and the version's grey on the panel.
    EXPECT_GT(shot.Share({31, 111, 209}, 40, 120, 1320, 960, 1364), 0.03) << "no links";
    EXPECT_GT(shot.Share({138, 143, 168}, 30, 400, 1380, 680, 1410), 0.03) << "no version";
}

// The settings window's sound and vibration switches reach the audio manager and the haptics that
// start-up made: both show on for a fresh player (each reads its manager), a tap turns each off, and
// the next launch shows them off.
TEST(ShellRun, SettingsSwitchSoundAndVibrationOffForTheNextLaunch) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    std::ofstream(data.path() / "localAdNetwork.json") << "{}";
    const auto before = data.path() / "before.png", after = data.path() / "after.png";
    const std::string open = "wait 4.5\ntap 210 1525\nwait 1\n";
    auto first = kbtest::RunScript(data, open + "windows\nshot " + before.string() +
                                             "\ntap 846 690\nwait 0.3\ntap 846 828\nwait 0.3\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.log;
    EXPECT_EQ(first.Windows(), "HOME SETTING") << first.log;
    auto second = kbtest::RunScript(data, open + "windows\nshot " + after.string() + "\nquit\n");
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(second.Windows(), "HOME SETTING") << second.log;
    // The switches' green (on) in the sound row and in the vibration row, in design units.
    const kbtest::Shot on(before.string()), off(after.string());
    ASSERT_TRUE(on.ok());
    ASSERT_TRUE(off.ok());
    for (int row : {690, 828}) {
        EXPECT_GT(on.Share({76, 200, 100}, 40, 770, row - 40, 920, row + 40), 0.3)
            << "on at first, row " << row;
        EXPECT_LT(off.Share({76, 200, 100}, 40, 770, row - 40, 920, row + 40), 0.02)
            << "off after, row " << row;
    }
}

// From the loading screen into the tutorial no frame is an empty screen: the switch's cover fades in
// over the loading screen and out over the game.
TEST(ShellRun, NoBlankFrameBetweenLoadingAndTheTutorial) {
    TempDir data;
    std::string script = "wait 2.6\n";
    const int frames = 30;
    for (int i = 0; i < frames; ++i)
        script += "shot " + (data.path() / ("f" + std::to_string(i) + ".png")).string() + "\nwait 0.05\n";
    script += "windows\nquit\n";
    auto run = kbtest::RunScript(data, script);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Windows(), "GAME") << run.log;
    // One flat frame is the cover's turn from fading in to fading out; a run of them is a blank screen.
    int run1 = 0, longest = 0;
    for (int i = 0; i < frames; ++i) {
        kbtest::Shot shot((data.path() / ("f" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(shot.ok());
        run1 = shot.Share(shot.At(40, 40), 3) > 0.995 ? run1 + 1 : 0;
        longest = std::max(longest, run1);
    }
    EXPECT_LE(longest, 1) << "an empty screen for " << longest * 50 << " ms";
}

// A first run without --lang speaks the system's language: start-up hands the device's language to the
// localisation. The first screen drawn then is the one drawn with --lang de, not the English one.
TEST(ShellRun, AFirstRunWithoutAChoiceSpeaksTheSystemLanguage) {
    struct SystemLocale {
        std::vector<std::pair<std::string, std::string>> kept;
        explicit SystemLocale(const char* lang) {
            for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
                if (const char* v = std::getenv(var))
                    kept.emplace_back(var, v);
                ::unsetenv(var);
            }
            ::setenv("LANG", lang, 1);
        }
        ~SystemLocale() {
            ::unsetenv("LANG");
            for (const auto& [var, v] : kept)
                ::setenv(var.c_str(), v.c_str(), 1);
        }
    };
    // The first screen of a fresh run: the preload screen, whose "Loading" label is drawn in the
    // language start-up chose.
    auto firstScreen = [](const char* systemLang, const std::string& args) {
        SystemLocale locale(systemLang);
        TempDir data;
        const std::string png = data.str() + "/first.png";
        auto run = RunApp(data, "--frames 90 --seed 7 --screenshot " + png + " " + args);
        EXPECT_EQ(run.exitCode, 0) << run.log;
        return kbtest::Shot(png);
    };
    // Points of the label's band (the progress bar below it moves with the loading's pace) whose colours
    // differ between two shots.
    auto labelDiffers = [](const kbtest::Shot& a, const kbtest::Shot& b) {
        int n = 0;
        for (float y = 1290; y < 1362; y += 4)
            for (float x = 240; x < 840; x += 4)
                n += a.At(x, y).Near(b.At(x, y), 24) ? 0 : 1;
        return n;
    };
    const kbtest::Shot bySystem = firstScreen("de_DE.UTF-8", "");
    const kbtest::Shot byFlag = firstScreen("C.UTF-8", "--lang de");
    const kbtest::Shot english = firstScreen("C.UTF-8", "");
    ASSERT_TRUE(bySystem.ok() && byFlag.ok() && english.ok()) << "a screenshot is missing";
    EXPECT_EQ(labelDiffers(bySystem, byFlag), 0) << "the system's German is not the German screen";
    EXPECT_GT(labelDiffers(bySystem, english), 50) << "the German screen shows the English texts";
}

} // namespace
