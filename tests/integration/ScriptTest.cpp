// Input scripts: the parser's rules, and the real program running one headless (shot, key back, quit).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <set>

#include "AppRun.h"
#include "Shot.h"
#include "defs/App.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/ScriptRunner.h"
#include "platform/engine/UiHost.h"

namespace {

using kb::engine::Script;
using K = kb::engine::ScriptCommand::Kind;

TEST(Script, ReadsEveryCommandAndSkipsBlankAndCommentLines) {
    auto s = Script::Parse("# warm up\nwait 0.5\n\ntap 540 960\r\ndrag 100 200 300 400.5 0.25\nkey back\n"
                           "  shot out/first.png  \nquit\n");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->commands.size(), 6u);
    EXPECT_EQ(s->commands[0].kind, K::Wait);
    EXPECT_FLOAT_EQ(s->commands[0].seconds, 0.5f);
    EXPECT_EQ(s->commands[1].kind, K::Tap);
    EXPECT_FLOAT_EQ(s->commands[1].y1, 960);
    EXPECT_EQ(s->commands[2].kind, K::Drag);
    EXPECT_FLOAT_EQ(s->commands[2].y2, 400.5f);
    EXPECT_FLOAT_EQ(s->commands[2].seconds, 0.25f);
    EXPECT_EQ(s->commands[3].kind, K::KeyBack);
    EXPECT_EQ(s->commands[4].path, "out/first.png");
    EXPECT_EQ(s->commands[5].kind, K::Quit);
    EXPECT_EQ(s->commands[5].line, 8);
    EXPECT_FALSE(s->commands[2].hold);

    // A held drag leaves the pointer down for a later "up".
    auto held = Script::Parse("drag 1 2 3 4 0.5 hold\nup 3 4\n");
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->commands[0].hold);
    EXPECT_EQ(held->commands[1].kind, K::Up);
    EXPECT_FLOAT_EQ(held->commands[1].y1, 4);

    // A held finger can move on, stay through a window resize and lift where it is.
    auto resized = Script::Parse("drag 1 2 3 4 0.5 hold\nmove 30 40 0.25\nresize 1280 720\nup\n");
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->commands[1].kind, K::Move);
    EXPECT_FLOAT_EQ(resized->commands[1].x2, 30);
    EXPECT_FLOAT_EQ(resized->commands[1].seconds, 0.25f);
    EXPECT_EQ(resized->commands[2].kind, K::Resize);
    EXPECT_FLOAT_EQ(resized->commands[2].x1, 1280);
    EXPECT_FLOAT_EQ(resized->commands[2].y1, 720);
    EXPECT_EQ(resized->commands[3].kind, K::Up);
    EXPECT_TRUE(resized->commands[3].here);
    EXPECT_FALSE(held->commands[1].here);
    auto windows = Script::Parse("windows\nframes\nmemory\nuntil HOME  DIALOG\n");
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->commands.at(0).kind, K::Windows);
    EXPECT_EQ(windows->commands.at(1).kind, K::Frames);
    EXPECT_EQ(windows->commands.at(2).kind, K::Memory);
    EXPECT_EQ(windows->commands.at(3).kind, K::Until);
    EXPECT_EQ(windows->commands.at(3).path, "HOME DIALOG") << "the windows as 'windows' names them";
}

TEST(Script, RefusesBadLinesNamingTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait", "line 1: 'wait' takes 1 numbers"},
        {"wait -1", "line 1: a wait cannot be negative"},
        {"wait 1s", "line 1: '1s' is not a number"},
        {"wait nan", "line 1: 'nan' is not a number"},
        {"tap 1 2 3", "line 1: 'tap' takes 2 numbers"},
        {"quit\ndrag 1 2 3 4", "line 2: 'drag' takes 5 numbers (and 'hold')"},
        {"drag 1 2 3 4 5 keep", "line 1: 'drag' takes 5 numbers (and 'hold')"},
        {"up 1", "line 1: 'up' takes 2 numbers"},
        {"move 1 2", "line 1: 'move' takes 3 numbers"},
        {"move 1 2 -1", "line 1: a move cannot take negative time"},
        {"resize 1280", "line 1: 'resize' takes 2 numbers"},
        {"resize 0 720", "line 1: a window size is two whole numbers of pixels from 1 to 16384"},
        {"resize 1280.5 720", "line 1: a window size is two whole numbers of pixels from 1 to 16384"},
        {"windows now", "line 1: 'windows' takes nothing"},
        {"until", "line 1: 'until' takes the windows to wait for"},
        {"key home", "line 1: the only key is 'back'"},
        {"shot picture.jpg", "line 1: a shot is saved as .png"},
        {"shot", "line 1: 'shot' takes one file name"},
        {"quit now", "line 1: 'quit' takes nothing"},
        {"stats now", "line 1: 'stats' takes nothing"},
        {"frames 3", "line 1: 'frames' takes nothing"},
        {"memory now", "line 1: 'memory' takes nothing"},
        {"jump 3", "line 1: unknown command 'jump'"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Script::Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    EXPECT_FALSE(Script::Load("/nonexistent/script.txt", &error));
    EXPECT_EQ(error, "cannot read /nonexistent/script.txt");
}

size_t Colours(const std::string& png, int* w = nullptr) {
    SDL_Surface* img = IMG_Load(png.c_str());
    if (!img)
        return 0;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
    std::set<uint32_t> seen;
    for (int y = 0; y < s->h; y += 4)
        for (int x = 0; x < s->w; x += 4)
            seen.insert(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x]);
    if (w)
        *w = s->w;
    SDL_FreeSurface(s);
    SDL_FreeSurface(img);
    return seen.size();
}

