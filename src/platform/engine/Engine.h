#pragma once
// The frame loop. One frame:
//   input (UiHost::Pointer/Key/Text in design coordinates; Input state)
//   -> Update of every live component, then the routines
//   -> Kestro::TimerManager::Tick(gameDelta, realDelta)
//   -> Kestro::Loom::Current()->Update(game time)
//   -> further passes of routines and queue while steps become ready at once (start-up chains)
//   -> UiHost::Tick(realDelta)
//   -> UiHost::Prepare lays the frame out; only when it differs from the frame on screen (or input,
//      a resize or a screenshot asks) is it drawn (UiHost::Render) and presented
//   -> Kestro::AppEvents::RaiseEndOfFrame().
// In a window the loop sleeps on events when nothing animates or falls due (SDL_WaitEventTimeout up to
// the nearest timer, queued action, routine wait, UI timer or frame a component asked for; there is no
// fixed poll), so a screen at rest costs nothing. Headless runs count the steps a window loop would
// have woken for (loopSteps), so tests can check that the loop sleeps.
// Focus loss / Android background: AppEvents::RaisePause and OnApplicationPause. Quit:
// Loom::SetQuitting, AppEvents::RaiseQuit, OnApplicationQuit.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/Backend.h"
#include "platform/engine/FrameStats.h"

namespace kb::engine {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine, or nullptr.
    static Engine* Current();

    // Sets paths, seeds the random source, opens the backend, the audio and the haptics.
    bool Init(const EngineConfig& config);
    // One frame with the given real delta (game delta = real delta * timeScale).
    void Step(float realDelta);
    // Frames until quit is requested (or maxFrames have run when > 0). A window paces with vsync (or
    // sleeps out the display's frame interval where presents do not wait) and uses real time; headless
    // uses fixed steps of fixedDelta.
    int Run(int64_t maxFrames = -1, float fixedDelta = 1.0f / 60.0f);
    // The quit sequence (once): Loom quitting, AppEvents quit, OnApplicationQuit, prefs saved, objects
    // destroyed, backend closed.
    void Shutdown();

    // Events queued for the next input phase, as the backend would report them (design coordinates).
    void InjectPointer(const PointerEvent& e);
    void InjectKey(int32_t key, bool down);
    void InjectText(const std::string& text);
    void InjectPause(bool paused);
    void InjectQuit();

    // Resizes the window (headless: the offscreen target); the UI relayouts in the next input phase and
    // pointers held down keep their place on screen.
    bool ResizeWindow(int width, int height);
    // Where a pointer that is down is now, in design coordinates; false when it is up.
    bool HeldPointer(int pointerId, float& x, float& y) const;

    // Asks for the next rendered frame to be saved as PNG (read back through the renderer).
    void RequestScreenshot(std::string path);
    // Reads the current render target into a PNG now. Returns false (and logs) on failure.
    bool SaveScreenshot(const std::string& path);

    bool isHeadless() const;
    bool isPaused() const { return paused_; }
    uint64_t frames() const { return frames_; }
    // Frames drawn and presented (a frame with nothing changed is stepped but not presented).
    uint64_t presented() const { return presented_; }
    // Whether the last Step presented its frame.
    bool lastFramePresented() const { return lastPresented_; }
    // Seconds of real time the loop may sleep after the last Step before anything is due (0: run the
    // next frame at once).
    double IdleWait() const;
    // Steps the loop ran: in a window every Step; headless, the Steps a window loop would have woken
    // for (the frame was due after the last IdleWait, or input came).
    uint64_t loopSteps() const { return loopSteps_; }
    // A component that animates or polls in its own Update asks for a frame within `seconds` of real
    // time (asked again each frame it still needs one).
    static void WakeIn(double seconds);
    FrameStats& stats() { return stats_; }
    // The longest sleep at rest when nothing at all is due: a guard, not a poll.
    static constexpr double kLongestSleepSeconds = 60;
    // Frame interval while something animates without a present pacing the loop.
    static constexpr double kAnimationFrameSeconds = 1.0 / 60.0;
    // How often a routine's polled condition is checked while the loop is otherwise at rest.
    static constexpr double kRoutinePollSeconds = 1.0 / 60.0;
    // Frames a second for a picture whose only change is decorative motion.
    static constexpr double kDecorativeFps = 20;
    // Passes of routines and queued actions one frame may run while steps become ready at once.
    static constexpr int kMaxSettlePasses = 64;
    SDL_Renderer* renderer() const;
    // The platform backend while the engine is up (nullptr before Init and after Shutdown).
    const Backend* backend() const { return backend_.get(); }
    ViewTransform view() const;
    const EngineConfig& config() const { return config_; }
    // The colour the frame is cleared with before the UI draws.
    void SetClearColor(uint8_t r, uint8_t g, uint8_t b) { clear_[0] = r, clear_[1] = g, clear_[2] = b; }

private:
    void HandleInput();
    void Settle(std::chrono::steady_clock::time_point frameStart);
    bool Render();
    void SetPaused(bool paused);
    void OnResize(int width, int height);

    EngineConfig config_;
    std::unique_ptr<Backend> backend_;
    std::vector<InputEvent> injected_;
    std::vector<InputEvent> events_;
    std::map<int, std::pair<float, float>> heldPointers_; // pointer id -> design position while down
    std::string screenshotPath_;
    uint8_t clear_[3] = {24, 28, 48};
    uint64_t frames_ = 0;
    uint64_t presented_ = 0;
    bool lastPresented_ = false;
    FrameChange lastChange_ = FrameChange::None;
    double lastPresentTime_ = -1e9; // frame time (Time::unscaledTime) of the last present
    double decorativeFps_ = kDecorativeFps;
    double prepareSeconds_ = 0; // the UI's walk into its draw list in the last Render
    uint64_t loopSteps_ = 0;
    double wakeAt_ = 0; // headless: frame time a window loop would next have woken at
    double requestedWake_ = 1e9;
    bool inputThisFrame_ = false;
    bool forceDraw_ = true;
    // Headless with KB_HEADLESS_DRAW=shots (the test runs): a frame is laid out and counted as always,
    // but its pixels are drawn only when a screenshot reads them.
    bool drawShotsOnly_ = false;
    FrameStats stats_;
    bool initialised_ = false;
    bool shutDown_ = false;
    bool paused_ = false;
};

} // namespace kb::engine
