// The window backend on SDL's dummy video driver: no display needed, real SDL events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/engine/UiHost.h"

using namespace kb::engine;

namespace {

// Feeds SDL events through the engine's real queue and checks what reaches the game side. The
// window fixture starts an engine under the dummy driver and records UiHost's pointer and key
// callbacks; its tests queue events first, then call Step, which delivers them. The remaining
// tests use no fixture: one checks renderer choice against made-up device folders, the other the
// frame pacing of a software window.
class Pauses : public Component {
public:
    void OnApplicationPause(bool p) override { seen.push_back(p); }
    std::vector<bool> seen;
};

class SdlWindow : public ::testing::Test {
protected:
    kbtest::TempDir data;
    Engine engine;
    std::vector<PointerEvent> pointers;
    std::vector<KeyEvent> keys;

    void SetUp() override {
        // SDL reads the driver variables when it starts video and creates the renderer, so both
        // must be set before Init.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The software renderer keeps the GL driver (and its unattributable allocations) out of the test.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        EngineConfig c;
        c.dataDir = data.str();
        c.streamingAssetsDir = data.str();
        c.audio = false;
        c.windowWidth = 540;
        c.windowHeight = 960;
        if (!engine.Init(c))
            GTEST_SKIP() << "SDL's dummy video driver is not available";
        // Both callbacks capture this fixture, so TearDown has to clear them before the vectors go
        // away.
        UiHost::SetPointer([this](const PointerEvent& e) { pointers.push_back(e); });
        UiHost::SetKey([this](const KeyEvent& e) { keys.push_back(e); });
    }
    void TearDown() override {
        engine.Shutdown();
        UiHost::Clear();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
    }
    // SDL copies the event into its queue, so a test can change and push the same local again.
    void Push(SDL_Event e) { SDL_PushEvent(&e); }
};

TEST_F(SdlWindow, MouseAndTouchBecomeOnePointerStreamInDesignCoordinates) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 270;
    e.button.y = 480;
    Push(e);
    // Only the type changes; the button and position set above carry over to the release.
    e.type = SDL_MOUSEBUTTONUP;
    Push(e);
    SDL_Event t{};
    t.type = SDL_FINGERDOWN;
    t.tfinger.fingerId = 99;
    t.tfinger.x = 0.25f;
    t.tfinger.y = 0.75f;
    Push(t);
    // Same position, new finger id: the two touches can be told apart by id alone.
    t.tfinger.fingerId = 100;
    Push(t);
    t.type = SDL_FINGERUP;
    t.tfinger.fingerId = 99;
    Push(t);
    engine.Step(0.016f);
    // Mouse down, mouse up, two finger downs and one finger up, in the order pushed.
    ASSERT_EQ(pointers.size(), 5u);
    EXPECT_EQ(pointers[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(pointers[0].pointerId, 0);
    // The window is 540 by 960 and the design space twice that, so the click at (270, 480) arrives
    // as (540, 960).
    EXPECT_NEAR(pointers[0].x, 540, 1);
    EXPECT_NEAR(pointers[0].y, 960, 1);
    EXPECT_EQ(pointers[2].pointerId, 1); // first finger
    EXPECT_EQ(pointers[3].pointerId, 2); // second finger while the first is down
    // Touch positions are fractions of the window: 0.25 of 1080 is 270, and 0.75 of 1920 is 1440.
    EXPECT_NEAR(pointers[2].x, 270, 1);
    EXPECT_NEAR(pointers[2].y, 1440, 1);
    EXPECT_EQ(pointers[4].kind, PointerEvent::Kind::Up);
    // The lifted finger keeps the id given at its press, even with a second finger still down.
    EXPECT_EQ(pointers[4].pointerId, 1);
}

TEST_F(SdlWindow, TheAndroidBackKeyReadsAsEscapeAndFocusLossPauses) {
    auto* p = GameObject::Create("p")->AddComponent<Pauses>();
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_AC_BACK;
    Push(k);
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(w);
    engine.Step(0.016f);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, kKeyBack);
    EXPECT_TRUE(Input::GetKeyDown(kKeyBack));
    EXPECT_TRUE(engine.isPaused());
    SDL_Event b{};
    // The foreground event alone ends the pause; no focus-gained event is pushed.
    b.type = SDL_APP_DIDENTERFOREGROUND;
    Push(b);
    SDL_Event q{};
    q.type = SDL_QUIT;
    Push(q);
    engine.Step(0.016f);
    EXPECT_FALSE(engine.isPaused());
    // Exactly one pause and one resume: a repeated notification would fail here too.
    EXPECT_EQ(p->seen, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Application::isQuitRequested());
}

} // namespace