// The preload screen is what the picture shows: its blue background over most of it, the progress
// bar's yellow fill at its left end and its dark track at its right end (the bar is not full yet).
void ExpectPreloadScreen(const std::string& png) {
    kbtest::Shot shot(png);
    ASSERT_TRUE(shot.ok()) << png;
    using kbtest::Rgb;
    EXPECT_GT(shot.ShareWhere([](Rgb c) { return c.b > c.r + 60 && c.b > c.g + 40; }), 0.6)
        << "no blue background";
    EXPECT_GT(shot.ShareWhere([](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 90; }, 160, 1395, 260, 1430),
              0.5)
        << "no yellow fill at the bar's start: " << kbtest::ToText(shot.At(200, 1412));
    const Rgb track = shot.At(880, 1412);
    EXPECT_TRUE(track.r < 40 && track.g < 40 && track.b < 90) << "bar track " << kbtest::ToText(track);
}

TEST(Script, TheProgramTakesShotsHeadlessAndQuitsWhereTheScriptSays) {
    kbtest::TempDir data;
    auto shot = data.path() / "preload.png";
    auto script = data.path() / "run.script";
    std::ofstream(script) << "wait 1.4\nshot " << shot.string() << "\nwait 0.1\nquit\n";
    // Far more frames than the script needs: only its quit ends the run early.
    auto run = kbtest::RunApp(data, "--frames 100000 --window 270x480 --script " + script.string());
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("script: quit"));
    EXPECT_FALSE(run.Logged("starts the tutorial")) << "the run went on past its quit";
    int width = 0;
    EXPECT_GT(Colours(shot.string(), &width), 50u) << "the shot shows no preload screen";
    EXPECT_EQ(width, 270);
    ExpectPreloadScreen(shot.string());
}

TEST(Script, ABadScriptStopsTheProgramBeforeItStarts) {
    kbtest::TempDir data;
    auto script = data.path() / "bad.script";
    std::ofstream(script) << "wait 1\ntap 10\n";
    auto run = kbtest::RunApp(data, "--script " + script.string());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.Logged("line 2: 'tap' takes 2 numbers")) << run.log;
    EXPECT_FALSE(run.Logged("start-up: launch"));
}

} // namespace

namespace {

TEST(Script, AShotInARealWindowUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    kbtest::TempDir data;
    auto shot = data.path() / "window.png";
    auto script = data.path() / "run.script";
    std::ofstream(script) << "wait 1.2\nshot " << shot.string() << "\nwait 0.2\nquit\n";
    const kbtest::RunResult run = kbtest::RunInXvfb(data, script, "1280x1024");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    int width = 0;
    EXPECT_GT(Colours(shot.string(), &width), 50u);
    EXPECT_EQ(width, 540);
    // A real window runs on the wall clock, so how far start-up got depends on the machine: the boot
    // picture or the preload screen, both blue over most of the window.
    kbtest::Shot picture(shot.string());
    EXPECT_GT(picture.ShareWhere([](kbtest::Rgb c) { return c.b > c.r + 40 && c.b > c.g + 30; }), 0.5)
        << "the window does not show the game's blue";
}

} // namespace

