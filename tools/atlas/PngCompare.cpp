#include "PngCompare.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace kb::atlas {

PictureDifference Compare(SDL_Surface* a, SDL_Surface* b) {
    PictureDifference d;
    if (!a || !b || a->w != b->w || a->h != b->h)
        return d;
    d.sameSize = true;
    SDL_Surface* ca = SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* cb = SDL_ConvertSurfaceFormat(b, SDL_PIXELFORMAT_RGBA32, 0);
    if (!ca || !cb) {
        SDL_FreeSurface(ca);
        SDL_FreeSurface(cb);
        d.sameSize = false;
        return d;
    }
    double sum = 0;
    for (int y = 0; y < ca->h; ++y) {
        const uint8_t* pa = static_cast<const uint8_t*>(ca->pixels) + y * ca->pitch;
        const uint8_t* pb = static_cast<const uint8_t*>(cb->pixels) + y * cb->pitch;
        for (int x = 0; x < ca->w; ++x, pa += 4, pb += 4) {
            const int alphaA = pa[3], alphaB = pb[3];
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(pa[c] * alphaA / 255 - pb[c] * alphaB / 255);
                d.maxChannel = std::max(d.maxChannel, diff);
                sum += diff;
            }
            const int diff = std::abs(alphaA - alphaB);
            d.maxChannel = std::max(d.maxChannel, diff);
            sum += diff;
        }
    }
    d.meanChannel = sum / (4.0 * ca->w * ca->h);
    SDL_FreeSurface(ca);
    SDL_FreeSurface(cb);
    return d;
}

} // namespace kb::atlas
