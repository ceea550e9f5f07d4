#pragma once
// A game as data: the seed of its shape draws, the state it started from and every move made since.
// Replaying a record with the turn function gives the game again exactly: board, colours, waiting
// shapes and score. The endless game keeps its record beside the saved game; `--replay` plays one.
//
// Text form (one line, fields separated by spaces; readers skip fields they do not know):
//   kbr1 mode=0 seed=<u64> draws=<n> score=<n> slots=<id>,<id>,<id>,<id> board=<200 chars> moves=<m>;<m>...
// `draws` counts the draws made before the first move; the board holds per cell its life ('0'..'9')
// and its colour ('0'..'8'), row by row from the top; a move is p<place>.<x>.<y>.<turns> (a placement),
// k<slot> (a park) or m (the magnet).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/game/Turn.h"

namespace kb {

struct RecordMove {
    enum class Kind : char { Place = 'p', Park = 'k', Magnet = 'm' };
    Kind kind = Kind::Place;
    Placement placement; // for a park only the slot counts
    bool operator==(const RecordMove&) const = default;
};

struct GameRecord {
    GameType mode = GameType::Normal;
    uint64_t seed = 0;
    int draws = 0;
    int score = 0;
    GameState start;
    std::vector<RecordMove> moves;

    std::string ToText() const;
    // nullopt (and the reason) for a text that is not a record; unknown fields are skipped.
    static std::optional<GameRecord> FromText(std::string_view text, std::string* error = nullptr);
};

// The n-th uniform draw in [0, total] of a seeded game (a counter-based source, so a game resumes
// its sequence from the number of draws made).
float SeededUniform(uint64_t seed, uint64_t n, float total);

struct ReplayResult {
    GameState state;
    int score = 0;
    int draws = 0;      // draws made in all
    int applied = 0;    // moves applied
    int refused = -1;   // the first move the game refused (-1: none)
    int refills = 0;    // times the three slots were drawn anew
    bool stuck = false; // the game is over at the end
};

// Plays the record with the turn function and the catalogue of its mode (BlockFactory's).
ReplayResult Replay(const GameRecord& record);

} // namespace kb
