/*
 * Drives a headless engine by hand, one Step at a time, and checks what reaches the game: phase
 * order, input, time, seeded random draws, saved prefs and drawn pixels. Events go in through the
 * Inject calls and are observed on the next Step, through UiHost callbacks, static state such as
 * Input and Time, or components that write to a shared trace. Much of that state is static and
 * outlives an Engine, so the fixture clears the callbacks before and after its cases. The last two
 * tests need no engine: they check the window-to-design arithmetic against tables.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/UiHost.h"
#include "util/AppEvents.h"
#include "util/Loom.h"
#include "util/Random.h"
#include "util/Timer.h"

using namespace kb::engine;

namespace {

// Points at the running fixture's trace and is null outside its cases. Tracer writes through it
// unchecked, so that component belongs only in HeadlessEngine tests.
std::vector<std::string>* g_trace = nullptr;

class Tracer : public Component {
public:
    void Update() override {
        g_trace->push_back("update");
        // With no delay the timer is due in the same frame, so one Step shows where timers and
        // queued main-thread work fall after Update.
        Kestro::Timer::Register(0.0f, [] { g_trace->push_back("timer"); });
        Kestro::Loom::QueueOnMainThread([] { g_trace->push_back("loom"); });
    }
    void OnApplicationPause(bool p) override { g_trace->push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { g_trace->push_back("quit"); }
};

// Draws once per Update, so the length of the list is also the number of frames the component saw.
class RandomDrawer : public Component {
public:
    void Update() override { draws.push_back(Kestro::Random::Range(0, 1000000)); }
    std::vector<int> draws;
};

class HeadlessEngine : public ::testing::Test {
protected:
    kbtest::TempDir data;
    std::vector<std::string> trace;
    EngineConfig Config() {
        EngineConfig c;
        c.headless = true;
        c.dataDir = data.str();
        c.streamingAssetsDir = data.str();
        c.audio = false;
        return c;
    }
    void SetUp() override {
        // Must come before Init in the test bodies, since a value left in the environment could
        // change what the render callbacks see.
        unsetenv("KB_HEADLESS_DRAW"); // these cases watch the drawing itself
        g_trace = &trace;
        UiHost::Clear();
        Kestro::AppEvents::Clear();
    }
    void TearDown() override {
        // The callbacks capture locals and fixture members by reference, so they must not survive
        // into the next case.
        UiHost::Clear();
        Kestro::AppEvents::Clear();
        g_trace = nullptr;
    }
};

TEST_F(HeadlessEngine, OneFrameRunsItsPhasesInOrder) {
    Engine engine;
    ASSERT_TRUE(engine.Init(Config()));
    GameObject::Create("t")->AddComponent<Tracer>();
    UiHost::SetPointer([&](const PointerEvent& e) { trace.push_back("pointer"); });
    UiHost::SetTick([&](float) { trace.push_back("ui"); });
    // The trace tells a null renderer apart from a real one, so the expected "render" also proves
    // that a headless engine has something to draw with.
    UiHost::SetRender(
        [&](SDL_Renderer* r, const ViewTransform&) { trace.push_back(r ? "render" : "no renderer"); });
    Kestro::AppEvents::AddEndOfFrame([&] { trace.push_back("end"); });
    engine.InjectPointer({PointerEvent::Kind::Down, 0, 10, 20});
    engine.Step(1.0f / 60);
    EXPECT_EQ(trace, (std::vector<std::string>{"pointer", "update", "timer", "loom", "ui", "render", "end"}));
    trace.clear();
    engine.InjectPause(true);
    engine.InjectPause(true); // a repeated notice is not repeated to the game
    engine.Step(1.0f / 60);
    // Only the first entry is checked, because other phases may add to the trace after the pause
    // notice.
    EXPECT_EQ(trace.front(), "pause");
    EXPECT_TRUE(engine.isPaused());
    trace.clear();
    engine.Shutdown();
    EXPECT_EQ(trace, std::vector<std::string>{"quit"});
    EXPECT_TRUE(Kestro::Loom::IsQuitting());
}

TEST_F(HeadlessEngine, InputArrivesInDesignCoordinatesAndTheBackKeyIsSeen) {
    Engine engine;
    ASSERT_TRUE(engine.Init(Config()));
    std::vector<PointerEvent> got;
    std::vector<KeyEvent> keys;
    UiHost::SetPointer([&](const PointerEvent& e) { got.push_back(e); });
    UiHost::SetKey([&](const KeyEvent& e) { keys.push_back(e); });
    engine.InjectPointer({PointerEvent::Kind::Down, 0, 540, 960});
    engine.InjectKey(kKeyBack, true);
    engine.Step(0.016f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FLOAT_EQ(got[0].x, 540);
    EXPECT_TRUE(Input::GetKeyDown(kKeyBack));
    EXPECT_TRUE(Input::GetPointerDown());
    ASSERT_EQ(keys.size(), 1u);
    // No new key event is sent: the pressed edge lasts one frame, while the held state stays until
    // a release.
    engine.Step(0.016f);
    EXPECT_FALSE(Input::GetKeyDown(kKeyBack));
    EXPECT_TRUE(Input::GetKey(kKeyBack));
    engine.InjectQuit();
    // Two frames have already run, so a count below 10 shows that the quit ended Run long before
    // its limit of 100.
    engine.Run(100);
    EXPECT_LT(engine.frames(), 10u);
}

TEST_F(HeadlessEngine, GameTimeIsScaledAndRealTimeIsNot) {
    Engine engine;
    ASSERT_TRUE(engine.Init(Config()));
    Time::SetTimeScale(0.5f);
    // Ten steps of 0.1 s make 1.0 s of real time and, at scale 0.5, 0.5 s of game time. The
    // timers' clocks must agree with both.
    for (int i = 0; i < 10; ++i)
        engine.Step(0.1f);
    EXPECT_NEAR(Time::time(), 0.5, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-6);
    EXPECT_NEAR(Kestro::TimerManager::GameTime(), 0.5, 1e-6);
    EXPECT_NEAR(Kestro::TimerManager::RealTime(), 1.0, 1e-6);
    // The scale is static, so it is put back for the cases that follow.
    Time::SetTimeScale(1.0f);
}

TEST_F(HeadlessEngine, RunsAreDeterministicForASeed) {
    auto run = [&](uint64_t seed) {
        EngineConfig c = Config();
        c.seeded = true;
        c.seed = seed;
        Engine engine;
        EXPECT_TRUE(engine.Init(c));
        auto* d = GameObject::Create("d")->AddComponent<RandomDrawer>();
        engine.Run(20);
        // Copied before Shutdown, so the result does not depend on how long the component lives.
        auto draws = d->draws;
        engine.Shutdown();
        return draws;
    };
    auto a = run(42), b = run(42), c = run(43);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(HeadlessEngine, PrefsAreSavedOnPauseAndTheScreenshotComesFromTheRenderer) {
    Engine engine;
    EngineConfig c = Config();
    // A tenth of the 1080 x 1920 design, so the scale is 0.1 and the painted half covers x 0 to
    // 53: pixel 10 falls inside it, pixel 100 outside.
    c.windowWidth = 108;
    c.windowHeight = 192;
    ASSERT_TRUE(engine.Init(c));
    PlayerPrefs::SetInt("flag", 3);
    engine.InjectPause(true);
    engine.Step(0.016f);
    PlayerPrefs::SetFilePath((data.path() / PlayerPrefs::kFileName).string());
    EXPECT_EQ(PlayerPrefs::GetInt("flag"), 3);

    UiHost::SetRender([](SDL_Renderer* r, const ViewTransform& v) {
        SDL_SetRenderDrawColor(r, 250, 10, 10, 255);
        SDL_FRect rect{v.offsetX, v.offsetY, 540 * v.scale, 1920 * v.scale}; // the left half of the design
        SDL_RenderFillRectF(r, &rect);
    });
    std::string shot = (data.path() / "shot.png").string();
    engine.RequestScreenshot(shot);
    // The pause is never lifted, so this also expects a paused Step to draw and write the file.
    engine.Step(0.016f);
    SDL_Surface* img = IMG_Load(shot.c_str());
    ASSERT_NE(img, nullptr);
    // Fixes the layout at four bytes a pixel, whatever the image loaded as; px relies on that.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
    EXPECT_EQ(argb->w, 108);
    auto px = [&](int x, int y) {
        // The pitch is in bytes, hence the division by 4. The mask drops alpha, leaving red 250,
        // green 10, blue 10 as 0xfa0a0a.
        return static_cast<uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] & 0xffffff;
    };
    EXPECT_EQ(px(10, 100), 0xfa0a0au);
    EXPECT_NE(px(100, 100), 0xfa0a0au);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(img);
}

// Window size, a pixel in it, and the design point expected for that pixel.
struct MapCase {
    int w, h;
    float px, py, dx, dy;
};

// For 1920 x 1080 the height sets the scale, 1080 / 1920 = 0.5625, so pixel 960 maps to 960 /
// 0.5625 = 1706.67.
TEST(ViewTransform, WindowPixelsMapToDesignCoordinatesWithOneScale) {
    const MapCase cases[] = {
        {540, 960, 270, 480, 540, 960}, // half size: centre maps to centre
        {540, 960, 0, 0, 0, 0},
        {1080, 1080, 540, 0, 960, 0}, // square: 1920 x 1920, no bars
        {1080, 1080, 1080, 1080, 1920, 1920},
        {1920, 1080, 960, 540, 1706.67f, 960}, // landscape desktop window: 3413 x 1920
        {1080, 2400, 1080, 2400, 1080, 2400},  // 9:20 phone: the height grows
        {1200, 1600, 600, 1600, 720, 1920},    // 3:4 tablet: the width grows
    };
    for (auto& c : cases) {
        auto v = MakeViewTransform(c.w, c.h);
        float dx, dy;
        PixelToDesign(v, c.px, c.py, dx, dy);
        EXPECT_NEAR(dx, c.dx, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(dy, c.dy, 0.01) << c.w << "x" << c.h;
        // The logical size fills the target: no bars on either axis.
        EXPECT_NEAR(v.offsetX, 0, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(v.offsetY, 0, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(v.designWidth * v.scale, c.w, 0.05) << c.w << "x" << c.h;
        EXPECT_NEAR(v.designHeight * v.scale, c.h, 0.05) << c.w << "x" << c.h;
    }
}

struct LogicalCase {
    int w, h;
    float lw, lh; // logical size
    float fx, fw; // layout frame: left and width (full height)
};

// For 1280 x 720 the scale is 720 / 1920 = 0.375 and the logical width 1280 / 0.375 = 3413.33. The
// frame is at most 3:4 of the height, 1440, and its left edge is (3413.33 - 1440) / 2 = 986.67.
// Narrower windows use their whole width.
TEST(Screen, OneAxisKeepsItsDesignLengthAndFullScreenWindowsStayPortrait) {
    const LogicalCase cases[] = {
        {540, 960, 1080, 1920, 0, 1080}, // the design's 9:16
        {1080, 1920, 1080, 1920, 0, 1080},
        {1081, 1921, 1080.44f, 1920, 0, 1080.44f}, // a hair wider than 9:16
        {1080, 2400, 1080, 2400, 0, 1080},         // 9:20: taller
        {720, 1600, 1080, 2400, 0, 1080},
        {1200, 1600, 1440, 1920, 0, 1440}, // 3:4 tablet: wider, the whole width is the frame
        {1536, 2048, 1440, 1920, 0, 1440},
        {1280, 720, 3413.33f, 1920, 986.67f, 1440}, // landscape: a 3:4 column at full height, centred
        {1000, 1000, 1920, 1920, 240, 1440},
        {0, 0, 1080, 1920, 0, 1080}, // nothing yet: the design size
    };
    for (auto& c : cases) {
        LogicalSize l = Screen::LogicalFor(c.w, c.h);
        EXPECT_NEAR(l.width, c.lw, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(l.height, c.lh, 0.01) << c.w << "x" << c.h;
        kb::engine::Rect f = Screen::FrameFor(l);
        EXPECT_NEAR(f.x, c.fx, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(f.width, c.fw, 0.01) << c.w << "x" << c.h;
        EXPECT_EQ(f.y, 0) << c.w << "x" << c.h;
        EXPECT_NEAR(f.height, c.lh, 0.01) << c.w << "x" << c.h;
    }
}

} // namespace
