/*
 * Finds where shapes fit on a 10 x 10 board and derives the state of the game from that. FitsAt
 * tests one anchor; FitAnchors and CountFits scan the anchors that keep the shape on the board.
 * TurnCycle supplies the orientations to Judge, which sums up what waits, and to LegalPlacements,
 * which lists the moves. Records are passed as plain pointers, so they must outlive the results
 * that hold them.
 */
#include "rules/game/Verdicts.h"

#include <algorithm>

namespace kb {

BoardCells BoardCells::Picture(const std::vector<std::string_view>& rows) {
    BoardCells b;
    for (size_t y = 0; y < rows.size() && y < static_cast<size_t>(kSize); ++y)
        for (size_t x = 0; x < rows[y].size() && x < static_cast<size_t>(kSize); ++x)
            b.SetFree(static_cast<int>(x), static_cast<int>(y), rows[y][x] == '.');
    return b;
}

bool FitsAt(const BoardCells& board, const std::vector<ShapePos>& shape, CellPos anchor) {
    // Without this test an empty shape would fit everywhere, as the loop would find no blocked
    // cell.
    if (shape.empty())
        return false;
    for (const ShapePos& p : shape)
        if (!board.Free(anchor.x + p.x, anchor.y + p.y))
            return false;
    return true;
}

int CountFits(const BoardCells& board, const std::vector<ShapePos>& shape, int limit, CellPos* first) {
    return CountFitsBy([&board](int x, int y) { return board.Free(x, y); }, shape, limit, first);
}

std::vector<CellPos> FitAnchors(const BoardCells& board, const BlockShapeInfo& info, int limit) {
    std::vector<CellPos> out;
    const auto& shape = info.shapePosList();
    if (shape.empty())
        return out;
    // The ranges start from 0, so the anchor cell stays on the board even if the shape does not
    // cover it. Offsets x from -1 to 2 leave anchors 1 to 7.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const ShapePos& p : shape) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    for (int x = -minX; x < BoardCells::kSize - maxX && static_cast<int>(out.size()) < limit; ++x)
        for (int y = -minY; y < BoardCells::kSize - maxY && static_cast<int>(out.size()) < limit; ++y)
            if (FitsAt(board, shape, {x, y}))
                out.push_back({x, y});
    return out;
}

bool Fits(const BoardCells& board, const BlockShapeInfo& info) {
    // A limit of 1 ends the scan at the first fit.
    return CountFits(board, info.shapePosList(), 1, nullptr) > 0;
}

std::vector<const BlockShapeInfo*> TurnCycle(const BlockShapeInfo& start, const ShapeLookup& lookup) {
    std::vector<const BlockShapeInfo*> cycle{&start};
    const BlockShapeInfo* cur = &start;
    while (lookup) {
        const BlockShapeInfo* next = lookup(cur->block_rotate);
        if (!next)
            break;
        // Compares with the whole cycle, not just its start: where 5 leads to 6, 6 to 7 and 7 back
        // to 6, the walk ends with 5, 6, 7, while a test for 5 alone would loop forever.
        const bool seen = std::any_of(cycle.begin(), cycle.end(),
                                      [next](const BlockShapeInfo* r) { return r->id == next->id; });
        if (seen)
            break;
        cycle.push_back(next);
        cur = next;
    }
    return cycle;
}

const BlockShapeInfo* Turned(const BlockShapeInfo& start, int turns, const ShapeLookup& lookup) {
    if (turns < 0)
        return nullptr;
    auto cycle = TurnCycle(start, lookup);
    // The count does not wrap round: in a cycle of two, turns 2 gives nullptr, not the start.
    return static_cast<size_t>(turns) < cycle.size() ? cycle[static_cast<size_t>(turns)] : nullptr;
}

Verdict Judge(const BoardCells& board, const Waiting& waiting, const JudgeRules& rules,
              const ShapeLookup& lookup) {
    Verdict v;
    int lastGrey = -1;
    bool turnHelps = false;
    for (int i = 0; i < kPlaceCount; ++i) {
        const BlockShapeInfo* info = waiting.places[static_cast<size_t>(i)];
        if (!info) {
            if (i < kHolderPlace)
                ++v.emptySlots;
            continue;
        }
        const bool fits = rules.everyShapeFits || Fits(board, *info);
        v.fits[static_cast<size_t>(i)] = fits;
        if (!fits && i < kHolderPlace) {
            ++v.greySlots;
            lastGrey = i;
        }
        // A slot whose shape fits only when turned still counts as grey; turnHelps is what keeps
        // the game from being stuck.
        if (rules.rotateMode) {
            bool any = fits;
            if (!any)
                for (const BlockShapeInfo* r : TurnCycle(*info, lookup))
                    if (Fits(board, *r)) {
                        any = true;
                        break;
                    }
            v.fitsAfterTurn[static_cast<size_t>(i)] = any;
            turnHelps = turnHelps || any;
        }
    }
    const bool holderFree = waiting.places[kHolderPlace] == nullptr;
    // Slots empty, grey, empty with a free holder give hintSlot 1, and the game goes on. With the
    // holder taken there is no hint, and the game is stuck unless the held shape fits or a turn
    // helps.
    if (v.emptySlots == 2 && v.greySlots == 1 && holderFree)
        v.hintSlot = lastGrey;
    const bool holderBlocked = holderFree || !v.fits[kHolderPlace];
    const bool slotFree = v.fits[0] || v.fits[1] || v.fits[2];
    // With all four places empty nothing fits and no hint applies, so stuck is true.
    v.stuck = holderBlocked && !slotFree && v.hintSlot < 0 && !turnHelps;
    return v;
}

std::vector<Placement> LegalPlacements(const BoardCells& board,
                                       const std::array<const BlockShapeInfo*, kPlaceCount>& unrotated,
                                       bool rotateMode, const ShapeLookup& lookup) {
    std::vector<Placement> out;
    for (int i = 0; i < kPlaceCount; ++i) {
        const BlockShapeInfo* info = unrotated[static_cast<size_t>(i)];
        if (!info)
            continue;
        // The index in this list becomes the placement's turns, so it must start at the unrotated
        // record, from which PlacedRecord counts.
        std::vector<const BlockShapeInfo*> turns{info};
        if (rotateMode)
            turns = TurnCycle(*info, lookup);
        for (size_t t = 0; t < turns.size(); ++t)
            for (CellPos a : FitAnchors(board, *turns[t]))
                out.push_back({i, a, static_cast<int>(t)});
    }
    return out;
}

} // namespace kb
