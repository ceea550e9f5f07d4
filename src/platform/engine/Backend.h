#pragma once
// What a platform backend gives the frame loop: events, a renderer and a clock. Two exist: the SDL2
// window (sdl/) and the headless one (headless/: an offscreen software renderer, events injected).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine/UiHost.h"

struct SDL_Renderer;

namespace kb::engine {

// How a window draws. Auto: the GPU through SDL's accelerated renderer, except on a desktop with no GPU
// device at all, where the only GL driver would be a software rasteriser (Mesa's llvmpipe: a code generator
// of some 60 MB and a copy of every texture) and SDL's own software renderer draws the same picture for a
// fraction of the memory.
enum class RendererChoice { Auto, Gpu, Software };

// True when the machine has a device a GL driver could draw with: a DRM node under devRoot/dri (card* or
// renderD*) or an NVIDIA node (nvidia0). devRoot is "/dev" outside tests.
bool HasGpuDevice(const std::string& devRoot = "/dev");
// What Auto resolves to here: Software on a desktop without a GPU device, else Gpu. A renderer named in
// SDL_RENDER_DRIVER is the user's choice and wins (Gpu: SDL picks it).
RendererChoice ResolveRenderer(RendererChoice choice, const std::string& devRoot = "/dev");

struct EngineConfig {
    bool headless = false;
    RendererChoice renderer = RendererChoice::Auto;
    int windowWidth = 540;
    int windowHeight = 960;
    bool vsync = true;
    std::string title = "Kestro Blocks";
    std::string dataDir;            // empty: SDL_GetPrefPath("Kestro", "Blocks")
    std::string streamingAssetsDir; // empty: StreamingAssets/ beside the executable
    bool seeded = false;
    uint64_t seed = 0;
    bool audio = true; // open the sound device (headless: the silent dummy device)
};

// Events as the backend reports them; pointer positions are already design coordinates.
struct KeyInput {
    int32_t key = 0; // SDL key code; the Android back key arrives as Escape
    bool down = true;
    bool repeat = false;
};
struct TextInput {
    std::string text; // UTF-8
};
struct PauseInput {
    bool paused = true;
};
struct QuitInput {};
struct ResizeInput {
    int width = 0;
    int height = 0;
};
// The window's picture was lost (uncovered, restored, shown again): the next frame is drawn whole.
struct ExposeInput {};
using InputEvent =
    std::variant<PointerEvent, KeyInput, TextInput, PauseInput, QuitInput, ResizeInput, ExposeInput>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Init(const EngineConfig& config) = 0;
    virtual void Shutdown() = 0;
    // Moves every event that arrived since the last call into out, in arrival order.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    virtual SDL_Renderer* renderer() = 0;
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual void Present() = 0;
    // Shortest time between two frames: the display's refresh interval when presents do not wait for
    // it (software drawing, a driver without vsync), else 0 (the present itself paces).
    virtual double minFrameSeconds() const { return 0; }
    virtual bool isHeadless() const = 0;
    // Asks for a new window (or offscreen target) size in pixels. The backend reports the size it got as
    // a ResizeInput on the next poll; false when it could not change.
    virtual bool Resize(int width, int height) = 0;
};

// Design coordinates -> pixels for a render target of the given size: uniform scale of the target's
// logical size (Screen::LogicalFor), which fills it.
ViewTransform MakeViewTransform(int pixelWidth, int pixelHeight);
// Window pixels -> design coordinates with the same transform.
void PixelToDesign(const ViewTransform& view, float px, float py, float& dx, float& dy);

} // namespace kb::engine
