#pragma once
// The level solver: plays every order of a level's given shapes at every anchor where they fit,
// parking in the holder and taking back out of it included, under the board rules of puzzle levels,
// and counts the move sequences that use up the three slots and how many of them reach the goal.
// Fits are tested with the board verdicts of rules/game and the moves played with its board function
// (every full line found before any is cleared, a ban cell loses one life per line it lies in, a
// crossing counts twice in the points).
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "rules/game/Board.h"
#include "rules/game/Verdicts.h"
#include "rules/puzzle/PuzzleLevel.h"

namespace kb::puzzlegen {

struct Level {
    int id = 0;
    int type = puzzle::kTypeClearAll;
    int difficulty = 1;
    std::string board;
    std::vector<int> shapes;
    std::vector<puzzle::Target> targets;
    std::vector<puzzle::Answer> answer;
};

// One move: a slot's shape (0..2) or the holder's (kHolderPlace) placed with its anchor at `anchor`,
// or (park) a slot's shape put into the holder.
struct Move {
    int place = 0;
    CellPos anchor;
    bool park = false;
};

struct Measure {
    uint64_t sequences = 0; // move sequences that use up the slots (or get stuck before)
    uint64_t solving = 0;   // those that end with the goal reached
    int lines = 0;          // lines the answer clears
    int banCells = 0;       // cells with more than one life at the start
    int targets = 0;
    int type = puzzle::kTypeClearAll;
    double Share() const {
        return sequences ? static_cast<double>(solving) / static_cast<double>(sequences) : 0.0;
    }
};

// The board as the solver plays it: the game's board value, played with the game's own board
// function, the free cells for the fit scans, and the targets already collected (the goal of a
// target level counts a target once, also when its cell is covered again).
struct SolveBoard {
    BoardState board;
    BoardCells cells;
    std::bitset<100> collected;

    static SolveBoard From(const puzzle::Rows& rows);
    // Puts the shape with its anchor at `anchor`; false (unchanged) when a cell is not free. Returns
    // the points and the lines cleared through the pointers.
    bool Place(const std::vector<ShapePos>& shape, CellPos anchor, int type, int* points = nullptr,
               int* lines = nullptr);
    // Clears every full line as a drop does (also a drop on the holder); returns the points.
    int ClearFull(int type, int* lines = nullptr);
    // The goal of the game session's puzzle policy: type 1 no filled cell left, type 2 every target
    // collected.
    bool GoalReached(int type) const;

private:
    void Took(const BoardTurn& turn);
};

class Solver {
public:
    explicit Solver(ShapeLookup lookup) : lookup_(std::move(lookup)) {}

    // Counts every sequence. The level's shapes must all be in the catalogue.
    Measure Count(const Level& level);
    // The first solution in search order that never touches the holder (so every step can be shown
    // as a hint), as answer steps; none when the level has no such solution.
    std::optional<std::vector<puzzle::Answer>> FirstAnswer(const Level& level);
    // Replays answer steps from the start: each step takes the first slot holding that shape id. True
    // when every step is legal and the three slots end used with the goal reached.
    bool Replays(const Level& level, const std::vector<puzzle::Answer>& answer, int* linesOut = nullptr);

private:
    ShapeLookup lookup_;
};

// The difficulty a measure earns: the share of sequences that solve the level, against fixed bounds of
// its type. A level of type 1 has one arrangement that clears the board, so its share falls with the
// free room on the board; a level of type 2 leaves loose blocks and often several ways, so its shares
// are far higher. Each type's bounds split its generated levels into five bands of about equal size.
int Grade(const Measure& m);
// The lower share bound of each difficulty 1..4 (difficulty 5 is below the last), by type.
inline constexpr std::array<double, 4> kClearAllShares = {2e-4, 8e-5, 2.5e-5, 4e-6};
inline constexpr std::array<double, 4> kTargetShares = {0.2, 0.05, 0.01, 0.002};

} // namespace kb::puzzlegen
