#include "platform/engine/Screen.h"

#include <algorithm>
#include <cstdint>

namespace kb::engine {

namespace {
int g_width = 540, g_height = 960;
Rect g_safe{0, 0, 540, 960};
bool g_safeSet = false;
} // namespace

int Screen::width() {
    return g_width;
}
int Screen::height() {
    return g_height;
}
Rect Screen::safeArea() {
    return g_safeSet ? g_safe : Rect{0, 0, float(g_width), float(g_height)};
}

LogicalSize Screen::LogicalFor(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return {};
    const float aspect = float(pixelWidth) / float(pixelHeight);
    const float design = float(kDesignWidth) / float(kDesignHeight);
    // Integer pixel sizes give aspects a hair off 9:16 (540 x 960 is exact, 1081 x 1921 is not); compare
    // with the cross products so an exact 9:16 screen gets exactly the design size.
    if (int64_t(pixelWidth) * kDesignHeight == int64_t(pixelHeight) * kDesignWidth)
        return {float(kDesignWidth), float(kDesignHeight)};
    if (aspect < design)
        return {float(kDesignWidth), float(kDesignWidth) / aspect};
    return {float(kDesignHeight) * aspect, float(kDesignHeight)};
}

Rect Screen::FrameFor(const LogicalSize& logical) {
    float w = std::min(logical.width, logical.height * kMaxFrameAspect);
    w = std::max(w, std::min(logical.width, float(kDesignWidth)));
    return {(logical.width - w) / 2, 0, w, logical.height};
}

void Screen::SetSize(int width, int height) {
    g_width = width;
    g_height = height;
}
void Screen::SetSafeArea(const Rect& area) {
    g_safe = area;
    g_safeSet = true;
}

} // namespace kb::engine
