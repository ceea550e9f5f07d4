/*
 * Serves every Random call from one generator that the clock seeds on first use and Random::Seed
 * restarts, so a repeatable run needs the same seed and the same order of calls.
 */
#include "util/Random.h"

#include <chrono>

namespace Kestro {
namespace {
// splitmix64 seeding a xoshiro256** generator: small, fast and the same on every platform.
struct Xoshiro {
    uint64_t s[4];
    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void Seed(uint64_t seed) {
        // SplitMix advances seed through its reference, so the four words differ; an all-zero
        // state would make Next return 0 forever.
        for (auto& v : s) v = SplitMix(seed);
    }
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t Next() {
        uint64_t result = Rotl(s[1] * 5, 7) * 9;
        uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

Xoshiro& Gen() {
    static Xoshiro gen = [] {
        Xoshiro g{};
        g.Seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        return g;
    }();
    return gen;
}
} // namespace

void Random::Seed(uint64_t seed) { Gen().Seed(seed); }

uint64_t Random::NextU64() { return Gen().Next(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // The limit is a multiple of span, and draws from it upwards are repeated because they would
    // favour low results. For span 10 it is UINT64_MAX - 5, so the top six values are redrawn.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t v;
    do {
        v = Gen().Next();
    } while (v >= limit);
    return static_cast<int>(min + static_cast<int64_t>(v % span));
}

// A float holds 24 bits exactly, so the largest result is 1 - 2^-24 and nothing rounds up to 1.
float Random::Value() { return static_cast<float>(Gen().Next() >> 40) / static_cast<float>(1ull << 24); }

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

} // namespace Kestro
