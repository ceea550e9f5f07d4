// The real program, headless, draws the pictures as shipped: the logo stored once in Common on the
// preload and home screens, and the home screen's small pictures from atlas pages.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRun.h"
#include "Players.h"
#include "Shot.h"

namespace {

using kbtest::Rgb;
using kbtest::TempDir;

bool LogoWhite(Rgb c) {
    return c.Near({235, 242, 255}, 40);
}

TEST(PictureRun, ThePreloadAndHomeScreensShowTheSharedLogoAndTheirAtlasPictures) {
    TempDir data;
    kbtest::WriteReturningPlayer(data);
    const auto preload = data.path().parent_path() / (data.path().filename().string() + "-preload.png");
    const auto home = data.path().parent_path() / (data.path().filename().string() + "-home.png");
    auto run = kbtest::RunScript(data, "wait 1.4\nshot " + preload.string() + "\nwait 5\nshot " +
                                           home.string() + "\nwindows\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Windows(), "HOME") << run.log;
    EXPECT_FALSE(run.Logged("cannot read picture")) << run.log;
    EXPECT_FALSE(run.Logged("not a picture")) << run.log;
    kbtest::Shot p(preload.string()), h(home.string());
    std::filesystem::remove(preload);
    std::filesystem::remove(home);
    ASSERT_TRUE(p.ok() && h.ok());
    // "Kestro" in white over the dark blue background, where each screen puts the logo.
    EXPECT_GT(p.ShareWhere(LogoWhite, 250, 650, 830, 840), 0.15);
    EXPECT_GT(h.ShareWhere(LogoWhite, 250, 330, 830, 520), 0.15);
    EXPECT_LT(h.ShareWhere(LogoWhite, 0, 1000, 1080, 1200), 0.05) << "the white is the logo's";
    // The round buttons (Common's atlas page) under Settings, Shop and Leaderboard, above the banner.
    const float up = kbtest::kBannerReserve;
    EXPECT_TRUE(h.At(190, 1690 - up).Near({63, 162, 247}, 30)) << kbtest::ToText(h.At(190, 1690 - up));
    EXPECT_TRUE(h.At(510, 1660 - up).Near({255, 200, 61}, 30)) << kbtest::ToText(h.At(510, 1660 - up));
    EXPECT_TRUE(h.At(840, 1640 - up).Near({140, 91, 232}, 30)) << kbtest::ToText(h.At(840, 1640 - up));
}

} // namespace
