/*
 * Draws into memory instead of a window: Init makes a surface of the configured size and a
 * software renderer over it, and a failed Init leaves what it made for Shutdown to release.
 */
#include "engine/headless/HeadlessBackend.h"

#include <SDL.h>

#include "util/LogUtil.h"

namespace kb::engine {

bool HeadlessBackend::Init(const EngineConfig& config) {
    w_ = config.windowWidth;
    h_ = config.windowHeight;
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

void HeadlessBackend::Shutdown() {
    // The renderer draws into the surface, so it goes first; nulling both lets a second Shutdown
    // do nothing.
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (surface_)
        SDL_FreeSurface(surface_);
    renderer_ = nullptr;
    surface_ = nullptr;
}

} // namespace kb::engine
