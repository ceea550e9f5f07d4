#pragma once
// The level set as the tools handle it: the `puzzles` rows of the loaded configuration as levels, the
// generation of a whole set (a number of levels for every type and difficulty), and the JSON rows of
// the `puzzles` and `puzzleInfos` table sources.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Generator.h"

namespace kb::puzzlegen {

// The shape lookup over the full catalogue (the mode puzzle levels are played in).
ShapeLookup FullCatalogue();
std::vector<int> CatalogueIds();

// The `puzzles` rows of the loaded configuration.
std::vector<Level> ConfiguredLevels();

// One level re-measured: the solver's count of its sequences, whether its answer replays, its grade.
struct LevelCheck {
    Measure measure;
    bool replays = false;
    int grade = 0;
    bool ok(const Level& l) const { return replays && grade == l.difficulty; }
};
// Measures every level on `jobs` threads (each with its own solver; 0: one a core); the results are in
// the order of the levels whatever the threads' timing.
std::vector<LevelCheck> CheckLevels(const std::vector<Level>& levels, unsigned jobs = 0);

struct SetReport {
    int attempts = 0;
    std::vector<Candidate> accepted;
};
// Generates until every (type, difficulty 1..5) has `perGroup` levels or `maxAttempts` runs out. Levels
// are numbered 1000 * type + 100 * difficulty + n (n from 1) and sorted by id.
SetReport GenerateSet(uint64_t seed, int perGroup, int maxAttempts);

// The script lines (see docs/startup.md) that play a level's answer by drags on the level screen: from
// the centre of the slot holding the shape to where the lifted shape covers the answer's cells.
std::vector<std::string> AnswerDrags(const Level& level);

nlohmann::ordered_json PuzzleRows(const std::vector<Candidate>& levels);
// The offer rows: the first set and the daily set, today's score needed rising through each set.
nlohmann::ordered_json OfferRows();

} // namespace kb::puzzlegen
