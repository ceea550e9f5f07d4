#pragma once
// Small value types shared by the whole toolkit: points, rectangles, colours, 2-D affine transforms,
// eases and the event plumbing every object carries.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kb::ui {

struct Vec2 {
    float x = 0;
    float y = 0;
    Vec2() = default;
    Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    bool operator==(const Vec2&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    Rect Intersect(const Rect& o) const;
    bool operator==(const Rect&) const = default;
};

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
    // "#rrggbb" or "#aarrggbb"; false (and `out` untouched) for anything else.
    static bool Parse(std::string_view text, Color& out);
    std::string ToHex() const; // "#rrggbb"
};

// Row-major 2x3 affine transform: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const; // this after o
    Affine Inverse() const;
    static Affine Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine Rotate(float degrees);
    bool operator==(const Affine&) const = default;
};

enum class EaseType {
    Linear,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    BackIn,
    BackOut,
    BackInOut,
};
float EvaluateEase(EaseType ease, float t); // t in [0, 1]
// Names as authored in packages ("Linear", "Quad.Out", "QuadOut", "Back.InOut" ...); Linear otherwise.
EaseType ParseEase(std::string_view name);
const char* EaseName(EaseType ease);

class GObject;

enum class EventType {
    Click,
    TouchBegin,
    TouchMove,
    TouchEnd,
    DragStart,
    DragMove,
    DragEnd,
    Changed,   // controller page, combo box selection, text input content
    ClickItem, // list item clicked (data = the item)
    AddedToStage,
    RemovedFromStage,
};

struct InputInfo {
    int touchId = 0;
    Vec2 position; // design coordinates
    Vec2 delta;    // movement since the last event of this touch
};

struct EventContext {
    EventType type = EventType::Click;
    GObject* sender = nullptr;    // the object whose listeners are being called
    GObject* initiator = nullptr; // the object the event started at
    InputInfo input;
    GObject* data = nullptr;
    bool stopped = false;
    bool defaultPrevented = false;
    void StopPropagation() { stopped = true; }
    void PreventDefault() { defaultPrevented = true; }
};

using EventCallback = std::function<void(EventContext&)>;

// Listeners of one object. Adding or removing listeners while an event is being dispatched is safe:
// removed ones are skipped, added ones are called from the next dispatch on.
class EventDispatcher {
public:
    // Returns a handle for Remove.
    int On(EventType type, EventCallback fn);
    void Off(int handle);
    void Off(EventType type);
    void OffAll();
    bool HasListener(EventType type) const;
    // Calls the listeners of `ctx.type`; returns false when nothing listened.
    bool Dispatch(EventContext& ctx);

private:
    struct Entry {
        int handle;
        EventType type;
        EventCallback fn;
        bool removed = false;
    };
    std::vector<Entry> entries_;
    int nextHandle_ = 1;
    int dispatching_ = 0;
    void Compact();
};

// Dispose() of an object that is in the middle of a callback is deferred until the outermost callback
// returns; everything that calls user code holds one of these.
class CallbackScope {
public:
    CallbackScope();
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    static bool Active();
};

} // namespace kb::ui
