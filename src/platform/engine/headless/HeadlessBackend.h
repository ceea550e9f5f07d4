#pragma once
// No window: an offscreen software renderer of the configured size (so screenshots and the UI's
// drawing work as in the window), no events of its own; the engine's injected events are the input.
#include "platform/engine/Backend.h"

struct SDL_Surface;

namespace kb::engine {

class HeadlessBackend : public Backend {
public:
    bool Init(const EngineConfig& config) override;
    void Shutdown() override;
    void PollEvents(std::vector<InputEvent>& out) override;
    SDL_Renderer* renderer() override { return renderer_; }
    int pixelWidth() const override { return w_; }
    int pixelHeight() const override { return h_; }
    void Present() override {}
    bool isHeadless() const override { return true; }
    // A new offscreen surface and renderer of that size (the old renderer's textures are released).
    bool Resize(int width, int height) override;

private:
    bool MakeTarget(int width, int height);
    bool resized_ = false;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int w_ = 0, h_ = 0;
};

} // namespace kb::engine
