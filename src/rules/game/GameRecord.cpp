/*
 * Turns a recorded game into one line of text and back, and plays it again from its starting
 * board. ToText and FromText share one layout of space-separated key=value fields, so a change to
 * one needs the same change in the other. Replay feeds the moves in order through the turn
 * functions and carries score and draw count along. Refilled shapes come from SeededUniform, which
 * depends only on seed and draw number, so the same record draws the same numbers again.
 */
#include "rules/game/GameRecord.h"

#include <charconv>
#include <sstream>

#include "defs/App.h"
#include "rules/game/BlockFactory.h"

namespace kb {
namespace {

// The whole text has to be the number: "12x" fails because parsing stops before the end, and an
// empty string fails too.
template <class T> bool ParseNumber(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Empty pieces are dropped, so "a;;b" gives two parts and an empty text gives none. The views
// point into the input, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= s.size()) {
        const size_t end = s.find(sep, start);
        const size_t stop = end == std::string_view::npos ? s.size() : end;
        if (stop > start)
            out.push_back(s.substr(start, stop - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return out;
}

bool Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

bool ParseMove(std::string_view m, RecordMove& out) {
    if (m.empty())
        return false;
    const auto parts = Split(m.substr(1), '.');
    switch (m[0]) {
    case 'p':
        out.kind = RecordMove::Kind::Place;
        return parts.size() == 4 && ParseNumber(parts[0], out.placement.slot) &&
               ParseNumber(parts[1], out.placement.anchor.x) &&
               ParseNumber(parts[2], out.placement.anchor.y) && ParseNumber(parts[3], out.placement.turns);
    case 'k':
        out.kind = RecordMove::Kind::Park;
        return parts.size() == 1 && ParseNumber(parts[0], out.placement.slot);
    case 'm':
        out.kind = RecordMove::Kind::Magnet;
        return parts.empty();
    default:
        return false;
    }
}

} // namespace

float SeededUniform(uint64_t seed, uint64_t n, float total) {
    // splitmix64 of (seed, n): each draw is a function of its number alone.
    uint64_t z = seed + (n + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // With 2^24 steps and a modulus one larger, k runs from 0 to 2^24 inclusive, so the result can
    // equal `total` itself. A k of 2^23 gives exactly half of it.
    constexpr uint64_t kSteps = uint64_t{1} << 24;
    const uint64_t k = z % (kSteps + 1);
    return static_cast<float>(static_cast<double>(k) / static_cast<double>(kSteps) *
                              static_cast<double>(total));
}

std::string GameRecord::ToText() const {
    std::ostringstream o;
    o << "kbr1 mode=" << static_cast<int>(mode) << " seed=" << seed << " draws=" << draws
      << " score=" << score << " slots=" << start.places[0] << ',' << start.places[1] << ','
      << start.places[2] << ',' << start.places[3] << " board=";
    for (int y = 0; y < BoardState::kSize; ++y)
        for (int x = 0; x < BoardState::kSize; ++x) {
            // Two digits per cell, life then colour, row by row. Life 0 marks an empty cell, so a
            // filled one is written as at least 1; above 9 it is cut to 9 to stay one digit.
            const CellState& c = start.board.At(x, y);
            const int life = c.type == BlockType::empty ? 0 : std::clamp(c.life, 1, 9);
            o << static_cast<char>('0' + life) << static_cast<char>('0' + std::clamp(c.color, 0, 8));
        }
    o << " moves=";
    for (size_t i = 0; i < moves.size(); ++i) {
        const RecordMove& m = moves[i];
        if (i)
            o << ';';
        // The kind's own value is written as the letter, so the enum values must stay the letters
        // ParseMove switches on.
        o << static_cast<char>(m.kind);
        if (m.kind == RecordMove::Kind::Place)
            o << m.placement.slot << '.' << m.placement.anchor.x << '.' << m.placement.anchor.y << '.'
              << m.placement.turns;
        else if (m.kind == RecordMove::Kind::Park)
            o << m.placement.slot;
    }
    return o.str();
}

// Fields may come in any order, and unknown keys are skipped. Only the seed and the board are
// required; the rest keep their defaults when absent. The first unreadable field or move ends the
// reading with nullopt and a reason in `error`.
std::optional<GameRecord> GameRecord::FromText(std::string_view text, std::string* error) {
    // A trailing line break would otherwise stick to the last field and make its number
    // unreadable.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    const auto fields = Split(text, ' ');
    if (fields.empty() || fields[0] != "kbr1") {
        Fail(error, "not a game record (it does not start with kbr1)");
        return std::nullopt;
    }
    GameRecord r;
    bool haveBoard = false, haveSeed = false;
    for (size_t i = 1; i < fields.size(); ++i) {
        const std::string_view f = fields[i];
        const size_t eq = f.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = f.substr(0, eq), value = f.substr(eq + 1);
        bool ok = true;
        if (key == "mode") {
            int m = 0;
            ok = ParseNumber(value, m);
            r.mode = static_cast<GameType>(m);
        } else if (key == "seed") {
            ok = haveSeed = ParseNumber(value, r.seed);
        } else if (key == "draws") {
            ok = ParseNumber(value, r.draws) && r.draws >= 0;
        } else if (key == "score") {
            ok = ParseNumber(value, r.score);
        } else if (key == "slots") {
            const auto ids = Split(value, ',');
            ok = ids.size() == 4;
            for (size_t k = 0; ok && k < 4; ++k)
                ok = ParseNumber(ids[k], r.start.places[k]);
        } else if (key == "board") {
            // The length is checked first because the loop indexes up to character 199.
            ok = haveBoard = value.size() == 200;
            for (int c = 0; ok && c < 100; ++c) {
                const char life = value[static_cast<size_t>(2 * c)],
                           colour = value[static_cast<size_t>(2 * c + 1)];
                ok = life >= '0' && life <= '9' && colour >= '0' && colour <= '8';
                // Pair 37 is the cell x 7, y 3; the digits "32" there mean life 3, colour 2. With
                // life 0 the colour is ignored and the cell stays as it was.
                if (ok && life > '0')
                    r.start.board.At(c % 10, c / 10) = {BlockType::normal, life - '0', colour - '0', false};
            }
        } else if (key == "moves") {
            for (std::string_view m : Split(value, ';')) {
                RecordMove move;
                if (!ParseMove(m, move)) {
                    // The number reported counts from 0, as it is the count of moves read so far.
                    Fail(error, "move " + std::to_string(r.moves.size()) + " (" + std::string(m) +
                                    ") cannot be read");
                    return std::nullopt;
                }
                r.moves.push_back(move);
            }
        }
        if (!ok) {
            Fail(error, "the field " + std::string(key) + " cannot be read");
            return std::nullopt;
        }
    }
    if (!haveSeed || !haveBoard) {
        Fail(error, "the record has no seed or no board");
        return std::nullopt;
    }
    return r;
}

ReplayResult Replay(const GameRecord& record) {
    ReplayResult out;
    out.state = record.start;
    out.score = record.score;
    out.draws = record.draws;
    auto& factory = Kestro::app().Get<BlockFactory>();
    // The factory is shared with the rest of the program, so its mode is switched only for the
    // replay and put back at the end. Leaving the loop by break rather than return keeps that
    // step.
    const GameType before = factory.GetGameType();
    factory.SetGameType(record.mode);
    const ShapeLookup lookup = factory.Lookup();
    // Each number asked for uses up one draw, counted on from record.draws. The score seen here is
    // the one before the current move, since its points are added only after the turn returns.
    const ShapeDraw draw = [&] {
        const int id = factory.DrawId(out.score, [&](float total) {
            return SeededUniform(record.seed, static_cast<uint64_t>(out.draws++), total);
        });
        return id;
    };
    TurnRules rules;
    rules.rotateMode = true; // a record holds only the moves the game took; a turn in it was allowed
    for (size_t i = 0; i < record.moves.size(); ++i) {
        const RecordMove& m = record.moves[i];
        TurnResult r;
        if (m.kind == RecordMove::Kind::Magnet) {
            ApplyMagnet(out.state.board, MagnetMoves(out.state.board));
            // No turn function runs for a magnet move, so the result is filled in by hand to pass
            // through the same check and totals as the others.
            r.kind = TurnResult::Kind::Placed;
            r.board = ClearFullLines(out.state.board, {});
            r.points = r.board.clearPoints;
        } else if (m.kind == RecordMove::Kind::Park) {
            r = ParkTurn(out.state, m.placement.slot, rules, lookup, draw);
        } else {
            r = PlayTurn(out.state, m.placement, rules, lookup, draw);
        }
        if (!r.Accepted()) {
            // Replay stops at the first refused move; its index equals `applied`, as every earlier
            // move was accepted.
            out.refused = static_cast<int>(i);
            break;
        }
        out.score += r.points;
        out.refills += r.refilled;
        ++out.applied;
    }
    // The verdict uses the default rules, not the set above with rotation switched on for the
    // replay.
    TurnRules judge;
    out.stuck = JudgeState(out.state, judge, lookup).stuck;
    factory.SetGameType(before);
    return out;
}

} // namespace kb
