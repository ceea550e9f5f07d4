#pragma once
// Screen size and safe area, in window pixels, and the logical (design-unit) size the UI is laid out in.
//
// The UI is authored for 1080 x 1920 and scaled uniformly onto the screen, with no bars: one axis of the
// logical size stays at its design value and the other follows the screen's aspect. Screens narrower than
// 9:16 (tall phones) keep the width at 1080 and grow the height (1080 x 2400 at 9:20); wider ones keep the
// height at 1920 and grow the width (1440 x 1920 at 3:4, 3413 x 1920 at 16:9). Full-screen windows lay out
// in the layout frame: the whole logical size, but never wider than 3:4, centred, so a landscape window
// shows the portrait layout at full height with its background covering the rest.
namespace kb::engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct LogicalSize {
    float width = 1080, height = 1920;
    bool operator==(const LogicalSize&) const = default;
};

class Screen {
public:
    static constexpr int kDesignWidth = 1080;
    static constexpr int kDesignHeight = 1920;
    // The widest layout frame (width / height): a 3:4 tablet in portrait.
    static constexpr float kMaxFrameAspect = 0.75f;

    static int width();
    static int height();
    // The part of the screen free of notches and system bars (desktop: the whole window).
    static Rect safeArea();

    // The logical size of a screen of pixelWidth x pixelHeight (the design size for an empty one).
    static LogicalSize LogicalFor(int pixelWidth, int pixelHeight);
    // Where full-screen windows lay out inside a logical size: centred, at most kMaxFrameAspect wide.
    static Rect FrameFor(const LogicalSize& logical);
    // The same for the running screen.
    static LogicalSize logicalSize() { return LogicalFor(width(), height()); }
    static Rect layoutFrame() { return FrameFor(logicalSize()); }

    // Set by the backend.
    static void SetSize(int width, int height);
    static void SetSafeArea(const Rect& area);
};

} // namespace kb::engine
