#pragma once
// The level generator: lays the given shapes inside a few rows and columns of an empty board, fills the
// rest of those lines (ban cells where two of them cross), adds loose blocks and targets for the target
// type and an optional spare shape in the holder, then lets the solver find the answer and measure the
// level. The grade is what the solver measures, never what the generator meant.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "Solver.h"

namespace kb::puzzlegen {

struct Candidate {
    Level level;
    Measure measure;
};

class Generator {
public:
    Generator(ShapeLookup lookup, std::vector<int> shapeIds, uint64_t seed);

    // One attempt at a level of `type`: a solved, measured level (difficulty set to its grade), or none
    // when the layout did not work out.
    std::optional<Candidate> Try(int type);

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    ShapeLookup lookup_;
    std::vector<int> shapeIds_;
    std::mt19937_64 rng_;
    Solver solver_;
};

} // namespace kb::puzzlegen
