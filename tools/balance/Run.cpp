/*
 * Plays a batch of games on several threads, adds their results up, and then runs the same results
 * through one player's progression to get rates per hour. `RunGames` first fills a `RunSummary`
 * with totals per score band and per score bin, and works out averages and shares once those
 * totals are complete. It then walks the games again in index order, splitting each at hour marks,
 * because the progression depends on the order in which points arrive. `ToJson` turns the finished
 * summary into the report's data and computes nothing of its own.
 */
#include "Run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numeric>
#include <optional>
#include <thread>

namespace kb::balance {

// Sorts its own copy, so the caller's order is kept; an empty list gives zeros. The quantiles are
// real values from the list, picked at the nearest rank: with 11 values p10 is index 1, the median
// index 5 and p90 index 9. With 4 values the median is index 2, the upper of the two middle ones.
Quantiles QuantilesOf(std::vector<int> v) {
    Quantiles q;
    if (v.empty())
        return q;
    std::sort(v.begin(), v.end());
    auto at = [&v](double f) {
        const size_t i = static_cast<size_t>(std::floor(f * static_cast<double>(v.size() - 1) + 0.5));
        return v[std::min(i, v.size() - 1)];
    };
    // The 0.0 start makes the sum a double; with an int start, large scores over many games could
    // overflow.
    q.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    q.p10 = at(0.1);
    q.median = at(0.5);
    q.p90 = at(0.9);
    q.max = v.back();
    return q;
}

namespace {

// The result vector has its full size before any thread starts, and each index is written by the
// one thread that claimed it, so no lock is needed.
std::vector<GameResult> PlayAll(const Catalogue& cat, const RunOptions& opt) {
    std::vector<GameResult> results(static_cast<size_t>(std::max(0, opt.games)));
    std::atomic<int> next{0};
    auto worker = [&] {
        // The atomic increment hands each game number to one worker. Threads that finish early
        // take more games, which evens out long and short ones.
        for (int i = next++; i < opt.games; i = next++) {
            // The seed comes from the game's index, not from the thread, so the results do not
            // depend on the thread count.
            Game g(cat, opt.sim, GameSeed(opt.seed, static_cast<uint64_t>(i)));
            results[static_cast<size_t>(i)] = g.Play();
        }
    };
    int threads = opt.threads > 0 ? opt.threads : static_cast<int>(std::thread::hardware_concurrency());
    // `hardware_concurrency` may return 0, so at least one thread is kept; more threads than games
    // would have nothing to do.
    threads = std::clamp(threads, 1, std::max(1, opt.games));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well.
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    // The workers hold references to this function's locals, so they must end before it returns.
    for (auto& t : pool)
        t.join();
    return results;
}

} // namespace

RunSummary RunGames(const Catalogue& cat, const RunOptions& opt) {
    const auto start = std::chrono::steady_clock::now();
    const auto results = PlayAll(cat, opt);
    RunSummary s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The label comes from the catalogue the games really used; `opt.mode` is not read here.
    s.mode = cat.Mode() == GameType::Hell ? "hell" : "normal";
    s.strategy = StrategyName(opt.sim.strategy);
    s.games = opt.games;
    s.seed = opt.seed;
    s.pace = opt.placementsPerMinute;
    s.binWidth = opt.sim.binWidth;

    const auto& edges = cat.BandEdges();
    s.bands.resize(edges.size());
    // Each band runs up to the next edge, which already belongs to the band after it. Edges 0,
    // 500, 2000 give 0 to 500, 500 to 2000 and 2000 to -1 (open).
    for (size_t b = 0; b < edges.size(); ++b) {
        s.bands[b].from = edges[b];
        s.bands[b].to = b + 1 < edges.size() ? edges[b + 1] : -1;
    }
    s.binPlacements.assign(static_cast<size_t>(opt.sim.bins), 0);
    s.binDeaths.assign(static_cast<size_t>(opt.sim.bins), 0);
    int64_t clears = 0, combos = 0, lines = 0;
    int rotateSaves = 0, magnetSaves = 0, ends = 0;
    for (const GameResult& r : results) {
        s.lengths.push_back(r.placements);
        s.scores.push_back(r.score);
        s.totalPlacements += r.placements;
        clears += r.clears;
        combos += r.combos;
        lines += r.lines;
        s.capped += r.capped;
        // The game sized its band counts from the same catalogue's edges, so the indexes match.
        for (size_t b = 0; b < s.bands.size(); ++b) {
            s.bands[b].placements += r.bandPlacements[b];
            s.bands[b].reached += r.bandPlacements[b] > 0;
        }
        for (size_t b = 0; b < s.binPlacements.size(); ++b)
            s.binPlacements[b] += r.binPlacements[b];
        // A capped game counts in the lengths, scores and placements but not as a death, so death
        // rates and item shares rest on games that really got stuck.
        if (!r.capped) {
            ++ends;
            ++s.bands[static_cast<size_t>(r.deathBand)].deaths;
            ++s.binDeaths[static_cast<size_t>(r.deathBin)];
            rotateSaves += r.rotateWouldSave;
            magnetSaves += r.magnetWouldSave;
        }
    }
    s.placements = QuantilesOf(s.lengths);
    s.score = QuantilesOf(s.scores);
    // At least 1, so a run without placements gives rates of 0 instead of a division by zero.
    const double placements = std::max<double>(1, static_cast<double>(s.totalPlacements));
    s.clearsPerPlacement = static_cast<double>(clears) / placements;
    s.combosPerPlacement = static_cast<double>(combos) / placements;
    s.linesPerPlacement = static_cast<double>(lines) / placements;
    for (BandSummary& b : s.bands) {
        // The mean is over all games, including those that did not reach the band: 40000
        // placements at 10 a minute over 2000 games are 2 minutes. The pace must be above zero.
        b.minutesPerGame = static_cast<double>(b.placements) / opt.placementsPerMinute / std::max(1, s.games);
        b.deathsPer100 = b.placements ? 100.0 * b.deaths / static_cast<double>(b.placements) : 0;
    }
    s.rotateWouldSave = ends ? static_cast<double>(rotateSaves) / ends : 0;
    s.magnetWouldSave = ends ? static_cast<double>(magnetSaves) / ends : 0;

    // One player plays the games one after another from a new profile. A game's points come in
    // evenly over its placements, so a long game spreads over the hours it lasts. The rates per hour
    // are those of the first `kRateHours` hours (the level and box tables are finite, so rates over a
    // very long run say little), or of the whole run when it is shorter.
    constexpr double kRateHours = 10;
    const ProgressTables tables = ProgressTables::FromConfig();
    Progress p(tables);
    const double perHour = opt.placementsPerMinute * 60;
    double placed = 0; // placements so far, over all games
    double nextMark = 1;
    struct Snapshot {
        double hours = 0;
        int64_t exp = 0, stars = 0, items = 0;
        int levels = 0, boxes = 0;
    };
    // Stays empty until the run passes the `kRateHours` mark.
    std::optional<Snapshot> rates;
    auto snapshot = [&](double hours) {
        return Snapshot{hours,         p.Exp(),        p.StarsEarned(), p.RotateItems() + p.Magnets(),
                        p.Level() - 1, p.BoxesOpened()};
    };
    for (const GameResult& r : results) {
        double left = r.placements;
        int64_t pointsLeft = r.score;
        // One game can cross several marks, so it is cut at each. With 600 placements an hour, 500
        // already placed and a game of 400 placements and 1000 points, the first 100 placements
        // bring 250 points and complete the hour; the other 300 bring the remaining 750 after the
        // loop.
        while (left > 0 && placed + left >= nextMark * perHour) {
            const double part = nextMark * perHour - placed;
            const auto points =
                static_cast<int64_t>(std::llround(static_cast<double>(pointsLeft) * part / left));
            p.AddPoints(static_cast<int>(points));
            // Each share is taken from what is left, so rounding cannot lose or add points over
            // the whole game.
            pointsLeft -= points;
            left -= part;
            placed += part;
            s.progress.push_back({nextMark, p.Level(), p.BoxesOpened(), p.RotateItems() + p.Magnets()});
            // The marks are small whole numbers, which a double holds exactly, so comparing with
            // == works.
            if (nextMark == kRateHours)
                rates = snapshot(kRateHours);
            // Marks come hourly up to 10 and then double (20, 40, 80), which keeps the list short
            // for very long runs.
            nextMark = nextMark < kRateHours ? nextMark + 1 : nextMark * 2;
        }
        p.AddPoints(static_cast<int>(pointsLeft));
        placed += left;
    }
    s.hoursPlayed = placed / perHour;
    if (!rates)
        rates = snapshot(s.hoursPlayed);
    // With no placements at all the hours are 0 and the rates keep their zero defaults.
    if (rates->hours > 0) {
        const double h = rates->hours;
        s.rateHours = h;
        s.expPerHour = static_cast<double>(rates->exp) / h;
        s.levelsPerHour = rates->levels / h;
        s.boxesPerHour = rates->boxes / h;
        s.starsPerHour = static_cast<double>(rates->stars) / h;
        s.itemsEarnedPerHour = static_cast<double>(rates->items) / h;
    }
    // This rate is over the whole run, while the items earned are over the first `rateHours`
    // hours. With 2000 ends, a larger share of 0.6 and 400 hours, 3 items an hour are needed.
    if (s.hoursPlayed > 0) // every end an item could have turned into one more move asks for one item
        s.itemsNeededPerHour = ends * std::max(s.rotateWouldSave, s.magnetWouldSave) / s.hoursPlayed;
    return s;
}

// The per-game lists, `rateHours` and the measured seconds are left out, so how fast the machine
// ran does not show in the output.
nlohmann::json ToJson(const RunSummary& s) {
    using nlohmann::json;
    auto q = [](const Quantiles& v) {
        return json{{"mean", v.mean}, {"p10", v.p10}, {"median", v.median}, {"p90", v.p90}, {"max", v.max}};
    };
    // An explicit array, so that a list without entries is written as [] and not as null.
    json bands = json::array();
    // The open last band gets null as its upper end instead of the internal -1.
    for (const BandSummary& b : s.bands)
        bands.push_back({{"from", b.from},
                         {"to", b.to < 0 ? json(nullptr) : json(b.to)},
                         {"placements", b.placements},
                         {"minutesPerGame", b.minutesPerGame},
                         {"gamesReached", b.reached},
                         {"deaths", b.deaths},
                         {"deathsPer100Placements", b.deathsPer100}});
    json progress = json::array();
    for (const ProgressPoint& p : s.progress)
        progress.push_back(
            {{"hours", p.hours}, {"level", p.level}, {"starBoxes", p.boxes}, {"items", p.items}});
    return json{
        {"mode", s.mode},
        {"strategy", s.strategy},
        {"games", s.games},
        {"seed", s.seed},
        {"placements", q(s.placements)},
        {"score", q(s.score)},
        {"cappedGames", s.capped},
        {"bands", bands},
        {"scoreBins", {{"width", s.binWidth}, {"placements", s.binPlacements}, {"deaths", s.binDeaths}}},
        {"perPlacement",
         {{"clears", s.clearsPerPlacement},
          {"combos", s.combosPerPlacement},
          {"lines", s.linesPerPlacement}}},
        {"items",
         {{"rotateWouldSaveShare", s.rotateWouldSave},
          {"magnetWouldSaveShare", s.magnetWouldSave},
          {"neededPerHour", s.itemsNeededPerHour},
          {"earnedPerHour", s.itemsEarnedPerHour}}},
        {"perHour",
         {{"placementsPerMinute", s.pace},
          {"hoursPlayed", s.hoursPlayed},
          {"experience", s.expPerHour},
          {"levels", s.levelsPerHour},
          {"stars", s.starsPerHour},
          {"starBoxes", s.boxesPerHour}}},
        {"progress", progress},
        {"totalPlacements", s.totalPlacements}};
}

} // namespace kb::balance
