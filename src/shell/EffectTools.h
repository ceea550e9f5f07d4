#pragma once
// Small visual effects for UI objects.
namespace kb::ui {
class GImage;
class GComponent;
} // namespace kb::ui

namespace kb {

class EffectTools {
public:
    static constexpr const char* kShineUrl = "ui://Common/shine_sweep";
    static constexpr float kShinePeriod = 2.5f; // seconds between sweeps
    static constexpr float kShineSweep = 0.6f;  // seconds one sweep takes

    // The shine of "shiny" images: a light band sweeps across the image every 2.5 s, clipped to it. It
    // follows the image's place, size, visibility and alpha, and goes away with it. A second call on the
    // same image changes nothing. Without an image or a parent to draw in, nothing happens.
    static void AddShinyEffect(ui::GImage* image);
    // The sweep layer on `image`, or nullptr.
    static ui::GComponent* GetShinyEffect(const ui::GImage* image);
};

} // namespace kb