TEST(RendererChoiceTest, AutoDrawsInSoftwareOnlyWhereNoGpuDeviceExists) {
    struct Case {
        std::vector<std::string> nodes;
        bool gpu;
    };
    const std::vector<Case> cases{
        {{}, false},
        {{"dri/"}, false},             // the folder alone is no device
        {{"dri/by-path/"}, false},     // nor a folder of links
        {{"dri/card0"}, true},         // a display controller
        {{"dri/renderD128"}, true},    // a render-only node
        {{"nvidia0"}, true},           // the NVIDIA driver's node
        {{"nvidiactl", "fb0"}, false}, // control and frame-buffer nodes draw nothing
    };
    for (const auto& c : cases) {
        kbtest::TempDir dev;
        for (const auto& node : c.nodes) {
            auto path = dev.path() / node;
            // A trailing slash in the table asks for a folder; other entries become one-byte
            // regular files, so detection must go by path and not by device type.
            if (node.back() == '/') {
                std::filesystem::create_directories(path);
            } else {
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path).put('\0');
            }
        }
        std::string label = c.nodes.empty() ? "(none)" : c.nodes.front();
        EXPECT_EQ(HasGpuDevice(dev.str()), c.gpu) << label;
        // A driver name left in the environment would override the probe, as the check with
        // "opengl" shows.
        unsetenv("SDL_RENDER_DRIVER");
        EXPECT_EQ(ResolveRenderer(RendererChoice::Auto, dev.str()),
                  c.gpu ? RendererChoice::Gpu : RendererChoice::Software)
            << label;
        // A named renderer and an explicit choice are the user's and are kept.
        setenv("SDL_RENDER_DRIVER", "opengl", 1);
        // Expected for every row, including those without a device.
        EXPECT_EQ(ResolveRenderer(RendererChoice::Auto, dev.str()), RendererChoice::Gpu) << label;
        unsetenv("SDL_RENDER_DRIVER");
        EXPECT_EQ(ResolveRenderer(RendererChoice::Software, dev.str()), RendererChoice::Software);
        EXPECT_EQ(ResolveRenderer(RendererChoice::Gpu, dev.str()), RendererChoice::Gpu);
    }
}

TEST(RendererChoiceTest, ASoftwareWindowPacesItsOwnFrames) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    kbtest::TempDir data;
    Engine engine;
    EngineConfig c;
    c.dataDir = data.str();
    c.streamingAssetsDir = data.str();
    c.audio = false;
    c.renderer = RendererChoice::Software;
    if (!engine.Init(c)) {
        // There is no TearDown here, so the early exit must restore the environment itself.
        unsetenv("SDL_VIDEODRIVER");
        GTEST_SKIP() << "SDL's dummy video driver is not available";
    }
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(engine.renderer(), &info), 0);
    EXPECT_STREQ(info.name, "software");
    // No vsync to wait on: the loop keeps frames at the display's rate (30-240 Hz).
    EXPECT_GE(engine.backend()->minFrameSeconds(), 1.0 / 240.0);
    EXPECT_LE(engine.backend()->minFrameSeconds(), 1.0 / 30.0);
    engine.Shutdown();
    unsetenv("SDL_VIDEODRIVER");
}
