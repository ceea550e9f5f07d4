#pragma once
// Where a dragged shape lands: the whole shape snaps to the board's own cell grid through one point,
// the centre of its reference cell (offset 0:0 of its current record). Cells are never mapped to the
// board one by one, so a drop lands whole or not at all, and the tolerance is half a cell in each
// direction for every shape.
#include <optional>
#include <vector>

#include "rules/game/BlockShapeInfo.h"
#include "rules/game/BoardGeometry.h"

namespace kb {

// `board` is the rectangle of the 10 x 10 cells and `reference` the centre of the shape's reference
// cell, both in the same coordinate space (a cell is board.w / 10 by board.h / 10). The anchor is the
// board cell under `reference`; none when that point is off the board, the board has no size, or a
// cell of `offsets` would then fall off the board. Whether the cells are free is the board's call.
std::optional<CellPos> SnapAnchor(const Rect& board, Vec2 reference, const std::vector<ShapePos>& offsets);

// The screen centre of the reference cell of a shape drawn with its cells' centres at `centres` (in
// any order) and the current record's `offsets`, `pitch` apart: a turned view keeps its cells in its
// own order, but its cells always sit at reference + offset * pitch.
Vec2 ReferenceCentre(const std::vector<Vec2>& centres, const std::vector<ShapePos>& offsets, float pitch);

} // namespace kb
