// Runs the real program: headless for a few frames, and in a real X window under Xvfb with a
// screenshot read back through the renderer.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "TempDir.h"
#include "integration/Shot.h"

namespace fs = std::filesystem;

namespace {

std::string Program() {
    const char* build = std::getenv("KB_BUILD_DIR") ? std::getenv("KB_BUILD_DIR") : KB_TEST_BUILD_DIR;
    return std::string(build ? build : ".") + "/bin/kestro-blocks";
}

int Shell(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// How many different colours a picture has (a blank frame has one).
size_t Colours(const std::string& png) {
    SDL_Surface* img = IMG_Load(png.c_str());
    if (!img)
        return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
    std::set<uint32_t> seen;
    for (int y = 0; y < s->h; y += 3)
        for (int x = 0; x < s->w; x += 3)
            seen.insert(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x]);
    SDL_FreeSurface(s);
    SDL_FreeSurface(img);
    return seen.size();
}

TEST(App, HeadlessRunCopiesTheBundlesAndExitsCleanly) {
    kbtest::TempDir data;
    std::string cmd = Program() + " --headless --frames 5 --seed 7 --data-dir " + data.str() + " 2>/dev/null";
    ASSERT_EQ(Shell(cmd), 0);
    for (auto& b : {"appinit", "audio", "common", "data", "game", "home", "preload", "puzzle", "shop", "anim",
                    "anim_shared", "fonts"}) {
        EXPECT_TRUE(fs::exists(data.path() / "Android" / b)) << b;
        EXPECT_TRUE(fs::exists(data.path() / "Android" / (std::string(b) + ".manifest"))) << b;
    }
    EXPECT_TRUE(fs::exists(data.path() / "PlayerPrefs.json"));
    EXPECT_EQ(Shell(cmd), 0); // the second start finds everything in place
    EXPECT_EQ(Shell(Program() + " --version | grep -qx 'Kestro Blocks 1.0.0'"), 0);
    EXPECT_NE(Shell(Program() + " --headless --window 12by3 2>/dev/null"), 0);
}

TEST(App, OpensAWindowUnderXvfbAndRendersFrames) {
    if (Shell("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    kbtest::TempDir data;
    const std::string shot = (data.path() / "engine-window.png").string();
    // A real window runs on the wall clock: the run goes on until the preload screen is up (however long
    // a loaded machine takes over the start), then ends, and its last frame is the shot.
    const std::string script = (data.path() / "run.script").string();
    std::ofstream(script) << "until PRELOAD\nwait 0.2\nquit\n";
    // The X server's GL driver is loaded and unloaded by the renderer and leaves allocations the leak
    // checker cannot attribute; our own code's leaks are checked by the headless run above.
    std::string cmd = "xvfb-run -a -s '-screen 0 1280x1024x24' env ASAN_OPTIONS=detect_leaks=0 "
                      "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " +
                      Program() + " --frames 100000 --window 540x960 --data-dir " + data.str() +
                      " --script " + script + " --screenshot " + shot + " 2>/dev/null";
    ASSERT_EQ(Shell(cmd), 0);
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(Colours(shot), 3u) << "the window showed a blank frame";
    // The preload screen: blue over most of the window, not a flat colour.
    kbtest::Shot picture(shot);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.width(), 540);
    EXPECT_GT(picture.ShareWhere([](kbtest::Rgb c) { return c.b > c.r + 40 && c.b > c.g + 30; }), 0.5)
        << "the window does not show the game's blue";
}

} // namespace
