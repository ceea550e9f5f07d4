/*
 * Scales camera size, field of view and background by design aspect over screen aspect; a zero or
 * negative aspect leaves the value unchanged.
 */
#include "startup/CameraAdjust.h"

namespace kb {

float CameraAdjust::OrthographicSize(float aspect, float current) {
    if (aspect <= 0)
        return current;
    // Keeps the design's visible width: at aspect 0.45 the size is 0.5625 * 9.6 / 0.45 = 12.
    if (aspect < kDesignAspect)
        return kDesignAspect * kDesignSize / aspect;
    if (aspect > kDesignAspect)
        return kDesignSize;
    return current;
}

float CameraAdjust::FieldOfView(float aspect, float fov) {
    if (aspect > 0 && aspect < kDesignAspect)
        return fov * kDesignAspect / aspect;
    return fov;
}

float CameraAdjust::BackgroundScale(float aspect) {
    if (aspect > 0 && aspect < kDesignAspect)
        return kDesignAspect / aspect;
    return 1.0f;
}

} // namespace kb
