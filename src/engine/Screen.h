#pragma once
// Screen size and safe area, in window pixels, and the design resolution the UI is laid out in.
namespace kb::engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class Screen {
public:
    static constexpr int kDesignWidth = 1080;
    static constexpr int kDesignHeight = 1920;

    static int width();
    static int height();
    // The part of the screen free of notches and system bars (desktop: the whole window).
    static Rect safeArea();

    // Set by the backend.
    static void SetSize(int width, int height);
    static void SetSafeArea(const Rect& area);
};

} // namespace kb::engine
