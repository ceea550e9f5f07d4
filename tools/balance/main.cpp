// balance: plays many endless games with a bot on the real rules and tables and reports how they go.
//   balance --mode normal --strategy greedy --games 2000 [--seed 1] [--out DIR] [--compare OLD_CONFIG]
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "Report.h"
#include "util/LogUtil.h"

// Returns 1 when the report cannot be written and 0 when it can. A parse error or --help leaves
// earlier, with the code CLI11 chooses.
int main(int argc, char** argv) {
    using namespace kb::balance;
    CLI::App app{"Plays endless games with a bot and reports lengths, scores, band deaths and progression"};
    std::string mode = "normal", strategy = "greedy", out, config = KB_DEFAULT_CONFIG_DIR, compare;
    RunOptions opt;
    app.add_option("--mode", mode, "normal, hell or both")->check(CLI::IsMember({"normal", "hell", "both"}));
    app.add_option("--strategy", strategy, "random, greedy, lookahead or all")
        ->check(CLI::IsMember({"random", "greedy", "lookahead", "all"}));
    app.add_option("--games", opt.games, "games per mode and strategy")->check(CLI::Range(1, 10000000));
    app.add_option("--seed", opt.seed, "run seed: the same seed plays the same games");
    app.add_option("--threads", opt.threads, "worker threads (0: every core)")->check(CLI::Range(0, 1024));
    app.add_option("--pace", opt.placementsPerMinute, "placements per minute of a player")
        ->check(CLI::Range(0.1, 1000.0));
    app.add_option("--cap", opt.sim.placementCap, "placements after which a game is stopped")
        ->check(CLI::Range(1, 100000000));
    app.add_option("--bin", opt.sim.binWidth, "score bin width of the death-rate curve")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--config", config, "folder of the table sources (assets/config)");
    app.add_option("--compare", compare, "a second table folder, shown as 'before' beside --config");
    app.add_option("--out", out, "folder for summary.json and the charts (default: a new folder here)");
    // This macro returns from main on bad input, so everything below can rely on the ranges and
    // names checked above.
    CLI11_PARSE(app, argc, argv);
    Kestro::LogUtil::SetQuiet(true);

    // The default folder is named in UTC, so it does not depend on the machine's time zone. Two
    // runs started in the same second get the same name.
    if (out.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::ostringstream name;
        name << "balance-" << std::put_time(&tm, "%Y%m%d-%H%M%S");
        out = name.str();
    }
    ReportRequest req;
    req.options = opt;
    req.config = config;
    req.compare = compare;
    req.out = out;
    // The plain else is enough for a single mode: the option check leaves just "normal" and "hell"
    // once "both" is handled.
    if (mode == "both")
        req.modes = {kb::GameType::Normal, kb::GameType::Hell};
    else
        req.modes = {mode == "hell" ? kb::GameType::Hell : kb::GameType::Normal};
    // ParseStrategy's result is dereferenced without a test, which relies on the option check
    // above. A strategy name added to that check must also be one ParseStrategy knows.
    if (strategy == "all")
        req.strategies = {Strategy::Random, Strategy::Greedy, Strategy::LookAhead};
    else
        req.strategies = {*ParseStrategy(strategy)};
    std::string error;
    // The report text goes to standard output and the error to standard error, so redirected
    // output stays free of messages.
    if (!WriteReport(req, std::cout, &error)) {
        std::cerr << "balance: " << error << "\n";
        return 1;
    }
    return 0;
}