namespace {

// "until" holds the script frame after frame until the windows on screen are the ones named, then
// goes on in that same frame; windows that never come give up after the limit, and the script goes on.
TEST(Script, UntilWaitsForTheNamedWindowsNotATime) {
    kbtest::TempDir data;
    kb::engine::EngineConfig config;
    config.headless = true;
    config.audio = false;
    config.dataDir = data.str();
    kb::engine::Engine engine;
    ASSERT_TRUE(engine.Init(config));
    std::vector<kb::engine::PointerEvent> pointer;
    kb::engine::UiHost::SetPointer([&](const kb::engine::PointerEvent& e) { pointer.push_back(e); });
    // HOME comes up at frame 40, then a dialog over it at frame 90.
    Kestro::app().windowLister = [&engine] {
        return std::string(engine.frames() < 40 ? "PRELOAD" : engine.frames() < 90 ? "HOME" : "HOME DIALOG");
    };
    auto script =
        Script::Parse("until HOME\ntap 1 1\nuntil HOME DIALOG\ntap 2 2\nuntil GAME\ntap 3 3\nquit\n");
    ASSERT_TRUE(script);
    auto* runner = kb::engine::ScriptRunner::Start(std::move(*script));
    std::vector<uint64_t> tapFrames;
    kb::engine::UiHost::SetPointer([&](const kb::engine::PointerEvent& e) {
        pointer.push_back(e);
        if (e.kind == kb::engine::PointerEvent::Kind::Down)
            tapFrames.push_back(engine.frames());
    });
    engine.Run(10000);
    EXPECT_TRUE(runner->finished());
    kb::engine::Application::ResetQuitRequest();
    engine.Shutdown();
    kb::engine::UiHost::Clear();

    ASSERT_EQ(tapFrames.size(), 3u);
    // Each tap reaches the UI in the input phase of the frame after the one that found the windows.
    EXPECT_EQ(tapFrames[0], 41u);
    EXPECT_EQ(tapFrames[1], 91u);
    // GAME never comes: the third tap follows the limit's worth of frames at 60 a second.
    const auto limitFrames = static_cast<uint64_t>(kb::engine::ScriptRunner::kUntilLimitSeconds * 60);
    EXPECT_GE(tapFrames[2], tapFrames[1] + limitFrames - 2);
    EXPECT_LE(tapFrames[2], tapFrames[1] + limitFrames + 4);
}

} // namespace

namespace {

// The pointer and key stream a script produces, as the UI receives it from the engine's input phase.
TEST(Script, TapsDragsAndTheBackKeyReachTheUiInOrder) {
    kbtest::TempDir data;
    kb::engine::EngineConfig config;
    config.headless = true;
    config.audio = false;
    config.dataDir = data.str();
    kb::engine::Engine engine;
    ASSERT_TRUE(engine.Init(config));
    std::vector<kb::engine::PointerEvent> pointer;
    std::vector<kb::engine::KeyEvent> keys;
    kb::engine::UiHost::SetPointer([&](const kb::engine::PointerEvent& e) { pointer.push_back(e); });
    kb::engine::UiHost::SetKey([&](const kb::engine::KeyEvent& e) { keys.push_back(e); });
    auto script = Script::Parse("tap 10 20\ndrag 100 200 300 400 0.5\nkey back\nwait 0.1\nquit\n");
    ASSERT_TRUE(script);
    auto* runner = kb::engine::ScriptRunner::Start(std::move(*script));
    engine.Run(1000);
    EXPECT_TRUE(runner->finished());
    EXPECT_LT(engine.frames(), 100u) << "quit did not end the run";
    kb::engine::Application::ResetQuitRequest();
    engine.Shutdown();
    kb::engine::UiHost::Clear();

    using Kind = kb::engine::PointerEvent::Kind;
    ASSERT_GE(pointer.size(), 6u);
    EXPECT_EQ(pointer[0].kind, Kind::Down);
    EXPECT_FLOAT_EQ(pointer[0].x, 10);
    EXPECT_EQ(pointer[1].kind, Kind::Up);
    EXPECT_FLOAT_EQ(pointer[1].y, 20);
    EXPECT_EQ(pointer[2].kind, Kind::Down);
    EXPECT_FLOAT_EQ(pointer[2].x, 100);
    // About 30 frames of moves at 60 Hz, each further along the line, ending at its end.
    float lastX = 100;
    size_t moves = 0;
    for (size_t i = 3; i + 1 < pointer.size(); ++i) {
        EXPECT_EQ(pointer[i].kind, Kind::Move);
        EXPECT_GE(pointer[i].x, lastX);
        EXPECT_NEAR(pointer[i].y - 200, pointer[i].x - 100, 0.01) << "off the line";
        lastX = pointer[i].x;
        ++moves;
    }
    EXPECT_GE(moves, 25u);
    EXPECT_FLOAT_EQ(lastX, 300);
    EXPECT_EQ(pointer.back().kind, Kind::Up);
    EXPECT_FLOAT_EQ(pointer.back().y, 400);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key, kb::engine::kKeyBack);
    EXPECT_TRUE(keys[0].down);
    EXPECT_FALSE(keys[1].down);
}

} // namespace
