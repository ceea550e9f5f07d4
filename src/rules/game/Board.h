#pragma once
// The board as a value: a hundred cells with their state, life, colour and target mark, and what one
// shape placed on it does (cells filled, full lines cleared, ban cells worn down, points counted).
// No view, no singleton: the game session, the board view, the balance bot and the puzzle solver
// all play their moves through these functions.
#include <array>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/game/BlockShapeInfo.h"
#include "rules/game/BoardGeometry.h"
#include "rules/game/Verdicts.h"

namespace kb {

struct CellState {
    BlockType type = BlockType::empty;
    int life = 0;
    int color = 0;       // 1..8, the colour of the shape that filled it; 0 not known
    bool target = false; // a puzzle target (its record has an icon)
    bool operator==(const CellState&) const = default;
};

// A cleared line: (x, -1) a column, (-1, y) a row.
struct BoardLine {
    int x = -1;
    int y = -1;
    bool operator==(const BoardLine&) const = default;
};

// What counts as a point when lines are cleared.
struct ClearRules {
    // Only cleared target cells count (puzzle levels that ask to collect every target).
    bool targetsOnly = false;
};

// What one placement or one clear did to the board.
struct BoardTurn {
    std::vector<CellPos> filled;  // in the shape's cell order
    std::vector<BoardLine> lines; // in clearing order: row 0, column 0, row 1, ...
    // Per cleared line, per cell along it: the cells that were freed (once per line, so a crossing
    // cell appears twice), and the ban cells that lost a life and stayed.
    std::vector<CellPos> freed;
    std::vector<CellPos> survived;
    std::vector<CellPos> targets; // freed target cells, once per line like `freed`
    int clearPoints = 0;          // the cleared-cell count under the rules
    CellPos clearCentre;          // the middle of the cleared lines' cells
};

struct MagnetMove {
    CellPos from;
    CellPos to;
    bool operator==(const MagnetMove&) const = default;
};

class BoardState {
public:
    static constexpr int kSize = 10;
    using Rows = std::vector<std::vector<BlockInfo>>;

    CellState& At(int x, int y) { return cells_[static_cast<size_t>(x + kSize * y)]; }
    const CellState& At(int x, int y) const { return cells_[static_cast<size_t>(x + kSize * y)]; }
    static bool InBoard(int x, int y) { return x >= 0 && x < kSize && y >= 0 && y < kSize; }
    bool Filled(int x, int y) const { return At(x, y).type != BlockType::empty; }
    // Which cells take a shape (only free ones).
    BoardCells Free() const;
    bool operator==(const BoardState&) const = default;

    // From saved rows (missing rows and cells are free); back into them, type, life and colour only
    // (a cell's target picture stays with its record).
    static BoardState FromRows(const Rows& rows);
    void WriteTo(Rows& rows) const;

    // One text line per row: '.' free, a digit the life of a filled cell ('#' above 9); a filled
    // cell's colour follows as a letter a..h when `colours` (so "3c" is life 3, colour 3); a target
    // is marked with '*' after it.
    std::string Text(bool colours = true) const;

private:
    std::array<CellState, kSize * kSize> cells_{};
};

// Fills the cells of `shape` at `anchor` (one life more each, colour `color`), clears every full
// line and counts the points. The caller has checked that the cells are free.
BoardTurn PlaceShape(BoardState& board, const std::vector<ShapePos>& shape, CellPos anchor, int color,
                     const ClearRules& rules);
// Clears every full line (all found before any is cleared, so a row and a column completed
// together both go; a cell in two lines loses two lives and counts once per line).
BoardTurn ClearFullLines(BoardState& board, const ClearRules& rules);

// The magnet: every column compacted downward on its own. The moves, and applying them (a move
// takes a life from its source and gives one to its target with the source's colour).
std::vector<MagnetMove> MagnetMoves(const BoardState& board);
void ApplyMagnet(BoardState& board, const std::vector<MagnetMove>& moves);

} // namespace kb
