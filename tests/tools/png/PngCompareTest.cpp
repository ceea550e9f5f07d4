// The picture difference the build's optimisation is held to: colour weighted by coverage, alpha, and
// pictures of another size never alike.
#include <gtest/gtest.h>

#include <SDL.h>

#include "PngCompare.h"

namespace {

// The caller owns the surface and must free it. FillRect stores the colour without blending, so
// the alpha given here is the alpha in the pixels.
SDL_Surface* Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, a));
    return s;
}

TEST(PngCompare, ColourCountsByCoverageAlphaByItselfAndSizesMustMatch) {
    // Colour is scaled by alpha / 255 before comparing: at alpha 128, red 200 becomes about 100
    // and red 100 about 50, a difference of 50. At alpha 0 any colour scales to nothing.
    const struct {
        const char* what;
        SDL_Color a, b;
        int max;
    } cases[] = {
        {"same", {10, 20, 30, 255}, {10, 20, 30, 255}, 0},
        {"opaque red off by 13", {100, 0, 0, 255}, {113, 0, 0, 255}, 13},
        {"transparent pixels of any colour", {255, 0, 0, 0}, {0, 255, 0, 0}, 0},
        {"half covered: colour counts half", {200, 0, 0, 128}, {100, 0, 0, 128}, 50},
        {"alpha off by 20", {0, 0, 0, 100}, {0, 0, 0, 120}, 20},
    };
    for (const auto& c : cases) {
        SDL_Surface* a = Filled(4, 3, c.a.r, c.a.g, c.a.b, c.a.a);
        SDL_Surface* b = Filled(4, 3, c.b.r, c.b.g, c.b.b, c.b.a);
        const auto d = kb::atlas::Compare(a, b);
        EXPECT_TRUE(d.sameSize) << c.what;
        EXPECT_EQ(d.maxChannel, c.max) << c.what;
        // The verdict is worked out from the limit itself, so these rows stay valid if the limit
        // changes.
        EXPECT_EQ(kb::atlas::LooksTheSame(d), c.max <= kb::atlas::kMaxChannelDifference) << c.what;
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
    // One pixel far off in a large picture: the largest difference decides, not the mean.
    SDL_Surface* a = Filled(64, 64, 50, 50, 50, 255);
    SDL_Surface* b = Filled(64, 64, 50, 50, 50, 255);
    // Red differs by 200 in one pixel of 4096, a mean of about 0.05 that averaging would hide.
    static_cast<uint32_t*>(b->pixels)[0] = SDL_MapRGBA(b->format, 250, 50, 50, 255);
    EXPECT_FALSE(kb::atlas::LooksTheSame(kb::atlas::Compare(a, b)));
    // The colour is the same throughout, so only the missing column can tell the two apart.
    SDL_Surface* small = Filled(63, 64, 50, 50, 50, 255);
    EXPECT_FALSE(kb::atlas::Compare(a, small).sameSize);
    EXPECT_FALSE(kb::atlas::LooksTheSame(kb::atlas::Compare(a, small)));
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(small);
}

} // namespace
