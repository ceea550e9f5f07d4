#pragma once
// One turn of the game as a function: a Placement (or parking a shape in the holder) played on a
// game state (the board, the three slots and the holder) under the rules of the mode, returning what
// happened: the cells filled, the lines cleared, the points, the refill, and the verdict after it
// (what fits, the holder hint, stuck). Scores, items and saving are the game session's.
#include <array>
#include <bitset>
#include <functional>
#include <vector>

#include "rules/game/Board.h"
#include "rules/game/Placement.h"
#include "rules/game/Verdicts.h"

namespace kb {

// The board and what waits: per place (0..2 slots, kHolderPlace the holder) the unrotated shape id
// (-1 empty) and the orientation it shows (quarter turns along its cycle).
struct GameState {
    BoardState board;
    std::array<int, kPlaceCount> places{-1, -1, -1, -1};
    std::array<int, kPlaceCount> shownTurns{};
    bool operator==(const GameState&) const = default;
    bool SlotsEmpty() const { return places[0] < 0 && places[1] < 0 && places[2] < 0; }
};

struct TurnRules {
    // -1 endless; the tutorial and puzzle levels give their own (1 the tutorial; a puzzle level its
    // type: 2 counts only target cells). Outside endless games there is no refill, no shape value in
    // the points and every shape counts as fitting.
    int puzzleMode = -1;
    bool rotateMode = false;
    // The tutorial: only these cells (x + 10 y) take a shape, and the holder takes none while any is set.
    bool guided = false;
    std::bitset<100> guideCells;

    bool Endless() const { return puzzleMode == -1; }
    ClearRules Clear() const { return {puzzleMode == 2}; }
};

// Draws the shape id for a refilled slot (-1: none). The game session draws from the game's seed.
using ShapeDraw = std::function<int()>;

struct TurnResult {
    enum class Kind { Refused, Placed, Parked };
    Kind kind = Kind::Refused;
    int place = -1;
    Placement placement; // what was played (a park: its slot)
    int shapeId = -1;    // the unrotated id
    int recordId = -1;   // the record placed (its turned one when turned)
    int value = 0;       // the placed record's value
    bool turned = false; // placed in another orientation than it was drawn: a rotate item is spent
    BoardTurn board;
    int points = 0; // cleared cells, plus the value in endless games
    bool refilled = false;
    std::array<int, 3> refill{-1, -1, -1};
    Verdict verdict; // after the turn
    bool Accepted() const { return kind != Kind::Refused; }
    explicit operator bool() const { return Accepted(); }
};

// The record a place would play with `turns`, or nullptr (empty place, unknown shape, no such turn).
const BlockShapeInfo* PlacedRecord(const GameState& state, int place, int turns, const ShapeLookup& lookup);
// Whether the placement is legal: the place holds a shape, the turn exists and every cell is free
// (and in the tutorial, one of the answer's cells).
bool CanPlay(const GameState& state, const Placement& p, const TurnRules& rules, const ShapeLookup& lookup);

TurnResult PlayTurn(GameState& state, const Placement& p, const TurnRules& rules, const ShapeLookup& lookup,
                    const ShapeDraw& draw);
// Parks the shape of a slot in the free holder (refused when the holder is taken, the slot empty, or
// in the tutorial while answer cells are set). Lines that are already full are cleared, for no points.
TurnResult ParkTurn(GameState& state, int slot, const TurnRules& rules, const ShapeLookup& lookup,
                    const ShapeDraw& draw);
// Refills the three slots when all are empty (endless games). Returns whether it did.
bool Refill(GameState& state, const ShapeDraw& draw, std::array<int, 3>* drawn = nullptr);
// The verdict of the state: what fits as shown, after a turn, the holder hint and stuck.
Verdict JudgeState(const GameState& state, const TurnRules& rules, const ShapeLookup& lookup);

} // namespace kb
