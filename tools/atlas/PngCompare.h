#pragma once
// How far one picture is from another, as the eye would judge it over any background: each pixel's
// colour weighted by its own coverage (premultiplied by alpha) and its alpha, compared channel by
// channel on the 0..255 scale. A fully transparent pixel matches any colour.
#include <cstdint>

struct SDL_Surface;

namespace kb::atlas {

struct PictureDifference {
    bool sameSize = false;
    int maxChannel = 0;       // the largest difference of any channel of any pixel
    double meanChannel = 0.0; // the mean difference over every channel of every pixel
};

PictureDifference Compare(SDL_Surface* a, SDL_Surface* b);

// What the build lets a picture's optimisation change: where it would change more, the picture keeps
// its full colours (only the lossless recompression applies).
inline constexpr int kMaxChannelDifference = 12;
inline constexpr double kMaxMeanDifference = 1.0;

inline bool LooksTheSame(const PictureDifference& d) {
    return d.sameSize && d.maxChannel <= kMaxChannelDifference && d.meanChannel <= kMaxMeanDifference;
}

} // namespace kb::atlas
