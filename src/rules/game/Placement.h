#pragma once
// One move of a turn: which waiting shape goes where, in which orientation. A plain value: the game
// screen turns a drag into one, bots and solvers list them, a game record stores them in order.
#include "rules/game/BoardGeometry.h"

namespace kb {

// Slots 0..2 are the three candidate slots; the holder is place 3.
inline constexpr int kHolderPlace = 3;
inline constexpr int kPlaceCount = 4;

// The shape waiting in `slot` (0..2, or kHolderPlace), turned `turns` quarter turns from its
// unrotated record along the catalogue's `block_rotate` cycle (0: as drawn unturned; the shape's
// current record when it shows turned is the one `turns` steps along), with its anchor cell (offset
// 0:0 of that record) on board cell `anchor` (column x, row y).
struct Placement {
    int slot = 0;
    CellPos anchor;
    int turns = 0;
    bool operator==(const Placement&) const = default;
};

} // namespace kb
