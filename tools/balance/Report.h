#pragma once
// The whole balance report: load the tables, run every mode and strategy asked for (and the same games
// on a second table folder for a before/after), write summary.json and the SVG charts into a folder
// and a one-screen text summary to a stream.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Run.h"

namespace kb::balance {

struct ReportRequest {
    RunOptions options;
    std::vector<GameType> modes{GameType::Normal};
    std::vector<Strategy> strategies{Strategy::Greedy};
    std::filesystem::path config;  // table sources (assets/config)
    std::filesystem::path compare; // optional: the tables before a change
    std::filesystem::path out;
};

struct EdgeJump {
    int edge = 0;
    double below = 0, above = 0; // deaths per 100 placements in the windows just below and above
    double trend = 0;            // the usual change from one bin to the next around the edge
    bool jump = false;           // the change at the edge stands out of the trend and of chance
};
// The death rate on both sides of every band edge past 0 that falls on a bin boundary.
std::vector<EdgeJump> EdgeJumps(const RunSummary& s);

// Loads a table source folder as the game's configuration and rebuilds the shape catalogue.
bool LoadTables(const std::filesystem::path& dir, std::string* error);

bool WriteReport(const ReportRequest& req, std::ostream& text, std::string* error);

// The text summary of one run.
void PrintSummary(const RunSummary& s, std::ostream& o);

} // namespace kb::balance
