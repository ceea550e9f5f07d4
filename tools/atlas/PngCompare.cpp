/*
 * Measures how far two pictures differ by walking both pixel by pixel, and reports the largest and
 * the mean channel difference. Pixels are decoded through each surface's own format, so the two
 * pictures may be stored differently, such as palette against full colour.
 */
#include "PngCompare.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace kb::atlas {

namespace {

// A pixel's colour read through the surface's own format (no blit: a converting blit leaves the source
// holding a map to its target).
SDL_Color PixelAt(SDL_Surface* s, int x, int y) {
    // Rows are pitch bytes apart, which can be more than the width needs because of padding.
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    uint32_t v = 0;
    switch (s->format->BytesPerPixel) {
    case 1:
        v = *p;
        break;
    case 2:
        v = *reinterpret_cast<const uint16_t*>(p);
        break;
    case 3:
        v = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2])
                                            : (p[0] | p[1] << 8 | p[2] << 16);
        break;
    default:
        v = *reinterpret_cast<const uint32_t*>(p);
        break;
    }
    SDL_Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

} // namespace

PictureDifference Compare(SDL_Surface* a, SDL_Surface* b) {
    PictureDifference d;
    // With nothing comparable, sameSize stays false, and LooksTheSame then refuses the pair
    // whatever the zero differences say.
    if (!a || !b || a->w != b->w || a->h != b->h)
        return d;
    d.sameSize = true;
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    double sum = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            const SDL_Color pa = PixelAt(a, x, y), pb = PixelAt(b, x, y);
            const uint8_t ca[] = {pa.r, pa.g, pa.b}, cb[] = {pb.r, pb.g, pb.b};
            for (int c = 0; c < 3; ++c) {
                // Colour 200 at alpha 128 weighs 200 * 128 / 255 = 100, the same as an opaque 100;
                // the alpha gap of 127 is counted separately below.
                const int diff = std::abs(ca[c] * pa.a / 255 - cb[c] * pb.a / 255);
                d.maxChannel = std::max(d.maxChannel, diff);
                sum += diff;
            }
            const int diff = std::abs(pa.a - pb.a);
            d.maxChannel = std::max(d.maxChannel, diff);
            sum += diff;
        }
    SDL_UnlockSurface(a);
    SDL_UnlockSurface(b);
    d.meanChannel = sum / (4.0 * a->w * a->h);
    return d;
}

} // namespace kb::atlas
