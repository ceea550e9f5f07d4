/*
 * Plays moves on a plain copy of the board: a placement fills cells, then full lines are found,
 * worn down and counted in separate passes over the same line list. Saved rows are converted to
 * and from this form at the edges. The magnet is split into planning moves on an unchanged board
 * and applying them in the planned order.
 */
#include "rules/game/Board.h"

namespace kb {

BoardCells BoardState::Free() const {
    BoardCells b;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            b.SetFree(x, y, !Filled(x, y));
    return b;
}

BoardState BoardState::FromRows(const Rows& rows) {
    BoardState b;
    // Surplus rows and cells beyond 10 are ignored, and short rows leave the remaining cells at
    // their free default.
    for (size_t y = 0; y < rows.size() && y < static_cast<size_t>(kSize); ++y)
        for (size_t x = 0; x < rows[y].size() && x < static_cast<size_t>(kSize); ++x) {
            const BlockInfo& r = rows[y][x];
            b.At(static_cast<int>(x), static_cast<int>(y)) = {r.type, r.life, r.color, !r.icon.empty()};
        }
    return b;
}

void BoardState::WriteTo(Rows& rows) const {
    for (size_t y = 0; y < rows.size() && y < static_cast<size_t>(kSize); ++y)
        for (size_t x = 0; x < rows[y].size() && x < static_cast<size_t>(kSize); ++x) {
            BlockInfo& r = rows[y][x];
            const CellState& c = At(static_cast<int>(x), static_cast<int>(y));
            r.type = c.type;
            r.life = c.life;
            r.color = c.color;
        }
}

std::string BoardState::Text(bool colours) const {
    std::string out;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const CellState& c = At(x, y);
            if (c.type == BlockType::empty) {
                out += '.';
                if (colours)
                    out += ' ';
            } else {
                out += c.life >= 0 && c.life <= 9 ? static_cast<char>('0' + c.life) : '#';
                if (colours)
                    out += c.color >= 1 && c.color <= 8 ? static_cast<char>('a' + c.color - 1) : '?';
            }
            if (c.target)
                out += '*';
        }
        out += '\n';
    }
    return out;
}

namespace {

// One life less; free (and without colour) when no life is left.
void Wear(CellState& c) {
    // A cell with life 3 becomes a normal cell with life 2 and keeps its colour; only the last
    // life frees it.
    c.life -= 1;
    if (c.life <= 0) {
        c.color = 0;
        c.type = BlockType::empty;
    } else {
        c.type = BlockType::normal;
    }
}

void Fill(CellState& c, int color) {
    c.life += 1;
    c.type = BlockType::normal;
    c.color = color;
}

} // namespace

BoardTurn ClearFullLines(BoardState& board, const ClearRules& rules) {
    constexpr int n = BoardState::kSize;
    BoardTurn t;
    for (int k = 0; k < n; ++k) {
        bool row = true, col = true;
        for (int i = 0; i < n; ++i) {
            // One pass tests row k through (i, k) and column k through (k, i), which gives the
            // documented row, column, row order.
            row = row && board.Filled(i, k);
            col = col && board.Filled(k, i);
        }
        if (row)
            t.lines.push_back({-1, k});
        if (col)
            t.lines.push_back({k, -1});
    }
    if (t.lines.empty())
        return t;
    auto cellOf = [](const BoardLine& l, int p) { return l.y >= 0 ? CellPos{p, l.y} : CellPos{l.x, p}; };
    int sx = 0, sy = 0, cnt = 0;
    for (const BoardLine& l : t.lines)
        for (int p = 0; p < n; ++p) {
            const CellPos c = cellOf(l, p);
            sx += c.x;
            sy += c.y;
            ++cnt;
        }
    // Integer division rounds down: row 4 alone sums to 45 and 40 over 10 cells, giving the centre
    // 4, 4. A crossing cell weighs in once per line.
    t.clearCentre = {sx / cnt, sy / cnt};
    // A crossing cell is worn once per line, so one with life 3 ends at 1 and is listed twice in
    // `survived`.
    for (const BoardLine& l : t.lines)
        for (int p = 0; p < n; ++p) {
            const CellPos c = cellOf(l, p);
            Wear(board.At(c.x, c.y));
        }
    // Counted once every line is cleared: a ban cell at a crossing that both lines wore out counts
    // in both.
    for (const BoardLine& l : t.lines)
        for (int p = 0; p < n; ++p) {
            const CellPos c = cellOf(l, p);
            const CellState& s = board.At(c.x, c.y);
            if (s.life > 0) {
                t.survived.push_back(c);
                continue;
            }
            t.freed.push_back(c);
            if (s.target)
                t.targets.push_back(c);
            // With one row and one column of single-life cells this gives 20 points, the crossing
            // counting twice.
            if (!rules.targetsOnly || s.target)
                ++t.clearPoints;
        }
    return t;
}

BoardTurn PlaceShape(BoardState& board, const std::vector<ShapePos>& shape, CellPos anchor, int color,
                     const ClearRules& rules) {
    std::vector<CellPos> filled;
    for (const ShapePos& p : shape) {
        const CellPos c{anchor.x + p.x, anchor.y + p.y};
        if (!BoardState::InBoard(c.x, c.y))
            continue;
        Fill(board.At(c.x, c.y), color);
        filled.push_back(c);
    }
    BoardTurn t = ClearFullLines(board, rules);
    // ClearFullLines returns a fresh turn, so the filled cells can only be added afterwards.
    t.filled = std::move(filled);
    return t;
}

std::vector<MagnetMove> MagnetMoves(const BoardState& board) {
    constexpr int n = BoardState::kSize;
    std::vector<MagnetMove> moves;
    for (int x = 0; x < n; ++x) {
        std::array<bool, n> leaving{}, targeted{};
        // Runs from the bottom up, so blocks below have already claimed their targets. With blocks
        // at 7 and 8, 8 goes to 9 first; then 9 is targeted, but 8 is leaving, so 7 goes to 8.
        for (int i = n - 1; i >= 0; --i) {
            if (!board.Filled(x, i))
                continue;
            for (int j = n - 1; j > i; --j) {
                if ((!board.Filled(x, j) || leaving[static_cast<size_t>(j)]) &&
                    !targeted[static_cast<size_t>(j)]) {
                    leaving[static_cast<size_t>(i)] = true;
                    targeted[static_cast<size_t>(j)] = true;
                    moves.push_back({{x, i}, {x, j}});
                    break;
                }
            }
        }
    }
    return moves;
}

void ApplyMagnet(BoardState& board, const std::vector<MagnetMove>& moves) {
    // The order matters: a cell that is both source and target must give up its block before it
    // receives the next one.
    for (const MagnetMove& m : moves) {
        if (!BoardState::InBoard(m.from.x, m.from.y) || !BoardState::InBoard(m.to.x, m.to.y))
            continue;
        CellState& from = board.At(m.from.x, m.from.y);
        // Read before Wear, which zeroes the colour when the last life goes.
        const int color = from.color;
        Wear(from);
        Fill(board.At(m.to.x, m.to.y), color);
    }
}

} // namespace kb
