#pragma once
// The balance simulator's game: the endless game's rules on a bit-mask board, driven by a bot.
// Shapes come from the real catalogue (BlockFactory's list of the mode) and are drawn with the real
// weights (BlockFactory::Weights) and the real weighted pick, from a random source of the game's own
// so games run side by side and repeat with their seed. When no placement is left the real verdict
// (Judge) decides between parking the stuck shape and the end of the game.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/game/Turn.h"
#include "rules/game/Verdicts.h"

namespace kb::balance {

// A fast random source (splitmix64): one per game, seeded from the run seed and the game's number.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform float in [0, total], both ends included (as the game's own draw).
    float Closed(float total);
    // Uniform int in [0, n).
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t s_;
};

uint64_t GameSeed(uint64_t runSeed, uint64_t game);

// One record of the catalogue as masks: row r of the shape's bounding box is rows[r] (bit x = column
// x), placed with its top-left at (x, y); the anchor is then at (x - minX, y - minY).
struct ShapeMask {
    const BlockShapeInfo* info = nullptr;
    std::array<uint16_t, 5> rows{};
    int w = 0, h = 0;
    int minX = 0, minY = 0;
    int cells = 0;
    int value = 0;
    // Positions (in the catalogue) of the records of the turn cycle, this one first.
    std::vector<int> cycle;
};

// The catalogue of one mode and its draw. Build it on one thread before games run on others.
class Catalogue {
public:
    explicit Catalogue(GameType mode);
    GameType Mode() const { return mode_; }
    const std::vector<ShapeMask>& Shapes() const { return shapes_; }
    // The record position of a draw at `score`, or -1 (an empty slot, as the game's draw outside the
    // list gives).
    int Draw(int score, Rng& rng) const;
    // The band edges of the mode (scores where a weight may change), ascending, from 0.
    const std::vector<int>& BandEdges() const { return edges_; }
    int BandOf(int score) const;
    ShapeLookup Lookup() const;
    // The position of the first record with that id, or -1.
    int PositionOf(int id) const;

private:
    GameType mode_;
    const std::vector<BlockShapeInfo*>* list_; // the factory's list of the mode
    std::vector<ShapeMask> shapes_;
    std::vector<int> edges_;
    std::vector<std::vector<float>> weights_; // per band interval
    std::map<int, int> positions_;            // id -> first position
};

struct Board {
    std::array<uint16_t, 10> rows{};
    bool operator==(const Board&) const = default;
    int Filled() const;
    BoardCells Cells() const;
};

inline constexpr uint16_t kFullRow = 0x3FF;

bool FitsTopLeft(const Board& b, const ShapeMask& s, int x, int y);
// The board after the shape lands at its top-left (x, y), full lines cleared; `cleared` gets the
// cleared cells counted per line, `lines` the number of lines.
Board Land(const Board& b, const ShapeMask& s, int x, int y, int& cleared, int& lines);
// Free cells whose four neighbours are filled or off the board.
int IsolatedHoles(const Board& b);
// Changes between free and filled along every row and column, the walls counting as filled.
int Transitions(const Board& b);
// The magnet: every column falls to the bottom, then full lines are cleared.
Board Magnet(const Board& b);
bool AnyFit(const Board& b, const ShapeMask& s);

enum class Strategy { Random, Greedy, LookAhead };
const char* StrategyName(Strategy s);
std::optional<Strategy> ParseStrategy(std::string_view name);

// A move: a placement (the Placement value: place, anchor, no turn) or parking a slot's shape.
struct Move {
    Placement placement;
    bool park = false;
};

struct GameState {
    Board board;
    std::array<int, 4> places{-1, -1, -1, -1}; // record positions; place 3 is the holder
    int score = 0;
};

// What one game did, for the summary.
struct GameResult {
    int placements = 0;
    int parks = 0;
    int score = 0;
    int clears = 0; // placements that cleared at least one line
    int combos = 0; // placements that cleared two lines or more
    int lines = 0;
    bool capped = false;          // stopped at the placement cap, not stuck
    bool rotateWouldSave = false; // at the end, a turn of a waiting shape fits (a rotate item)
    bool magnetWouldSave = false; // at the end, a waiting shape fits after the magnet
    // Placements made while the score was in each band of the mode; the band of the end.
    std::vector<int> bandPlacements;
    int deathBand = -1;
    // Placements made and the end, per score bin (bin = score / binWidth, the last bin open).
    std::vector<int> binPlacements;
    int deathBin = -1;
};

struct SimOptions {
    Strategy strategy = Strategy::Greedy;
    int placementCap = 20000;
    int binWidth = 100;
    int bins = 100;
    int beam = 6; // states kept per depth by the look-ahead
};

class Game {
public:
    Game(const Catalogue& cat, const SimOptions& opt, uint64_t seed);
    // Plays to the end and returns what happened.
    GameResult Play();

    // One step for tools and tests: the move the strategy takes (nullopt: stuck) and applying it.
    std::optional<Move> Choose();
    // Applies a move with the game's own turn function (the bit-mask board is only the bots'
    // search); returns the points of a placement (0 for a park or a refused move).
    int Apply(const Move& m, int* linesOut = nullptr);
    // The state as the game's turn function sees it, and back.
    kb::GameState TurnState() const;
    void SetTurnState(const kb::GameState& state);
    const GameState& State() const { return st_; }
    GameState& MutableState() { return st_; }
    // The verdict of the real rules on the current state.
    Verdict Judge() const;
    // Every legal placement of the waiting shapes, in the order of LegalPlacements.
    std::vector<Placement> Placements() const;

private:
    void Refill();
    std::optional<Move> ChooseRandom();
    std::optional<Move> ChooseGreedy();
    std::optional<Move> ChooseLookAhead();
    std::optional<Move> StuckMove();
    bool AnyPlacement() const;

    const Catalogue& cat_;
    SimOptions opt_;
    Rng rng_;
    GameState st_;
};

} // namespace kb::balance
