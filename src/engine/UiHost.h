#pragma once
// The seam between the engine and the UI toolkit. The engine owns the frame loop, the window and the
// input; the UI layer plugs its per-frame time step, its drawing and its input handling in here.
// Coordinates given to the UI are design coordinates (y down) of the logical size (engine/Screen.h: 1080
// wide in portrait, the height following the screen's aspect); the engine maps window pixels to them.
#include <cstdint>
#include <functional>
#include <string>

struct SDL_Renderer;

namespace kb::engine {

struct PointerEvent {
    enum class Kind { Down, Move, Up, Cancel };
    Kind kind = Kind::Down;
    int pointerId = 0; // mouse = 0, touches 1..n
    float x = 0;       // design coordinates
    float y = 0;
};

// A key going down or up; key is an SDL key code (the back key, Escape or Android's, arrives as Escape).
struct KeyEvent {
    int32_t key = 0;
    bool down = true;
    bool repeat = false;
};

// How design coordinates map into the render target: pixel = design * scale + offset.
struct ViewTransform {
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // The logical size the target shows (design units).
    float designWidth = 1080;
    float designHeight = 1920;
};

class UiHost {
public:
    using TickFn = std::function<void(float realDelta)>;
    using RenderFn = std::function<void(SDL_Renderer* renderer, const ViewTransform& view)>;
    using PointerFn = std::function<void(const PointerEvent& e)>;
    using KeyFn = std::function<void(const KeyEvent& e)>;
    using TextFn = std::function<void(const std::string& utf8)>;
    using RendererGoneFn = std::function<void(SDL_Renderer* renderer)>;
    using ResizeFn = std::function<void(float designWidth, float designHeight)>;

    // Set by the UI layer (one of each; a new one replaces the old).
    static void SetTick(TickFn fn) { Slots().tick = std::move(fn); }
    static void SetRender(RenderFn fn) { Slots().render = std::move(fn); }
    static void SetPointer(PointerFn fn) { Slots().pointer = std::move(fn); }
    static void SetKey(KeyFn fn) { Slots().key = std::move(fn); }
    static void SetText(TextFn fn) { Slots().text = std::move(fn); }
    // Told just before the engine destroys a renderer, so textures made on it can be released first.
    static void SetRendererGone(RendererGoneFn fn) { Slots().rendererGone = std::move(fn); }
    // Told when the logical size changes (the window was resized or turned), before the next input.
    static void SetResize(ResizeFn fn) { Slots().resize = std::move(fn); }

    // Called by the engine: Tick after the timers and the main-thread queue, Render in the render phase
    // (on the window's renderer, or headless on an offscreen software renderer), Pointer in the input phase.
    static void Tick(float realDelta) {
        if (Slots().tick)
            Slots().tick(realDelta);
    }
    static void Render(SDL_Renderer* renderer, const ViewTransform& view) {
        if (Slots().render)
            Slots().render(renderer, view);
    }
    static void Pointer(const PointerEvent& e) {
        if (Slots().pointer)
            Slots().pointer(e);
    }
    // Key and text input, in the input phase, in arrival order with the pointer events.
    static void Key(const KeyEvent& e) {
        if (Slots().key)
            Slots().key(e);
    }
    static void Text(const std::string& utf8) {
        if (Slots().text)
            Slots().text(utf8);
    }
    static void RendererGone(SDL_Renderer* renderer) {
        if (Slots().rendererGone)
            Slots().rendererGone(renderer);
    }
    static void Resize(float designWidth, float designHeight) {
        if (Slots().resize)
            Slots().resize(designWidth, designHeight);
    }
    static bool HasRender() { return static_cast<bool>(Slots().render); }
    static void Clear() { Slots() = {}; }

private:
    struct SlotSet {
        TickFn tick;
        RenderFn render;
        PointerFn pointer;
        KeyFn key;
        TextFn text;
        RendererGoneFn rendererGone;
        ResizeFn resize;
    };
    static SlotSet& Slots() {
        static SlotSet slots;
        return slots;
    }
};

} // namespace kb::engine
