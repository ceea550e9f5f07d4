#pragma once
// The decisions the game screen and the tools read off a board: where a shape fits, whether a turn
// of it fits, which stuck shape the holder hint points at, and whether the game is stuck. Plain
// functions over a picture of the board, the three slots and the holder, and the rotation catalogue;
// no window, no singleton.
#include <array>
#include <bitset>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "game/core/BlockShapeInfo.h"
#include "game/core/BoardGeometry.h"

namespace kb {

// Slots 0..2 are the three candidate slots; the holder is place 3.
inline constexpr int kHolderPlace = 3;
inline constexpr int kPlaceCount = 4;

// One move on the board: the shape waiting in `slot` (0..2, or kHolderPlace), turned `turns` quarter
// turns from its unrotated record along the catalogue's cycle, with its anchor cell (offset 0:0) at
// `anchor`.
struct Placement {
    int slot = 0;
    CellPos anchor;
    int turns = 0;
    bool operator==(const Placement&) const = default;
};

// Which cells are free. Only a free cell takes a shape; every other state blocks.
class BoardCells {
public:
    static constexpr int kSize = 10;
    // Every cell free.
    BoardCells() = default;
    // A picture, one text per row from the top: '.' is free, any other character filled. Missing
    // rows and columns are free.
    static BoardCells Picture(const std::vector<std::string_view>& rows);

    bool Free(int x, int y) const {
        return x >= 0 && x < kSize && y >= 0 && y < kSize && !filled_[static_cast<size_t>(x + kSize * y)];
    }
    void SetFree(int x, int y, bool free) {
        if (x >= 0 && x < kSize && y >= 0 && y < kSize)
            filled_[static_cast<size_t>(x + kSize * y)] = !free;
    }
    int FreeCount() const { return kSize * kSize - static_cast<int>(filled_.count()); }
    bool operator==(const BoardCells&) const = default;

private:
    std::bitset<kSize * kSize> filled_;
};

// The catalogue as the verdicts need it: a record by id, or nullptr.
using ShapeLookup = std::function<const BlockShapeInfo*(int id)>;

// Every cell of `shape` lands on a free cell with the anchor at `anchor`.
bool FitsAt(const BoardCells& board, const std::vector<ShapePos>& shape, CellPos anchor);
// The anchors where the record fits, in scan order (x outer, y inner), at most `limit` of them.
std::vector<CellPos> FitAnchors(const BoardCells& board, const BlockShapeInfo& info, int limit = 100);
bool Fits(const BoardCells& board, const BlockShapeInfo& info);

// A shape's orientations from `start`, start first, following `block_rotate`. The walk stops when it
// comes back to a record it has seen (the cycle closed, or a table whose cycle does not close), or at
// an id the catalogue lacks; so it always ends.
std::vector<const BlockShapeInfo*> TurnCycle(const BlockShapeInfo& start, const ShapeLookup& lookup);
// The record `turns` quarter turns from `start`, or nullptr when the cycle is shorter.
const BlockShapeInfo* Turned(const BlockShapeInfo& start, int turns, const ShapeLookup& lookup);

// The shapes waiting: the current record of each place's shape (nullptr when the place is empty).
struct Waiting {
    std::array<const BlockShapeInfo*, kPlaceCount> places{};
};

struct JudgeRules {
    bool rotateMode = false;     // the rotate item is on: a turn counts as a way out
    bool everyShapeFits = false; // tutorial and puzzle levels: nothing is ever greyed
};

struct Verdict {
    // The place holds a shape that fits as it is (a shape that does not is shown greyed).
    std::array<bool, kPlaceCount> fits{};
    // The place holds a shape some orientation of which fits (judged only in rotate mode).
    std::array<bool, kPlaceCount> fitsAfterTurn{};
    int emptySlots = 0;
    int greySlots = 0;
    // The holder hint: the one greyed slot when the other two are empty and the holder is free
    // (parking it brings three new shapes); -1 when the hint does not apply.
    int hintSlot = -1;
    // No waiting shape fits, no turn helps and the hint does not apply: the game is over.
    bool stuck = false;
};

Verdict Judge(const BoardCells& board, const Waiting& waiting, const JudgeRules& rules,
              const ShapeLookup& lookup);

// Every legal placement of the waiting shapes: each place, each orientation (only the current one
// unless rotate mode is on), each anchor in scan order. For bots and solvers.
std::vector<Placement> LegalPlacements(const BoardCells& board,
                                       const std::array<const BlockShapeInfo*, kPlaceCount>& unrotated,
                                       bool rotateMode, const ShapeLookup& lookup);

} // namespace kb
