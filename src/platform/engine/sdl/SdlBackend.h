#pragma once
// The SDL2 window: resizable, vsync'd, mouse and touch as one pointer stream, keyboard with the back
// key, focus and Android background events as pause/resume, quit.
#include <map>

#include "platform/engine/Backend.h"

struct SDL_Window;

namespace kb::engine {

class SdlBackend : public Backend {
public:
    bool Init(const EngineConfig& config) override;
    void Shutdown() override;
    void PollEvents(std::vector<InputEvent>& out) override;
    SDL_Renderer* renderer() override { return renderer_; }
    int pixelWidth() const override { return pw_; }
    int pixelHeight() const override { return ph_; }
    void Present() override;
    double minFrameSeconds() const override { return minFrame_; }
    bool isHeadless() const override { return false; }
    // Sets the window's size; the size change arrives as a ResizeInput on the next poll.
    bool Resize(int width, int height) override;

private:
    void UpdateSize();
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int pw_ = 0, ph_ = 0; // renderer output in pixels
    int ww_ = 0, wh_ = 0; // window size in window units (differs on high-DPI screens)
    bool mouseDown_ = false;
    bool resized_ = false;
    double minFrame_ = 0;
    std::map<long long, int> fingers_; // finger id -> pointer id
};

} // namespace kb::engine
