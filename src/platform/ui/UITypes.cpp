/*
 * Implements the value types and event plumbing the UI toolkit shares: rectangle clipping, hex
 * colours, 2D affine transforms, easing curves with their names, and listener lists. The maths and
 * parsing functions keep no state, while the event code relies on two counters. Each dispatcher
 * counts its own running dispatches, so entries are erased only when none is in progress. A global
 * depth counts open CallbackScopes, so disposed objects are flushed only after the outermost one
 * closes.
 */
#include "platform/ui/UITypes.h"

#include "util/ColorUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace kb::ui {

void FlushDisposedObjects(); // GObject.cpp

// Rectangles that don't overlap give zero width or height, never a negative size: x 0..10 against
// x 20..25 yields x0 = 20, x1 = 10 and so w = 0.
Rect Rect::Intersect(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

static int HexDigit(char c) {
    return Kestro::ColorUtil::HexDigit(c);
}

// Accepts "#RRGGBB" (alpha becomes 255) or "#AARRGGBB", with alpha first. "#80ff0000" is read as v
// = {128, 255, 0, 0} and stored as r 255, g 0, b 0, a 128. On failure `out` is left untouched.
bool Color::Parse(std::string_view text, Color& out) {
    if (text.empty() || text[0] != '#')
        return false;
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8)
        return false;
    uint8_t v[4];
    for (size_t i = 0; i < text.size() / 2; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        v[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    if (text.size() == 6)
        out = {v[0], v[1], v[2], 255};
    else
        out = {v[1], v[2], v[3], v[0]};
    return true;
}

// Drops alpha, so a translucent colour does not survive a round trip through Parse. The buffer
// fits exactly: '#', six digits and the terminator.
std::string Color::ToHex() const {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
    return buf;
}

// The product applies `o` first and then this transform, so the order of the operands matters: o's
// translation passes through this matrix before tx and ty are added.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::Inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f)
        return {0, 0, 0, 0, 0, 0}; // degenerate (scale 0): nothing maps back
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The translation is the negated offset run through the inverted 2x2 part, so that applying
    // both transforms returns the starting point.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine Affine::Rotate(float degrees) {
    float r = degrees * 3.14159265358979f / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

float EvaluateEase(EaseType ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kPi = 3.14159265358979f;
    constexpr float s = 1.70158f;
    switch (ease) {
    case EaseType::Linear:
        return t;
    case EaseType::SineIn:
        return 1 - std::cos(t * kPi / 2);
    case EaseType::SineOut:
        return std::sin(t * kPi / 2);
    case EaseType::SineInOut:
        return -0.5f * (std::cos(kPi * t) - 1);
    case EaseType::QuadIn:
        return t * t;
    case EaseType::QuadOut:
        return -t * (t - 2);
    case EaseType::QuadInOut:
        return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case EaseType::CubicIn:
        return t * t * t;
    case EaseType::CubicOut: {
        float u = t - 1;
        return u * u * u + 1;
    }
    case EaseType::CubicInOut:
        return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
    case EaseType::BackIn:
        return t * t * ((s + 1) * t - s);
    case EaseType::BackOut: {
        float u = t - 1;
        return u * u * ((s + 1) * u + s) + 1;
    }
    case EaseType::BackInOut: {
        float s2 = s * 1.525f;
        float u = t * 2;
        if (u < 1)
            return 0.5f * (u * u * ((s2 + 1) * u - s2));
        u -= 2;
        return 0.5f * (u * u * ((s2 + 1) * u + s2) + 2);
    }
    }
    return t;
}

namespace {
struct EaseNameEntry {
    EaseType type;
    const char* name;
};
constexpr EaseNameEntry kEaseNames[] = {
    {EaseType::Linear, "Linear"},          {EaseType::SineIn, "Sine.In"},   {EaseType::SineOut, "Sine.Out"},
    {EaseType::SineInOut, "Sine.InOut"},   {EaseType::QuadIn, "Quad.In"},   {EaseType::QuadOut, "Quad.Out"},
    {EaseType::QuadInOut, "Quad.InOut"},   {EaseType::CubicIn, "Cubic.In"}, {EaseType::CubicOut, "Cubic.Out"},
    {EaseType::CubicInOut, "Cubic.InOut"}, {EaseType::BackIn, "Back.In"},   {EaseType::BackOut, "Back.Out"},
    {EaseType::BackInOut, "Back.InOut"},
};
// Makes name matching ignore case and separators: "Sine.InOut" and "sine_in_out" both become
// "sineinout". The unsigned char cast is needed because std::tolower is undefined for negative
// values other than EOF.
std::string Squash(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '.' && c != '_' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
} // namespace

// Unknown or empty names fall back to Linear without any signal to the caller.
EaseType ParseEase(std::string_view name) {
    std::string key = Squash(name);
    for (const auto& e : kEaseNames)
        if (Squash(e.name) == key)
            return e.type;
    return EaseType::Linear;
}

const char* EaseName(EaseType ease) {
    for (const auto& e : kEaseNames)
        if (e.type == ease)
            return e.name;
    return "Linear";
}

int EventDispatcher::On(EventType type, EventCallback fn) {
    entries_.push_back({nextHandle_, type, std::move(fn)});
    return nextHandle_++;
}

// Only marks the entry, since a dispatch may be walking the list by index; Compact erases it now
// or when the outermost dispatch ends. An unknown handle changes nothing.
void EventDispatcher::Off(int handle) {
    for (auto& e : entries_)
        if (e.handle == handle)
            e.removed = true;
    Compact();
}

void EventDispatcher::Off(EventType type) {
    for (auto& e : entries_)
        if (e.type == type)
            e.removed = true;
    Compact();
}

void EventDispatcher::OffAll() {
    for (auto& e : entries_)
        e.removed = true;
    Compact();
}

bool EventDispatcher::HasListener(EventType type) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return !e.removed && e.type == type; });
}

void EventDispatcher::Compact() {
    if (dispatching_ > 0)
        return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

// Returns whether any listener ran. Iteration is by index because a listener may call On, and the
// push_back can reallocate the vector. Marked entries stay in place until dispatching_ is back to
// 0, so indices remain valid even in nested dispatches.
bool EventDispatcher::Dispatch(EventContext& ctx) {
    // Declared first so it is destroyed last: any flush of disposed objects comes after the final
    // use of this dispatcher's members below.
    CallbackScope scope;
    ++dispatching_;
    bool any = false;
    size_t count = entries_.size(); // listeners added during dispatch wait for the next event
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].removed || entries_[i].type != ctx.type)
            continue;
        any = true;
        EventCallback fn = entries_[i].fn; // the listener may remove itself
        fn(ctx);
    }
    --dispatching_;
    Compact();
    return any;
}

// Shared by all dispatchers: a listener that dispatches another event takes the depth from 1 to 2
// and back to 1, and the flush waits until the outer scope brings it to 0.
static int g_callbackDepth = 0;

CallbackScope::CallbackScope() {
    ++g_callbackDepth;
}
CallbackScope::~CallbackScope() {
    if (--g_callbackDepth == 0)
        FlushDisposedObjects();
}
bool CallbackScope::Active() {
    return g_callbackDepth > 0;
}

} // namespace kb::ui
