#pragma once
// A balance run: N games of one mode and strategy on all cores, and what they add up to.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Progress.h"
#include "Sim.h"

namespace kb::balance {

struct RunOptions {
    GameType mode = GameType::Normal;
    SimOptions sim;
    int games = 2000;
    uint64_t seed = 1;
    int threads = 0;                 // 0: every core
    double placementsPerMinute = 10; // the pace a player places shapes at
};

struct Quantiles {
    double mean = 0;
    int p10 = 0, median = 0, p90 = 0, max = 0;
};
Quantiles QuantilesOf(std::vector<int> values);

struct BandSummary {
    int from = 0;
    int to = -1;               // -1: open
    int64_t placements = 0;    // over all games
    double minutesPerGame = 0; // mean time a game spends in the band at the pace
    int reached = 0;           // games that made a placement in the band
    int deaths = 0;            // games that ended in the band
    double deathsPer100 = 0;   // deaths per 100 placements made in the band
};

struct ProgressPoint {
    double hours = 0;
    int level = 0;
    int boxes = 0;
    int64_t items = 0;
};

struct RunSummary {
    std::string mode, strategy;
    int games = 0;
    uint64_t seed = 0;
    Quantiles placements, score;
    int capped = 0;
    std::vector<BandSummary> bands;
    int binWidth = 0;
    std::vector<int64_t> binPlacements;
    std::vector<int> binDeaths;
    std::vector<int> lengths, scores; // per game, in game order
    double clearsPerPlacement = 0, combosPerPlacement = 0, linesPerPlacement = 0;
    double rotateWouldSave = 0, magnetWouldSave = 0; // shares of the ends
    double pace = 0;
    double hoursPlayed = 0;
    double rateHours = 0; // the rates per hour are over the first rateHours hours
    double expPerHour = 0, levelsPerHour = 0, boxesPerHour = 0, starsPerHour = 0;
    double itemsEarnedPerHour = 0, itemsNeededPerHour = 0;
    std::vector<ProgressPoint> progress;
    double seconds = 0;
    int64_t totalPlacements = 0;
};

RunSummary RunGames(const Catalogue& cat, const RunOptions& opt);
nlohmann::json ToJson(const RunSummary& s);

} // namespace kb::balance
