/*
 * Picks a list position by weight, drawing afresh for each position and taking the weights passed
 * over off the total. The public overloads differ in weight type and in where the draw comes from,
 * and end in the same template.
 */
#include "rules/game/RandomUtils.h"

#include "util/Random.h"

namespace kb {
namespace {

template <class W, class Draw> int Pick(std::span<const W> w, Draw&& draw) {
    const size_t n = w.size();
    if (n <= 1)
        return 0;
    float total = 0.0f;
    for (W v : w)
        total += static_cast<float>(v);
    // Weights 2, 3, 5: position 0 is taken at 2/10; otherwise the total falls to 8 and position 1
    // is taken at 3/8, which is 8/10 * 3/8 = 3/10 overall. The last position needs no draw.
    for (size_t i = 0; i + 1 < n; ++i) {
        const float wi = static_cast<float>(w[i]);
        if (draw(total) < wi)
            return static_cast<int>(i);
        total -= wi;
    }
    return static_cast<int>(n - 1);
}

} // namespace

float RandomUtils::DrawClosed(float total) {
    // 2^24 + 1 evenly spaced steps from 0 to 1 inclusive: a float's full precision over a closed range.
    constexpr uint64_t kSteps = (uint64_t{1} << 24);
    const uint64_t k = Kestro::Random::NextU64() % (kSteps + 1);
    // In double the product is exact, so just the final cast to float rounds.
    return static_cast<float>(static_cast<double>(k) / static_cast<double>(kSteps) *
                              static_cast<double>(total));
}

int RandomUtils::GetRandomWeightedIndex(std::span<const int32_t> weights) {
    return Pick(weights, [](float t) { return DrawClosed(t); });
}

int RandomUtils::GetRandomWeightedIndex(std::span<const float> weights) {
    return Pick(weights, [](float t) { return DrawClosed(t); });
}

int RandomUtils::GetRandomWeightedIndex(std::span<const float> weights,
                                        const std::function<float(float)>& draw) {
    return Pick(weights, draw);
}

} // namespace kb
