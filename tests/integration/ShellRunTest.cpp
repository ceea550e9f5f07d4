// The app shell in the real program: a start without any display says so and stops; the normal
// offline start logs no warning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppRun.h"
#include "Players.h"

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

} // namespace
