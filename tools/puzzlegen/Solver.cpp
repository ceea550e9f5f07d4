/*
 * Explores the possible plays of a puzzle level to count them, find an answer and check a given
 * one. Start turns a Level into a State, and each search copies that State for every move, so
 * sibling moves do not disturb each other. Counter covers all moves including the holder and
 * remembers positions by hash, while Finder and Replays place from the three slots alone.
 * SolveBoard keeps the board, its free cells and its collected targets in step, so changes have to
 * go through Place or ClearFull.
 */
#include "Solver.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace kb::puzzlegen {
namespace {

constexpr int kSize = 10;
// Row by row: x = 3, y = 2 is 23, and i % kSize and i / kSize lead back.
inline int Index(int x, int y) {
    return x + kSize * y;
}

// An entry of -1 is an empty slot or holder. Play is over once the three slots are empty, even if
// the holder still has a shape.
struct State {
    SolveBoard board;
    std::array<int, 3> slots{-1, -1, -1};
    int holder = -1;

    bool SlotsUsed() const { return slots[0] < 0 && slots[1] < 0 && slots[2] < 0; }
    // Two independent 64-bit hashes of the lives, the filled cells, the slots and the holder. A cell's
    // life does not tell whether it is filled (a crossing can leave a free cell at -1, and a shape put
    // there fills it at 0), so both go in.
    std::pair<uint64_t, uint64_t> Key() const {
        uint64_t a = 1469598103934665603ull, b = 0x9e3779b97f4a7c15ull;
        auto mix = [&](int64_t v) {
            a = (a ^ static_cast<uint64_t>(v)) * 1099511628211ull;
            b = (b ^ (static_cast<uint64_t>(v) + 0x7f4a7c15ull)) * 0xff51afd7ed558ccdull;
            b ^= b >> 29;
        };
        // Doubling the life leaves the lowest bit for the filled flag: a free cell at life 0 mixes
        // in 0, a filled one at life 0 mixes in 1.
        for (int i = 0; i < kSize * kSize; ++i)
            mix(board.board.At(i % kSize, i / kSize).life * 2 +
                (board.cells.Free(i % kSize, i / kSize) ? 0 : 1));
        // Collected targets decide whether the goal is met, so two positions with equal cells but
        // different targets collected must not share a result.
        for (int i = 0; i < kSize * kSize; ++i)
            if (board.collected.test(static_cast<size_t>(i)))
                mix(1000 + i);
        for (int v : slots)
            mix(v);
        mix(holder);
        return {a, b};
    }
};

// The first three shapes go to the slots. A fourth is the holder's, and a negative id there leaves
// it empty.
State Start(const Level& level) {
    State s;
    s.board = SolveBoard::From(puzzle::StartBoard(level.board, level.targets));
    for (size_t i = 0; i < 3 && i < level.shapes.size(); ++i)
        s.slots[i] = level.shapes[i];
    if (level.shapes.size() == 4 && level.shapes[3] >= 0)
        s.holder = level.shapes[3];
    return s;
}

// Results are pairs: sequences played to their end, and those among them that reach the goal. The
// memo holds for one type, which is not part of the key, so a Counter must not be reused for
// another.
struct Counter {
    const ShapeLookup& lookup;
    int type;
    struct KeyHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
            // One half is enough to choose a bucket; equality still compares both halves.
            return static_cast<size_t>(k.first);
        }
    };
    std::unordered_map<std::pair<uint64_t, uint64_t>, std::pair<uint64_t, uint64_t>, KeyHash> memo;

    // Sums the results of all moves: children of {2, 1} and {1, 0} give {3, 1}. Recursion ends
    // because each move lowers a total of two per filled slot and one for a filled holder: slot to
    // holder takes off one, slot to board two, holder to board one. Equal shapes in two slots
    // count as separate moves.
    std::pair<uint64_t, uint64_t> Walk(const State& s) {
        if (s.SlotsUsed())
            return {1, s.board.GoalReached(type) ? 1 : 0};
        const auto key = s.Key();
        if (auto it = memo.find(key); it != memo.end())
            return it->second;
        std::pair<uint64_t, uint64_t> sum{0, 0};
        bool moved = false;
        auto add = [&](const State& child) {
            auto r = Walk(child);
            sum.first += r.first;
            sum.second += r.second;
            moved = true;
        };
        auto placeFrom = [&](int id, auto clear) {
            const BlockShapeInfo* info = lookup(id);
            if (!info)
                return;
            // The anchors come from the same free cells Place tests, so its result needs no check
            // here.
            for (CellPos a : FitAnchors(s.board.cells, *info, kSize * kSize)) {
                State child = s;
                child.board.Place(info->shapePosList(), a, type);
                clear(child);
                add(child);
            }
        };
        for (size_t i = 0; i < 3; ++i) {
            if (s.slots[i] < 0)
                continue;
            placeFrom(s.slots[i], [i](State& c) { c.slots[i] = -1; });
            // Parking a shape is a move of its own, possible while the holder is empty.
            if (s.holder < 0) {
                State child = s;
                child.holder = s.slots[i];
                child.slots[i] = -1;
                child.board.ClearFull(type); // a drop on the holder checks the lines too
                add(child);
            }
        }
        if (s.holder >= 0)
            placeFrom(s.holder, [](State& c) { c.holder = -1; });
        if (!moved)
            sum = {1, 0}; // stuck with shapes left: a failed attempt
        // Stored after the recursion, once the sum is complete.
        memo.emplace(key, sum);
        return sum;
    }
};

