/*
 * Turns simulated games into a balance report. For each mode and strategy, WriteReport loads a
 * table directory, plays the games, prints a summary and writes four charts; a JSON file with the
 * results of the runs comes last. When a comparison directory is given, its games are played first
 * and shown as the state before. The loaded configuration is shared by the whole process, so
 * LoadTables has to run before the catalogue of a run is built. EdgeJumps supplies the band edge
 * figures for both the text and the JSON.
 */
#include "Report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>

#include "Charts.h"
#include "TableCompiler.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"

namespace kb::balance {

// The death rate on both sides of every band edge past 0, against the trend around it: a band whose
// shapes are harder than the last shows as a step well above the trend. The window on each side is
// one bin where deaths are plentiful and widens (up to 5 bins) until both hold 200 deaths.
std::vector<EdgeJump> EdgeJumps(const RunSummary& s) {
    std::vector<EdgeJump> out;
    const int bins = static_cast<int>(s.binPlacements.size());
    // Deaths per 100 placements over bins [from, to); `variance` gets the square of its standard error
    // (deaths counted as a Poisson number).
    auto window = [&](int from, int to, int64_t* deathsOut = nullptr, double* variance = nullptr) {
        int64_t placed = 0, deaths = 0;
        // Clipped to the bins that exist; a window without placements yields a rate and a variance
        // of 0 instead of dividing by zero.
        for (int b = std::max(0, from); b < std::min(to, bins); ++b) {
            placed += s.binPlacements[static_cast<size_t>(b)];
            deaths += s.binDeaths[static_cast<size_t>(b)];
        }
        if (deathsOut)
            *deathsOut = deaths;
        const double p = static_cast<double>(placed);
        // The rate is 100 * deaths / placed and the variance of a Poisson count is the count
        // itself, so it scales by 100 squared over placed squared. 200 deaths in 10000 placements
        // give a rate of 2, a variance of 0.02 and a standard error of about 0.14.
        if (variance)
            *variance = placed ? 1e4 * static_cast<double>(deaths) / (p * p) : 0.0;
        return placed ? 100.0 * static_cast<double>(deaths) / p : 0.0;
    };
    for (const BandSummary& band : s.bands) {
        // The band at 0 has nothing below it, and an edge inside a bin cannot be split into a
        // below and an above side.
        if (band.from == 0 || band.from % s.binWidth != 0)
            continue;
        const int e = band.from / s.binWidth;
        int w = 1;
        int64_t deaths = 0;
        for (; w <= 5; ++w) {
            // Counts the deaths of both sides together; the rate is not needed here.
            window(e - w, e + w, &deaths);
            if (deaths >= 200)
                break;
        }
        // The loop leaves w at 6 when it never reaches 200 deaths; deaths then holds the count for
        // the width of 5 that is used.
        w = std::min(w, 5);
        // Both windows and their outer neighbours need the bins to exist and to be well played.
        if (e - 2 * w < 0 || e + 2 * w > bins || s.binPlacements[static_cast<size_t>(e + 2 * w - 1)] < 300)
            continue;
        double varBelow = 0, varAbove = 0;
        EdgeJump j{band.from, window(e - w, e, nullptr, &varBelow), window(e, e + w, nullptr, &varAbove), 0,
                   false};
        // The average slope within each side, leaving out the step across the edge itself. With w
        // = 1 and rates 1.0, 1.2 below and 2.0, 2.2 above, it is (0.2 + 0.2) / 2 = 0.2 a bin.
        j.trend = (j.below - window(e - 2 * w, e - w) + window(e + w, e + 2 * w) - j.above) / (2.0 * w);
        // A jump: well beyond what the trend explains, a quarter of the rate or more, and beyond
        // chance (the step minus the trend's share is more than three standard errors).
        const double step = j.above - j.below;
        // The centres of the two windows lie w bins apart, so the trend accounts for w times its
        // slope. A falling trend counts as 0, otherwise it would enlarge the step. In the example
        // above, 0.8 - 0.2 leaves 0.6.
        const double beyondTrend = step - w * std::max(j.trend, 0.0);
        // The floor of 30 deaths matters when the widening ended at 5 bins with few deaths. The
        // example passes the two size tests, 0.8 against 0.4 each time, and is a jump if the
        // combined standard error is below 0.2.
        j.jump = deaths >= 30 && step > 0.25 * (j.below + j.above) / 2 &&
                 step > 2 * w * std::max(j.trend, 0.0) && beyondTrend > 3 * std::sqrt(varBelow + varAbove);
        // Edges without a jump are kept too, so the report can show their rates.
        out.push_back(j);
    }
    return out;
}

namespace {

// Deaths per 100 placements per score bin, up to the last bin with enough placements to mean much.
Series DeathCurve(const RunSummary& s, const std::string& name, const std::string& colour) {
    Series out{name, colour, {}};
    for (size_t b = 0; b < s.binPlacements.size(); ++b) {
        // Ends the curve rather than skipping the bin: a value's x comes from its index, so a gap
        // would shift all later values to the left.
        if (s.binPlacements[b] < 300)
            break;
        out.y.push_back(100.0 * s.binDeaths[b] / static_cast<double>(s.binPlacements[b]));
    }
    return out;
}

// The percentage of games whose final score reached the lower edge of each bin. The caller sets
// the number of bins so that two curves in one chart have the same length, and the divisor is at
// least 1 in case there are no scores.
Series Survival(const RunSummary& s, const std::string& name, const std::string& colour, int bins) {
    Series out{name, colour, {}};
    for (int b = 0; b < bins; ++b) {
        const int from = b * s.binWidth;
        const auto alive =
            std::count_if(s.scores.begin(), s.scores.end(), [from](int v) { return v >= from; });
        out.y.push_back(100.0 * static_cast<double>(alive) /
                        std::max<double>(1, static_cast<double>(s.scores.size())));
    }
    return out;
}

bool WriteFile(const std::filesystem::path& p, const std::string& text, std::string* error) {
    std::ofstream f(p, std::ios::binary);
    f << text;
    // A failed open leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!f) {
        if (error)
            *error = "cannot write " + p.string();
        return false;
    }
    return true;
}

nlohmann::json JumpsJson(const RunSummary& s) {
    nlohmann::json j = nlohmann::json::array();
    for (const EdgeJump& e : EdgeJumps(s))
        j.push_back({{"edge", e.edge},
                     {"deathsPer100Below", e.below},
                     {"deathsPer100Above", e.above},
                     {"trendPerBin", e.trend},
                     {"jump", e.jump}});
    return j;
}

} // namespace

