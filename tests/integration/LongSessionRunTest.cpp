// The real program, headless, with the shipped ad settings (banner shown), going home -> game -> home
// round after round: what the toolkit holds on each screen (objects, decoded pictures and their bytes,
// textures, cached glyph runs, open fonts, packages, engine components and routines) comes back to the
// same figures every round, so a long session does not grow. Counts, not resident memory: they are the
// same on every machine and build, and a count that moves names what leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "AppRun.h"
#include "Players.h"
#include "Shot.h"

namespace {

using kbtest::TempDir;

// One "script: memory:" line as name -> value ("objects" -> 163, "pictures KB" -> 3532 ...).
using Counts = std::map<std::string, long>;

std::vector<Counts> MemoryLines(const std::string& log) {
    static const std::regex line(R"(script: memory: ([^\n]*))");
    static const std::regex item(R"(([a-z ]+) ([0-9]+)(?: \(([0-9]+) KB\)| KB)?)");
    std::vector<Counts> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string text = (*it)[1];
        Counts c;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t end = std::min(text.find(", ", at), text.size());
            std::smatch m;
            const std::string piece = text.substr(at, end - at);
            if (std::regex_match(piece, m, item)) {
                c[m[1]] = std::stol(m[2]);
                if (m[3].matched)
                    c[std::string(m[1]) + " KB"] = std::stol(m[3]);
            }
            at = end + 2;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::string> WindowLines(const std::string& log) {
    static const std::regex line(R"(script: windows: ([^\n]*))");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// What a screen's own objects and pictures are, and the fonts opened for its sizes: these return
// exactly. Caches (glyph runs and their textures, measures) fill during the first game and are trimmed
// of what has not been drawn for a while: they never hold more than in the first round.
const char* const kExact[] = {"objects",          "pictures", "pictures KB", "packages",
                              "retired packages", "tweens",   "components",  "routines"};
const char* const kWarm[] = {"textures", "glyph runs", "glyph runs KB", "measures", "fonts"};

TEST(LongSessionRun, HomeAndGameRoundsHoldTheSameObjectsPicturesAndCachesEveryRound) {
    TempDir data;
    kbtest::WriteReturningPlayer(data, 2);                      // the star box not full: nothing glows
    std::ofstream(data.path() / "localAdNetwork.json") << "{}"; // the shipped settings
    constexpr int kRounds = 6;
    std::string script = "wait 5\nwindows\nmemory\n";
    for (int i = 0; i < kRounds; ++i)
        script += "tap 540 1170\nwait 3\nwindows\nmemory\ntap 108 116\nwait 2.5\nwindows\nmemory\n";
    const auto shot = data.path().parent_path() / (data.path().filename().string() + "-home.png");
    script += "shot " + shot.string() + "\nquit\n";
    auto run = kbtest::RunScript(data, script);
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const std::vector<std::string> windows = WindowLines(run.log);
    const std::vector<Counts> memory = MemoryLines(run.log);
    ASSERT_EQ(windows.size(), 1u + 2u * kRounds) << run.log;
    ASSERT_EQ(memory.size(), windows.size()) << run.log;
    for (size_t i = 0; i < windows.size(); ++i)
        ASSERT_EQ(windows[i], i % 2 == 0 ? "HOME" : "GAME") << "step " << i;
    for (const char* name : kExact)
        ASSERT_TRUE(memory[0].count(name)) << name << " is not reported";

    // Line 0: home at start; odd lines: the game of round (i + 1) / 2; even lines: home after it.
    const Counts& home0 = memory[0];
    const Counts& game1 = memory[1];
    const Counts& home1 = memory[2];
    EXPECT_GT(home0.at("objects"), 50);
    EXPECT_GT(game1.at("objects"), home0.at("objects"));
    EXPECT_GT(home0.at("pictures KB"), 1000) << "home's background is decoded";
    for (const char* name : {"objects", "pictures", "pictures KB", "components", "routines"})
        EXPECT_EQ(home1.at(name), home0.at(name))
            << name << ": home after a game holds more than home before it (the game's pictures or objects)";
    for (size_t i = 3; i < memory.size(); ++i) {
        const Counts& first = i % 2 == 1 ? game1 : home1;
        for (const char* name : kExact)
            EXPECT_EQ(memory[i].at(name), first.at(name))
                << name << " at step " << i << " (" << windows[i] << ")";
        for (const char* name : kWarm)
            EXPECT_LE(memory[i].at(name), std::max(game1.at(name), home1.at(name)))
                << name << " at step " << i << " (" << windows[i] << ")";
    }

    // Home as the player sees it after the rounds: the Play button and the banner.
    kbtest::Shot s(shot.string());
    std::filesystem::remove(shot);
    ASSERT_TRUE(s.ok());
    EXPECT_GT(
        s.ShareWhere([](kbtest::Rgb p) { return p.g > 150 && p.r < 120 && p.b < 120; }, 300, 1100, 780, 1240),
        0.3)
        << "the green Play button";
    EXPECT_GT(s.ShareWhere([](kbtest::Rgb p) { return p.r > 200 && p.g > 150 && p.b < 120; }, 860, 1820, 1060,
                           1900),
              0.2)
        << "the banner's Test ad button";
}

} // namespace
