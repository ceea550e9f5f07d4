/*
 * Draws into a memory surface through SDL's software renderer. A resize replaces both surface and
 * renderer, and the next poll reports it as one event, the way a window would.
 */
#include "platform/engine/headless/HeadlessBackend.h"

#include "platform/engine/UiHost.h"

#include <SDL.h>

#include "util/LogUtil.h"

namespace kb::engine {

bool HeadlessBackend::Init(const EngineConfig& config) {
    return MakeTarget(config.windowWidth, config.windowHeight);
}

bool HeadlessBackend::MakeTarget(int width, int height) {
    w_ = width;
    h_ = height;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Kestro::LogUtil::LogErrorFormat("cannot make the offscreen surface: {0}", SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        Kestro::LogUtil::LogErrorFormat("cannot make the offscreen renderer: {0}", SDL_GetError());
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void HeadlessBackend::PollEvents(std::vector<InputEvent>& out) {
    if (resized_)
        out.emplace_back(ResizeInput{w_, h_});
    resized_ = false;
}

bool HeadlessBackend::Resize(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    if (width == w_ && height == h_)
        return true;
    // MakeTarget overwrites the size members even when it fails, so the old size is kept here for
    // going back.
    int oldW = w_, oldH = h_;
    Shutdown();
    if (!MakeTarget(width, height)) {
        // Frees a half-made target, such as a surface whose renderer failed, before the old size
        // is built again.
        Shutdown();
        if (!MakeTarget(oldW, oldH))
            return false;
        resized_ = true;
        return false;
    }
    resized_ = true;
    return true;
}

void HeadlessBackend::Shutdown() {
    if (renderer_) {
        // The order matters: textures go before their renderer, and the renderer before the
        // surface it draws on.
        UiHost::RendererGone(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (surface_)
        SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
}

} // namespace kb::engine