// Depth-first search that stops at the first solution, trying slots in order. It neither uses nor
// fills the holder, which keeps its answers within what Replays can play. On success steps holds
// the path; on failure every step has been taken back.
struct Finder {
    const ShapeLookup& lookup;
    int type;
    std::vector<puzzle::Answer> steps;

    bool Walk(const State& s) {
        if (s.SlotsUsed())
            return s.board.GoalReached(type);
        for (size_t i = 0; i < 3; ++i) {
            const BlockShapeInfo* info = s.slots[i] >= 0 ? lookup(s.slots[i]) : nullptr;
            if (!info)
                continue;
            for (CellPos a : FitAnchors(s.board.cells, *info, kSize * kSize)) {
                State child = s;
                child.board.Place(info->shapePosList(), a, type);
                child.slots[i] = -1;
                // Stored row first: the anchor's y goes to the answer's x. Replays swaps them
                // back.
                steps.push_back({info->id, a.y, a.x});
                if (Walk(child))
                    return true;
                steps.pop_back();
            }
        }
        return false;
    }
};

} // namespace

// The free cells are derived once here; later turns update them instead of computing them again.
SolveBoard SolveBoard::From(const puzzle::Rows& rows) {
    SolveBoard b;
    b.board = BoardState::FromRows(rows);
    b.cells = b.board.Free();
    return b;
}

// Collected bits are set and not cleared, so a target counts for the rest of the play.
void SolveBoard::Took(const BoardTurn& turn) {
    for (CellPos c : turn.freed)
        cells.SetFree(c.x, c.y, true);
    for (CellPos c : turn.targets)
        collected.set(static_cast<size_t>(Index(c.x, c.y)));
}

// A shape that does not fit returns false and leaves the board, points and lines untouched. Either
// pointer may be null.
bool SolveBoard::Place(const std::vector<ShapePos>& shape, CellPos anchor, int type, int* points,
                       int* lines) {
    if (!FitsAt(cells, shape, anchor))
        return false;
    const BoardTurn turn = PlaceShape(board, shape, anchor, 1, {type == puzzle::kTypeTargets});
    // Filled cells must be marked before Took runs: a cell that completes a line is filled and
    // freed in the same turn and has to end up free.
    for (CellPos c : turn.filled)
        cells.SetFree(c.x, c.y, false);
    Took(turn);
    if (points)
        *points = turn.clearPoints;
    if (lines)
        *lines = static_cast<int>(turn.lines.size());
    return true;
}

int SolveBoard::ClearFull(int type, int* lines) {
    const BoardTurn turn = ClearFullLines(board, {type == puzzle::kTypeTargets});
    Took(turn);
    if (lines)
        *lines = static_cast<int>(turn.lines.size());
    return turn.clearPoints;
}

// With targets, each target cell must have been collected and other blocks may remain; for the
// other type, no block may be left anywhere.
bool SolveBoard::GoalReached(int type) const {
    for (int i = 0; i < kSize * kSize; ++i) {
        const CellState& c = board.At(i % kSize, i / kSize);
        if (type == puzzle::kTypeTargets ? c.target && !collected.test(static_cast<size_t>(i))
                                         : c.type != BlockType::empty)
            return false;
    }
    return true;
}

// Ban cells are counted on the starting board, which the search leaves unchanged.
Measure Solver::Count(const Level& level) {
    const State s = Start(level);
    Counter c{lookup_, level.type, {}};
    auto r = c.Walk(s);
    Measure m;
    m.sequences = r.first;
    m.solving = r.second;
    for (int i = 0; i < kSize * kSize; ++i)
        m.banCells += s.board.board.At(i % kSize, i / kSize).life > 1;
    m.targets = static_cast<int>(level.targets.size());
    m.type = level.type;
    // Run for the line count alone. An answer that cannot be played through leaves m.lines as it
    // was.
    Replays(level, level.answer, &m.lines);
    return m;
}

std::optional<std::vector<puzzle::Answer>> Solver::FirstAnswer(const Level& level) {
    Finder f{lookup_, level.type, {}};
    if (!f.Walk(Start(level)))
        return std::nullopt;
    return f.steps;
}

// Plays the steps in order and fails at the first one whose shape is in no slot, is unknown or
// does not fit. linesOut is written once all steps are placed, even if the goal is then missed.
// Success also needs the three slots to be empty.
bool Solver::Replays(const Level& level, const std::vector<puzzle::Answer>& answer, int* linesOut) {
    State s = Start(level);
    int lines = 0;
    for (const puzzle::Answer& a : answer) {
        // 3 means not found. The first matching slot wins, and emptying it lets a repeated id
        // match the next copy.
        size_t slot = 3;
        for (size_t i = 0; i < 3 && slot == 3; ++i)
            if (s.slots[i] >= 0 && s.slots[i] == a.sid)
                slot = i;
        const BlockShapeInfo* info = slot < 3 ? lookup_(a.sid) : nullptr;
        int l = 0;
        if (!info || !s.board.Place(info->shapePosList(), {a.y, a.x}, level.type, nullptr, &l))
            return false;
        lines += l;
        s.slots[slot] = -1;
    }
    if (linesOut)
        *linesOut = lines;
    return s.SlotsUsed() && s.board.GoalReached(level.type);
}

// The first bound that the share reaches gives the grade, so bounds must run from high to low:
// reaching the first gives 1, missing them all gives 5.
int Grade(const Measure& m) {
    const double share = m.Share();
    const auto& bounds = m.type == puzzle::kTypeTargets ? kTargetShares : kClearAllShares;
    for (size_t i = 0; i < bounds.size(); ++i)
        if (share >= bounds[i])
            return static_cast<int>(i) + 1;
    return 5;
}

} // namespace kb::puzzlegen
