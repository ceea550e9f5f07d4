#include "rules/game/Snap.h"

#include <cmath>

namespace kb {

std::optional<CellPos> SnapAnchor(const Rect& board, Vec2 reference, const std::vector<ShapePos>& offsets) {
    constexpr int kSize = 10;
    if (!(board.w > 0) || !(board.h > 0) || offsets.empty())
        return std::nullopt;
    // Measured in cells from the board's corner; floor keeps a point within half a cell of a cell's
    // centre on that cell (NaN compares false and is refused).
    const float cx = (reference.x - board.x) / (board.w / kSize);
    const float cy = (reference.y - board.y) / (board.h / kSize);
    if (!(cx >= 0 && cx < kSize && cy >= 0 && cy < kSize))
        return std::nullopt;
    const CellPos anchor{static_cast<int>(std::floor(cx)), static_cast<int>(std::floor(cy))};
    for (const ShapePos& p : offsets) {
        const int x = anchor.x + p.x;
        const int y = anchor.y + p.y;
        if (x < 0 || x >= kSize || y < 0 || y >= kSize)
            return std::nullopt;
    }
    return anchor;
}

Vec2 ReferenceCentre(const std::vector<Vec2>& centres, const std::vector<ShapePos>& offsets, float pitch) {
    if (centres.empty() || offsets.empty())
        return {};
    float sx = 0, sy = 0, ox = 0, oy = 0;
    for (const Vec2& c : centres) {
        sx += c.x;
        sy += c.y;
    }
    for (const ShapePos& p : offsets) {
        ox += static_cast<float>(p.x);
        oy += static_cast<float>(p.y);
    }
    const float n = static_cast<float>(centres.size());
    const float m = static_cast<float>(offsets.size());
    return {sx / n - ox / m * pitch, sy / n - oy / m * pitch};
}

} // namespace kb
