// puzzlegen: makes the puzzle level set and its offer rows, or checks the shipped one.
//   puzzlegen --tables assets/config --seed 7 --per-group 12      writes puzzles.json, puzzleInfos.json
//   puzzlegen --tables assets/config --check [--jobs N]           re-measures every configured level
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <CLI/CLI.hpp>

#include "LevelSet.h"
#include "TableCompiler.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"

// Loads the tables, then runs one of four modes and exits: sampling layouts, printing one level's
// drags, checking the configured levels, or generating a new set. The modes are tested in that
// order, so --sample wins over --script-for, and both win over --check; generating is what remains
// when none is given. All of them run on the tables loaded at the start, and only generating
// writes files, into the same folder the tables came from.
int main(int argc, char** argv) {
    CLI::App app{"Generates and checks the puzzle levels"};
    std::string tables;
    uint64_t seed = 7;
    int perGroup = 12, maxAttempts = 200000;
    bool check = false;
    int sample = 0, scriptFor = 0;
    unsigned jobs = 0;
    app.add_option("--tables", tables, "folder of the table sources (assets/config)")->required();
    app.add_option("--seed", seed, "random seed of the generator");
    app.add_option("--per-group", perGroup, "levels for each type and difficulty");
    app.add_option("--max-attempts", maxAttempts, "give up after this many layouts");
    app.add_flag("--check", check, "measure the configured levels instead of writing new ones");
    app.add_option("--jobs", jobs, "threads that check levels (0: one a core)");
    app.add_option("--sample", sample, "print the measures of this many layouts and stop");
    app.add_option("--script-for", scriptFor,
                   "print the drags that play this level's answer on the level screen");
    CLI11_PARSE(app, argc, argv);

    try {
        // The table sources are compiled and encoded in memory, so the run uses the folder as it
        // is now. A false result and a thrown exception both end with status 1 before any mode
        // starts.
        if (!kb::GameConfig::LoadData(kb::configc::EncodeFile(kb::configc::CompileDirectory(tables)))) {
            std::cerr << "puzzlegen: the tables in " << tables << " do not load\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "puzzlegen: " << e.what() << "\n";
        return 1;
    }
    Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Hell);

    if (sample > 0) {
        kb::puzzlegen::Generator gen(kb::puzzlegen::FullCatalogue(), kb::puzzlegen::CatalogueIds(), seed);
        // The number counts tries, not printed lines: a try without a result prints nothing. The
        // type alternates, so a sample of 5 tries types 1, 2, 1, 2, 1.
        for (int i = 0; i < sample; ++i)
            if (auto c = gen.Try(1 + i % 2))
                std::printf("type %d grade %d share %.6f (%llu of %llu) bans %d targets %d shapes %zu\n",
                            c->level.type, c->level.difficulty, c->measure.Share(),
                            static_cast<unsigned long long>(c->measure.solving),
                            static_cast<unsigned long long>(c->measure.sequences), c->measure.banCells,
                            c->measure.targets, c->level.shapes.size());
        return 0;
    }
    if (scriptFor > 0) {
        for (const auto& l : kb::puzzlegen::ConfiguredLevels())
            if (l.id == scriptFor) {
                for (const auto& line : kb::puzzlegen::AnswerDrags(l))
                    std::printf("%s\n", line.c_str());
                return 0;
            }
        std::cerr << "puzzlegen: no level " << scriptFor << "\n";
        return 1;
    }
    if (check) {
        const auto levels = kb::puzzlegen::ConfiguredLevels();
        // Results are matched to levels by index, so checks must keep the order and length of
        // levels whatever the number of threads.
        const auto checks = kb::puzzlegen::CheckLevels(levels, jobs);
        int bad = 0;
        for (size_t i = 0; i < levels.size(); ++i) {
            const auto& l = levels[i];
            const auto& m = checks[i].measure;
            const bool ok = checks[i].ok(l);
            bad += !ok;
            std::printf("%d type %d difficulty %d grade %d share %.5f (%llu of %llu) lines %d bans %d %s\n",
                        l.id, l.type, l.difficulty, checks[i].grade, m.Share(),
                        static_cast<unsigned long long>(m.solving),
                        static_cast<unsigned long long>(m.sequences), m.lines, m.banCells, ok ? "ok" : "BAD");
        }
        // One failed level is enough for status 1, but only after every level has been printed.
        return bad ? 1 : 0;
    }

    const auto t0 = std::chrono::steady_clock::now();
    auto report = kb::puzzlegen::GenerateSet(seed, perGroup, maxAttempts);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Two types with five difficulties make ten groups, so the default of 12 per group needs 120
    // levels. A short set returns here, before the files are opened, and leaves the old ones
    // untouched.
    if (static_cast<int>(report.accepted.size()) < perGroup * 10) {
        std::cerr << "puzzlegen: only " << report.accepted.size() << " levels after " << report.attempts
                  << " layouts\n";
        return 1;
    }
    // Puts each row on its own line, so a changed level shows as one changed line. The comma goes
    // after every row but the last: of three rows, the first two get one. Opening truncates, so
    // the former content is replaced whole.
    auto write = [&](const char* name, const nlohmann::ordered_json& rows) {
        std::ofstream f(tables + "/" + name, std::ios::trunc);
        f << "// Made by tools/puzzlegen (seed " << seed << "); see docs/content.md.\n";
        f << "[\n";
        for (size_t i = 0; i < rows.size(); ++i)
            f << "  " << rows[i].dump() << (i + 1 < rows.size() ? ",\n" : "\n");
        f << "]\n";
    };
    write("puzzles.json", kb::puzzlegen::PuzzleRows(report.accepted));
    write("puzzleInfos.json", kb::puzzlegen::OfferRows());
    std::printf("puzzlegen: %zu levels from %d layouts in %.1f s\n", report.accepted.size(), report.attempts,
                secs);
    return 0;
}
