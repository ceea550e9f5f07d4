#pragma once
// The decisions the game screen and the tools read off a board: where a shape fits, whether a turn
// of it fits, which stuck shape the holder hint points at, and whether the game is stuck. Plain
// functions over a picture of the board, the three slots and the holder, and the rotation catalogue;
// no window, no singleton.
#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/game/BlockShapeInfo.h"
#include "rules/game/BoardGeometry.h"
#include "rules/game/Placement.h"

namespace kb {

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
// How many anchors fit, counting no further than `limit`; the first (scan order) goes to `first`.
int CountFits(const BoardCells& board, const std::vector<ShapePos>& shape, int limit, CellPos* first);
// The same over any free-cell test `free(x, y)` (called for cells on the board only), so a live
// board is scanned without taking a picture of it first.
template <class FreeFn>
int CountFitsBy(FreeFn&& free, const std::vector<ShapePos>& shape, int limit, CellPos* first) {
    if (shape.empty() || limit <= 0)
        return 0;
    // Only anchors that keep the whole shape on the board can fit.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const ShapePos& p : shape) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    int n = 0;
    for (int x = -minX; x < BoardCells::kSize - maxX; ++x)
        for (int y = -minY; y < BoardCells::kSize - maxY; ++y) {
            bool fits = true;
            for (const ShapePos& p : shape)
                if (!free(x + p.x, y + p.y)) {
                    fits = false;
                    break;
                }
            if (!fits)
                continue;
            if (n == 0 && first)
                *first = {x, y};
            if (++n >= limit)
                return n;
        }
    return n;
}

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
