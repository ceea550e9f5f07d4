/*
 * Holds the window size and safe area as process-wide state; until SetSafeArea is first called,
 * safeArea() follows the size, and after that SetSize no longer changes it.
 */
#include "engine/Screen.h"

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
void Screen::SetSize(int width, int height) {
    g_width = width;
    g_height = height;
}
void Screen::SetSafeArea(const Rect& area) {
    g_safe = area;
    g_safeSet = true;
}

} // namespace kb::engine
