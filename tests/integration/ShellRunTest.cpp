// The app shell in the real program: a start without any display says so and stops; the normal
// offline start logs no warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

} // namespace
