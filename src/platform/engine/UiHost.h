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

// How the next frame differs from the one on screen: not at all, only in decorative motion (drawn at a
// reduced rate), or otherwise.
enum class FrameChange { None, Decorative, Changed };

class UiHost {
public:
    using TickFn = std::function<void(float realDelta)>;
    using RenderFn = std::function<void(SDL_Renderer* renderer, const ViewTransform& view)>;
    using PointerFn = std::function<void(const PointerEvent& e)>;
    using KeyFn = std::function<void(const KeyEvent& e)>;
    using TextFn = std::function<void(const std::string& utf8)>;
    using RendererGoneFn = std::function<void(SDL_Renderer* renderer)>;
    using ResizeFn = std::function<void(float designWidth, float designHeight)>;
    // Lays the next frame out and says whether it differs from the one last drawn.
    using PrepareFn = std::function<FrameChange(const ViewTransform& view)>;
    // Seconds of real time until the UI next needs a frame (0: it animates; a large value: nothing due).
    using NextWakeFn = std::function<double()>;
    // The frame Prepare laid out counts as shown, though its pixels were not drawn.
    using UndrawnFn = std::function<void()>;

    // Set by the UI layer (one of each; a new one replaces the old).
    static void SetTick(TickFn fn) { Slots().tick = std::move(fn); }
    static void SetRender(RenderFn fn) {
        Slots().render = std::move(fn);
        Slots().renderFresh = true;
    }
    // Without a Prepare slot the render function is taken as drawing a still picture: it is drawn once
    // after it is set and again whenever the engine must redraw (input, a resize, a screenshot).
    static void SetPrepare(PrepareFn fn) { Slots().prepare = std::move(fn); }
    static void SetNextWake(NextWakeFn fn) { Slots().nextWake = std::move(fn); }
    static void SetUndrawn(UndrawnFn fn) { Slots().undrawn = std::move(fn); }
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
    // How the next frame differs from the last one drawn (Changed when nothing can tell).
    static FrameChange Prepare(const ViewTransform& view) {
        if (Slots().prepare)
            return Slots().prepare(view);
        bool fresh = Slots().renderFresh;
        Slots().renderFresh = false;
        return fresh ? FrameChange::Changed : FrameChange::None;
    }
    static double NextWake() { return Slots().nextWake ? Slots().nextWake() : 1e9; }
    static void Undrawn() {
        if (Slots().undrawn)
            Slots().undrawn();
    }
    // Frames a second at which the last frame Prepare found Decorative may be shown (0: the engine's
    // default rate). Set by the UI in Prepare.
    static void SetDecorativeFps(double fps) { Slots().decorativeFps = fps; }
    static double DecorativeFps() { return Slots().decorativeFps; }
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
        PrepareFn prepare;
        NextWakeFn nextWake;
        UndrawnFn undrawn;
        bool renderFresh = true;
        double decorativeFps = 0;
    };
    static SlotSet& Slots() {
        static SlotSet slots;
        return slots;
    }
};

} // namespace kb::engine
