#pragma once
// The weighted pick on the shared random source.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kb {

class RandomUtils {
public:
    // Position i with probability w[i] / sum: each position in turn is taken when a fresh uniform
    // draw in [0, remaining total] falls below its weight; otherwise the last position (0 for an
    // empty or one-element list).
    static int GetRandomWeightedIndex(std::span<const int32_t> weights);
    static int GetRandomWeightedIndex(std::span<const float> weights);
    static int GetRandomWeightedIndex(const std::vector<int32_t>& weights) {
        return GetRandomWeightedIndex(std::span<const int32_t>(weights));
    }
    static int GetRandomWeightedIndex(const std::vector<float>& weights) {
        return GetRandomWeightedIndex(std::span<const float>(weights));
    }

    // The same pick with the draw supplied: draw(total) returns a float in [0, total].
    static int GetRandomWeightedIndex(std::span<const float> weights,
                                      const std::function<float(float)>& draw);

    // Uniform float in [0, total], both ends included, from Kestro::Random.
    static float DrawClosed(float total);
};

} // namespace kb
