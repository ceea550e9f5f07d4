#pragma once
// A screenshot of the real app, read back as pixels: colours at design coordinates (1080 x 1920, the
// shot letterboxes nothing at the design aspect) and the share of pixels near a colour.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace kbtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool Near(Rgb o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
               std::abs(b - o.b) <= tolerance;
    }
};

inline std::string ToText(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

class Shot {
public:
    explicit Shot(const std::string& png) {
        SDL_Surface* img = IMG_Load(png.c_str());
        if (!img)
            return;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(img);
        if (!s)
            return;
        w_ = s->w;
        h_ = s->h;
        px_.resize(static_cast<size_t>(w_) * h_);
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                px_[static_cast<size_t>(y) * w_ + x] =
                    static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
        SDL_FreeSurface(s);
    }
    bool ok() const { return !px_.empty(); }
    int width() const { return w_; }
    int height() const { return h_; }

    // The colour at a point of the design area.
    Rgb At(float designX, float designY) const {
        int x = static_cast<int>(designX * w_ / 1080.0f), y = static_cast<int>(designY * h_ / 1920.0f);
        if (!ok() || x < 0 || y < 0 || x >= w_ || y >= h_)
            return {-1000, -1000, -1000};
        uint32_t p = px_[static_cast<size_t>(y) * w_ + x];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                static_cast<int>(p & 255)};
    }
    // Share (0..1) of the pixels within `tolerance` of `colour` in a design rectangle (default: all).
    double Share(Rgb colour, int tolerance, float x0 = 0, float y0 = 0, float x1 = 1080,
                 float y1 = 1920) const {
        size_t hit = 0, all = 0;
        for (float y = y0; y < y1; y += 4)
            for (float x = x0; x < x1; x += 4, ++all)
                hit += At(x, y).Near(colour, tolerance);
        return all ? static_cast<double>(hit) / all : 0;
    }

    // Share (0..1) of the pixels of a design rectangle for which `keep` holds.
    template <class Pred>
    double ShareWhere(Pred keep, float x0 = 0, float y0 = 0, float x1 = 1080, float y1 = 1920) const {
        size_t hit = 0, all = 0;
        for (float y = y0; y < y1; y += 4)
            for (float x = x0; x < x1; x += 4, ++all)
                hit += keep(At(x, y));
        return all ? static_cast<double>(hit) / all : 0;
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<uint32_t> px_;
};

} // namespace kbtest
