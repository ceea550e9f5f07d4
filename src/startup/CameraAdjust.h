#pragma once
// Camera fitting for portrait screens narrower than the design's 1080 x 1920. Our renderer draws the
// UI through one uniform design-to-pixel transform of the root's logical size (engine::MakeViewTransform),
// which already fills every screen shape; these are the rules for scene cameras, kept as plain functions
// so a world camera can apply them.
namespace kb {

class CameraAdjust {
public:
    static constexpr float kDesignAspect = 1080.0f / 1920.0f; // 0.5625
    static constexpr float kDesignSize = 9.6f;
    // The orthographic size for a screen of aspect width / height, or `current` when the aspect is
    // exactly the design's.
    static float OrthographicSize(float aspect, float current);
    // The field of view widened for a narrower screen; unchanged at or above the design aspect.
    static float FieldOfView(float aspect, float fov);
    // How much a background must grow so it still covers the widened view (1 when unchanged).
    static float BackgroundScale(float aspect);
};

} // namespace kb