// Replaces the tables of the whole process with those compiled from a directory. Exceptions from
// compiling or loading become a false return with their text in error, which may be null.
bool LoadTables(const std::filesystem::path& dir, std::string* error) {
    try {
        const std::string bytes = configc::EncodeFile(configc::CompileDirectory(dir));
        // Reached only after compiling has succeeded, so a directory that does not compile leaves
        // the earlier tables loaded.
        GameConfig::Reset();
        if (!GameConfig::LoadData(bytes)) {
            if (error)
                *error = "the tables of " + dir.string() + " do not load";
            return false;
        }
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
    Kestro::app().Forget<BlockFactory>(); // the catalogue is rebuilt from the new tables on its next use
    return true;
}

void PrintSummary(const RunSummary& s, std::ostream& o) {
    // These settings stay on the caller's stream after the return.
    o << std::fixed << std::setprecision(2);
    o << s.mode << " / " << s.strategy << ": " << s.games << " games, seed " << s.seed << ", "
      << s.totalPlacements << " placements in " << s.seconds << " s ("
      << static_cast<long long>(static_cast<double>(s.totalPlacements) / std::max(s.seconds, 1e-9))
      << " placements/s)\n";
    o << "  placements  median " << s.placements.median << "  p10 " << s.placements.p10 << "  p90 "
      << s.placements.p90 << "  max " << s.placements.max
      << (s.capped ? "  capped " + std::to_string(s.capped) : "") << "\n";
    o << "  score       median " << s.score.median << "  p10 " << s.score.p10 << "  p90 " << s.score.p90
      << "  max " << s.score.max << "  mean " << s.score.mean << "\n";
    o << "  per placement: clears " << s.clearsPerPlacement << ", combos " << s.combosPerPlacement
      << ", lines " << s.linesPerPlacement << "\n";
    o << "  band        reached  min/game  deaths  deaths/100 placements\n";
    for (const BandSummary& b : s.bands) {
        // The range is joined into one string first because setw pads only the next item written.
        // A negative upper end means the band is open, shown as "500-".
        std::ostringstream range;
        range << b.from << "-" << (b.to < 0 ? std::string("") : std::to_string(b.to));
        o << "  " << std::left << std::setw(11) << range.str() << std::right << std::setw(8) << b.reached
          << std::setw(10) << b.minutesPerGame << std::setw(8) << b.deaths << std::setw(12) << b.deathsPer100
          << "\n";
    }
    for (const EdgeJump& e : EdgeJumps(s))
        o << "  edge " << e.edge << ": deaths/100 " << e.below << " below, " << e.above << " above, trend "
          << e.trend << " a bin" << (e.jump ? "  <- jump" : "") << "\n";
    o << "  at " << s.pace << " placements/min: " << s.expPerHour << " exp/h, " << s.levelsPerHour
      << " levels/h, " << s.starsPerHour << " stars/h, " << s.boxesPerHour << " star boxes/h over the first "
      << s.rateHours << " h (" << s.hoursPlayed << " h played)\n";
    o << "  items: an item would save " << 100 * s.rotateWouldSave << " % (rotate) / "
      << 100 * s.magnetWouldSave << " % (magnet) of the ends; needed " << s.itemsNeededPerHour
      << "/h, earned " << s.itemsEarnedPerHour << "/h\n";
}

bool WriteReport(const ReportRequest& req, std::ostream& text, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(req.out, ec);
    if (ec) {
        if (error)
            *error = "cannot make " + req.out.string() + ": " + ec.message();
        return false;
    }
    nlohmann::json runs = nlohmann::json::array();
    // One full set of games on one set of tables. The order matters: the tables are loaded first,
    // then the catalogue is built from them, then the games are run.
    auto run = [&](const std::filesystem::path& tables, GameType mode, Strategy st, RunSummary& out) {
        if (!LoadTables(tables, error))
            return false;
        // A copy, so the strategy of this run does not change the request's options.
        RunOptions o = req.options;
        o.sim.strategy = st;
        const Catalogue cat(mode);
        if (cat.Shapes().empty()) {
            if (error)
                *error = "the tables of " + tables.string() + " have no shapes for the mode";
            return false;
        }
        out = RunGames(cat, o);
        return true;
    };
    for (GameType mode : req.modes) {
        for (Strategy st : req.strategies) {
            RunSummary before, after;
            // The comparison tables are played first, and each run loads its own tables again,
            // because the other run has replaced them.
            const bool compare = !req.compare.empty();
            if (compare && !run(req.compare, mode, st, before))
                return false;
            if (!run(req.config, mode, st, after))
                return false;
            // Mode and strategy go into the file names, so the charts of one combination do not
            // overwrite those of another.
            const std::string stem = after.mode + "-" + after.strategy;
            nlohmann::json j = ToJson(after);
            j["bandEdges"] = JumpsJson(after);
            if (compare) {
                nlohmann::json b = ToJson(before);
                b["bandEdges"] = JumpsJson(before);
                j["before"] = b;
                text << "before (" << req.compare.string() << "):\n";
                PrintSummary(before, text);
                text << "after (" << req.config.string() << "):\n";
            }
            PrintSummary(after, text);
            runs.push_back(j);

            std::vector<double> edges;
            for (const BandSummary& b : after.bands)
                edges.push_back(b.from);
            const std::string title =
                after.mode + " mode, " + after.strategy + " bot, " + std::to_string(after.games) + " games";
            Chart len = Histogram("Game length: " + title, "placements", after.lengths, 40);
            Chart score = Histogram("Final score: " + title, "score", after.scores, 40);
            score.markers = edges;
            Chart deaths;
            deaths.title = "Deaths per 100 placements by score: " + title;
            deaths.xLabel = "score (dashed: band edges)";
            deaths.yLabel = "deaths per 100 placements";
            // Value i is drawn at i * binWidth, the lower edge of its score bin.
            deaths.xStep = after.binWidth;
            deaths.markers = edges;
            // Copied before any series is added, so it takes over the axis and the band markers
            // but none of the death curves.
            Chart survival = deaths;
            survival.title = "Games still going at a score: " + title;
            survival.yLabel = "% of games";
            // Reaches to one and a half times the 90th percentile, so a few very long games do not
            // squeeze the curve. A p90 of 4000 with bins of 500 gives 6000 / 500 + 1 = 13 bins,
            // limited to the bins that exist and at least 1.
            const int survBins = std::max(1, std::min(static_cast<int>(after.binPlacements.size()),
                                                      after.score.p90 * 3 / 2 / after.binWidth + 1));
            if (compare) {
                deaths.series.push_back(DeathCurve(before, "before", "#c0504d"));
                survival.series.push_back(Survival(before, "before", "#c0504d", survBins));
            }
            // A curve without a counterpart gets an empty name, as there is nothing to tell it
            // apart from.
            deaths.series.push_back(DeathCurve(after, compare ? "after" : "", "#4a7bd0"));
            survival.series.push_back(Survival(after, compare ? "after" : "", "#4a7bd0", survBins));
            for (const auto& [name, chart] : {std::pair{"length", &len}, std::pair{"score", &score},
                                              std::pair{"deaths", &deaths}, std::pair{"survival", &survival}})
                if (!WriteFile(req.out / (stem + "-" + name + ".svg"), Svg(*chart), error))
                    return false;
        }
    }
    // Written after all the charts, so a run that fails earlier does not write a new summary.
    nlohmann::json summary{{"pace", req.options.placementsPerMinute},
                           {"games", req.options.games},
                           {"seed", req.options.seed},
                           {"runs", runs}};
    if (!WriteFile(req.out / "summary.json", summary.dump(2) + "\n", error))
        return false;
    text << "written: " << (req.out / "summary.json").string() << " and the charts beside it\n";
    return true;
}

} // namespace kb::balance
