/*
 * Makes one random level per Try call and keeps it only if the solver finds an answer. The shapes
 * are placed first, then the lines through them are filled around them, so the gaps left on those
 * lines are where the shapes fit. The solver then works from the finished level alone, and its
 * count gives the grade. Random choices come from the one rng_ in a fixed order, so a draw added
 * or moved changes the levels that follow for the same seed.
 */
#include "Generator.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kb::puzzlegen {
namespace {

// The 100-element arrays below depend on this value. Cell (x, y) has the index x + kSize * y, so
// (3, 2) is 23.
constexpr int kSize = 10;

} // namespace

// The parameter has been moved from by the time solver_ is built, so solver_ is given the member,
// which is declared and initialised earlier.
Generator::Generator(ShapeLookup lookup, std::vector<int> shapeIds, uint64_t seed)
    : lookup_(std::move(lookup)), shapeIds_(std::move(shapeIds)), rng_(seed), solver_(lookup_) {}

std::optional<Candidate> Generator::Try(int type) {
    if (shapeIds_.empty())
        return std::nullopt;
    // The three shapes, close together and clear of each other.
    std::array<bool, 100> covered{};
    std::vector<int> shapes;
    std::vector<std::vector<int>> shapeCells;
    // Pick includes both ends, so the centre lies between 1 and 8 and never on the border.
    CellPos centre{Pick(1, kSize - 2), Pick(1, kSize - 2)};
    for (int n = 0; n < 3; ++n) {
        const int id = shapeIds_[static_cast<size_t>(Pick(0, static_cast<int>(shapeIds_.size()) - 1))];
        const BlockShapeInfo* info = lookup_(id);
        if (!info)
            return std::nullopt;
        // Collects the anchors within 3 of the centre where the whole shape is on the board and
        // overlaps no earlier shape. Only the anchor is bound to that window; the shape's cells
        // may reach past it.
        std::vector<CellPos> anchors;
        for (int y = std::max(0, centre.y - 3); y <= std::min(kSize - 1, centre.y + 3); ++y)
            for (int x = std::max(0, centre.x - 3); x <= std::min(kSize - 1, centre.x + 3); ++x) {
                bool ok = true;
                for (const ShapePos& p : info->shapePosList()) {
                    const int cx = x + p.x, cy = y + p.y;
                    if (cx < 0 || cx >= kSize || cy < 0 || cy >= kSize ||
                        covered[static_cast<size_t>(cx + kSize * cy)]) {
                        ok = false;
                        break;
                    }
                }
                if (ok)
                    anchors.push_back({x, y});
            }
        if (anchors.empty())
            return std::nullopt;
        const CellPos a = anchors[static_cast<size_t>(Pick(0, static_cast<int>(anchors.size()) - 1))];
        shapeCells.emplace_back();
        for (const ShapePos& p : info->shapePosList()) {
            const int i = a.x + p.x + kSize * (a.y + p.y);
            covered[static_cast<size_t>(i)] = true;
            shapeCells.back().push_back(i);
        }
        shapes.push_back(id);
    }
    // The lines the answer clears: for each shape the rows or the columns it covers, so every shape
    // cell lies on a cleared line.
    const int mode = Pick(0, 2);             // 0 rows, 1 columns, 2 each shape its own choice
    std::vector<std::pair<int, bool>> lines; // (index, is a row)
    for (const auto& cells : shapeCells) {
        // Mode 1 makes this false for each shape. The coin is tossed in mode 2 only.
        const bool rows = mode == 0 || (mode == 2 && Chance(0.5));
        for (int i : cells) {
            // Cell 23 gives row 2 or column 3. The flag is part of the pair, so row 2 and column 2
            // count as different lines.
            std::pair<int, bool> l{rows ? i / kSize : i % kSize, rows};
            if (std::find(lines.begin(), lines.end(), l) == lines.end())
                lines.push_back(l);
        }
    }
    if (lines.size() > 6)
        return std::nullopt;
    // The lines are distinct, so a count of 2 means that a row and a column cross there.
    std::array<int, 100> inLines{}; // how many chosen lines hold each cell
    for (const auto& [k, row] : lines)
        for (int p = 0; p < kSize; ++p)
            ++inLines[static_cast<size_t>(row ? p + kSize * k : k + kSize * p)];

    std::array<int, 100> life{};
    std::vector<int> lineCells;
    // Fills the chosen lines except for the shapes' own cells, which stay empty as the holes to
    // fit.
    for (int i = 0; i < kSize * kSize; ++i)
        if (inLines[static_cast<size_t>(i)] && !covered[static_cast<size_t>(i)]) {
            life[static_cast<size_t>(i)] = 1;
            lineCells.push_back(i);
        }
    // Ban cells where two cleared lines cross: both clears take one life each.
    const double banRate = Chance(0.5) ? 0.0 : 0.7;
    for (int i : lineCells)
        if (inLines[static_cast<size_t>(i)] > 1 && Chance(banRate))
            life[static_cast<size_t>(i)] = 2;

    Level level;
    level.type = type;
    if (type == puzzle::kTypeTargets) {
        // Loose blocks around the lines, and the targets on the lines.
        const int loose = Pick(4, 30);
        for (int n = 0; n < loose; ++n) {
            const size_t i = static_cast<size_t>(Pick(0, kSize * kSize - 1));
            // Shape cells lie on chosen lines, so this test also keeps loose blocks out of the
            // holes. A cell may be drawn twice, so fewer than `loose` blocks can result.
            if (!inLines[i])
                life[i] = Chance(0.2) ? 2 : 1;
        }
        // Taking the first few after a shuffle gives random targets without repeats.
        std::shuffle(lineCells.begin(), lineCells.end(), rng_);
        const int targets = std::min(static_cast<int>(lineCells.size()), Pick(1, 4));
        for (int n = 0; n < targets; ++n) {
            const int i = lineCells[static_cast<size_t>(n)];
            // In a target x is the row and y the column: cell 23 becomes {2, 3}.
            level.targets.push_back({i / kSize, i % kSize});
        }
        std::sort(level.targets.begin(), level.targets.end(),
                  [](const auto& a, const auto& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    }
    for (int i = 0; i < kSize * kSize; ++i)
        level.board.push_back(static_cast<char>('0' + life[static_cast<size_t>(i)]));
    // Shuffled so that the order in hand does not follow the order of placing. A spare fourth
    // shape, when there is one, is added afterwards and so stays last.
    std::shuffle(shapes.begin(), shapes.end(), rng_);
    if (Chance(0.35))
        shapes.push_back(shapeIds_[static_cast<size_t>(Pick(0, static_cast<int>(shapeIds_.size()) - 1))]);
    level.shapes = shapes;

    // A board that already holds a full line is no puzzle.
    SolveBoard start = SolveBoard::From(puzzle::StartBoard(level.board, level.targets));
    // Checks row k and column k in the same pass.
    for (int k = 0; k < kSize; ++k) {
        bool row = true, col = true;
        for (int p = 0; p < kSize; ++p) {
            row = row && !start.cells.Free(p, k);
            col = col && !start.cells.Free(k, p);
        }
        if (row || col)
            return std::nullopt;
    }
    auto answer = solver_.FirstAnswer(level);
    if (!answer)
        return std::nullopt;
    // The answer has to be stored before the level is copied into the candidate; the grade is then
    // set on that copy.
    level.answer = *answer;
    Candidate c{level, solver_.Count(level)};
    c.level.difficulty = Grade(c.measure);
    return c;
}

} // namespace kb::puzzlegen
