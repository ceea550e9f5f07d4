#pragma once
// The one shared random source of the game. Seeded from the command line (--seed) for reproducible
// runs; integer ranges are [min, max).
#include <cstdint>

namespace Kestro {

class Random {
public:
    static void Seed(uint64_t seed);
    // Integer in [min, max); returns min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max).
    static float Range(float min, float max);
    // Float in [0, 1).
    static float Value();
    static uint64_t NextU64();
};

} // namespace Kestro
