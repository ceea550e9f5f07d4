/*
 * Opens the SDL window, picks an accelerated or a software renderer for it, and turns SDL's event
 * queue into the engine's input events. Init settles the renderer choice before the window is made
 * and works out a minimum frame time for renderers that do not wait for the display. PollEvents
 * converts mouse and finger positions to design coordinates with the sizes UpdateSize last read,
 * so those sizes have to be refreshed whenever the window changes.
 */
#include "platform/engine/sdl/SdlBackend.h"

#include "platform/engine/UiHost.h"

#include <SDL.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "util/LogUtil.h"

namespace kb::engine {

// Looks for an nvidia0 node first, then for names in dri that begin with "card" or "renderD", such
// as card0 or renderD128. The error_code overloads make a missing or unreadable directory end the
// loop and count as no device instead of throwing.
bool HasGpuDevice(const std::string& devRoot) {
    std::error_code ec;
    const std::filesystem::path root(devRoot);
    if (std::filesystem::exists(root / "nvidia0", ec))
        return true;
    for (std::filesystem::directory_iterator it(root / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0)
            return true;
    }
    return false;
}

// An explicit choice is returned untouched; Auto probes for devices on desktop Linux and takes the
// GPU path elsewhere.
RendererChoice ResolveRenderer(RendererChoice choice, const std::string& devRoot) {
    if (choice != RendererChoice::Auto)
        return choice;
#if defined(__linux__) && !defined(__ANDROID__)
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // A render driver named through SDL's hint, which its environment variable can also set, takes
    // the accelerated path without a device check, since a software choice would pass over that
    // name.
    if (named && *named)
        return RendererChoice::Gpu;
    return HasGpuDevice(devRoot) ? RendererChoice::Gpu : RendererChoice::Software;
#else
    (void)devRoot;
    return RendererChoice::Gpu;
#endif
}

bool SdlBackend::Init(const EngineConfig& config) {
    // Touches come as touch events only, so one finger is not also reported as the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Makes Android deliver the back button as a key event, which PollEvents turns into Escape,
    // instead of letting the system close the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Leaves no session-bus connection behind at exit.
    SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Kestro::LogUtil::LogErrorFormat("cannot start the video system: {0}", SDL_GetError());
        return false;
    }
    // With no display SDL falls back to a driver that draws where nobody sees it; unless that driver
    // was asked for by name, the player is told instead of being left with an invisible game.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
        Kestro::LogUtil::LogErrorFormat(
            "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset; SDL fell back to its "
            "{0} driver). Run it headless: kestro-blocks --headless --script FILE --screenshot shot.png, "
            "or in a virtual display: xvfb-run -a kestro-blocks",
            driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // Resolved before the window exists, because the hint below must be in place before SDL sets
    // up the window's framebuffer.
    const RendererChoice choice = ResolveRenderer(config.renderer);
    if (choice == RendererChoice::Software) {
        // The window's own surface, not a GL texture standing in for it: no GL driver is loaded at all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // With high DPI allowed, the renderer may have more pixels than the window has units, which is
    // why the two sizes are tracked separately.
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               config.windowWidth, config.windowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Kestro::LogUtil::LogErrorFormat("cannot open the window: {0}", SDL_GetError());
        return false;
    }
    if (choice == RendererChoice::Gpu) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (config.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        renderer_ = SDL_CreateRenderer(window_, -1, flags);
        if (!renderer_)
            Kestro::LogUtil::LogWarningFormat("no accelerated renderer ({0}); drawing in software",
                                              SDL_GetError());
    }
    // Reached with no renderer in two cases: software was chosen, or the accelerated one could not
    // be made.
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        Kestro::LogUtil::LogErrorFormat("cannot create a renderer: {0}", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        // SDL's software renderer reports vsync but its present never waits for the display.
        if ((info.flags & SDL_RENDERER_SOFTWARE) || !(info.flags & SDL_RENDERER_PRESENTVSYNC)) {
            // Presents that do not wait for the display would let an animation spin the loop; frames
            // come at the display's rate instead, as vsync would give them.
            SDL_DisplayMode mode{};
            int hz = 60;
            int display = SDL_GetWindowDisplayIndex(window_);
            // A rate outside 30 to 240, including the 0 SDL gives when it is unknown, leaves 60.
            // So 144 Hz gives a minimum frame of about 6.9 ms and an unknown rate about 16.7 ms. A
            // window whose display cannot be found is treated as being on display 0.
            if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate >= 30 &&
                mode.refresh_rate <= 240)
                hz = mode.refresh_rate;
            minFrame_ = 1.0 / hz;
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    UpdateSize();
    return true;
}

void SdlBackend::Shutdown() {
    if (renderer_) {
        // The UI has to release its textures while the renderer still exists, and the renderer
        // goes before the window it draws to.
        UiHost::RendererGone(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (window_)
        SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlBackend::UpdateSize() {
    SDL_GetRendererOutputSize(renderer_, &pw_, &ph_);
    SDL_GetWindowSize(window_, &ww_, &wh_);
}

bool SdlBackend::Resize(int width, int height) {
    if (!window_ || width <= 0 || height <= 0)
        return false;
    SDL_SetWindowSize(window_, width, height);
    // Window managers answer asynchronously (or not at all without one); report what the renderer has
    // now, and the size-changed event reports any later change.
    UpdateSize();
    // Makes the next poll send a ResizeInput even if the window manager ignores the request; a
    // later size-changed event then adds another with the final size.
    resized_ = true;
    return true;
}

void SdlBackend::PollEvents(std::vector<InputEvent>& out) {
    if (resized_) {
        resized_ = false;
        out.emplace_back(ResizeInput{pw_, ph_});
    }
    // Built once per poll and rebuilt on a size change, so events queued after the change are
    // mapped with the new size.
    ViewTransform view = MakeViewTransform(pw_, ph_);
    auto toDesign = [&](float wx, float wy, PointerEvent& p) {
        // Mouse positions come in window units: in a window 540 units wide with 1080 output
        // pixels, x 270 becomes pixel 540 before the design mapping. A zero window size falls back
        // to a factor of 1.
        float sx = ww_ > 0 ? float(pw_) / float(ww_) : 1.0f;
        float sy = wh_ > 0 ? float(ph_) / float(wh_) : 1.0f;
        PixelToDesign(view, wx * sx, wy * sy, p.x, p.y);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.emplace_back(QuitInput{});
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            out.emplace_back(PauseInput{true});
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            out.emplace_back(PauseInput{false});
            break;
        case SDL_WINDOWEVENT:
            // Focus and background changes both give pause events and nothing here merges them, so
            // two pauses may arrive in a row.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                out.emplace_back(PauseInput{true});
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                out.emplace_back(PauseInput{false});
            // The window's contents may be lost here although its size is unchanged, so this is
            // reported apart from a resize.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                out.emplace_back(ExposeInput{});
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                UpdateSize();
                view = MakeViewTransform(pw_, ph_);
                out.emplace_back(ResizeInput{pw_, ph_});
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Drops mouse events SDL makes up from touches, which would double the finger events,
            // and buttons other than the left.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                break;
            PointerEvent p;
            p.kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up;
            p.pointerId = 0;
            toDesign(float(e.button.x), float(e.button.y), p);
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            out.emplace_back(p);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            PointerEvent p;
            p.kind = PointerEvent::Kind::Move;
            p.pointerId = 0;
            toDesign(float(e.motion.x), float(e.motion.y), p);
            out.emplace_back(p);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            long long id = static_cast<long long>(e.tfinger.fingerId);
            PointerEvent p;
            if (e.type == SDL_FINGERDOWN) {
                // Finds the smallest pointer id not in use, from 1 up because 0 is the mouse. With
                // fingers 1 and 2 down, lifting 1 makes the next new finger 1 again.
                int next = 1;
                while (true) {
                    bool used = false;
                    for (auto& [f, pid] : fingers_)
                        used = used || pid == next;
                    if (!used)
                        break;
                    ++next;
                }
                fingers_[id] = next;
                p.kind = PointerEvent::Kind::Down;
            } else if (e.type == SDL_FINGERUP) {
                p.kind = PointerEvent::Kind::Up;
            } else {
                p.kind = PointerEvent::Kind::Move;
            }
            auto it = fingers_.find(id);
            if (it == fingers_.end())
                break; // a finger that went down before the window saw it
            p.pointerId = it->second;
            // Finger positions are fractions of the window, so they scale straight to output
            // pixels: 0.5 across 1080 pixels is 540. The window-unit factor used for the mouse
            // would be wrong here.
            PixelToDesign(view, e.tfinger.x * float(pw_), e.tfinger.y * float(ph_), p.x, p.y);
            // Erased after its pointer id has been copied into the event, which frees the number
            // for the next finger.
            if (e.type == SDL_FINGERUP)
                fingers_.erase(it);
            out.emplace_back(p);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyInput k;
            k.key = e.key.keysym.sym == SDLK_AC_BACK ? SDLK_ESCAPE : e.key.keysym.sym;
            k.down = e.type == SDL_KEYDOWN;
            k.repeat = e.key.repeat != 0;
            out.emplace_back(k);
            break;
        }
        case SDL_TEXTINPUT:
            out.emplace_back(TextInput{e.text.text});
            break;
        default:
            break;
        }
    }
}

void SdlBackend::Present() {
    // With vsync this call may wait for the display; otherwise it returns at once, and the minimum
    // frame time set in Init gives the loop its pace.
    SDL_RenderPresent(renderer_);
}

} // namespace kb::engine
