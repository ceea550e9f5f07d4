#pragma once
// The frame loop. One frame:
//   input (UiHost::Pointer/Key/Text in design coordinates; Input state)
//   -> Update of every live component, then the routines
//   -> Kestro::TimerManager::Tick(gameDelta, realDelta)
//   -> Kestro::Loom::Current()->Update(game time)
//   -> UiHost::Tick(realDelta)
//   -> render (UiHost::Render on the window's renderer, or on the headless offscreen renderer)
//   -> Kestro::AppEvents::RaiseEndOfFrame().
// Focus loss / Android background: AppEvents::RaisePause and OnApplicationPause. Quit:
// Loom::SetQuitting, AppEvents::RaiseQuit, OnApplicationQuit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Backend.h"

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
    // Frames until quit is requested (or maxFrames have run when > 0). SDL paces with vsync and
    // uses real time; headless uses fixed steps of fixedDelta.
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
    SDL_Renderer* renderer() const;
    ViewTransform view() const;
    const EngineConfig& config() const { return config_; }
    // The colour the frame is cleared with before the UI draws.
    void SetClearColor(uint8_t r, uint8_t g, uint8_t b) { clear_[0] = r, clear_[1] = g, clear_[2] = b; }

private:
    void HandleInput();
    void Render();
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
    bool initialised_ = false;
    bool shutDown_ = false;
    bool paused_ = false;
};

} // namespace kb::engine
