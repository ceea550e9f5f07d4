// The balance bot: its board and draws follow the game's rules, a seed repeats a run, and the summary
// adds up.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "Report.h"
#include "TempDir.h"
#include "util/LogUtil.h"

namespace {

using namespace kb::balance;

class BalanceTest : public ::testing::Test {
protected:
    // The catalogues and the report read the loaded tables, so a failed load stops the test here
    // with the loader's own message. The edge and progress tests below build their input by hand
    // and do not use this fixture.
    void SetUp() override {
        Kestro::LogUtil::SetQuiet(true);
        std::string error;
        ASSERT_TRUE(LoadTables(std::filesystem::path(KB_SOURCE_DIR) / "assets/config", &error)) << error;
    }
};

// Turns a drawing into a board: the first string is row 0, and '#' at position x sets bit x, so
// "#..#" becomes 1 + 8 = 9. Short or absent rows leave their cells empty. A drawing must not have
// more rows than the board.
Board Picture(const std::vector<std::string>& rows) {
    Board b;
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                b.rows[y] |= static_cast<uint16_t>(1u << x);
    return b;
}

// Finds a shape by its table id, which is not its index in Shapes(). The reference is usable while
// the catalogue lives. An unknown id throws, which fails the running test.
const ShapeMask& ShapeById(const Catalogue& cat, int id) {
    for (const ShapeMask& s : cat.Shapes())
        if (s.info->id == id)
            return s;
    throw std::runtime_error("no shape " + std::to_string(id));
}

// Drops a one-cell shape at (x, y) and compares the cleared count, the line count and the whole
// board that remains.
TEST_F(BalanceTest, LandingCountsEveryClearedLineWholeAndClearsRowsAndColumnsTogether) {
    const Catalogue cat(kb::GameType::Normal);
    const ShapeMask& single = ShapeById(cat, 101);
    struct Case {
        const char* what;
        std::vector<std::string> board;
        int x, y, cleared, lines;
        std::vector<std::string> after;
    };
    // In the crossing case the cell at (9, 0) completes row 0 and column 9 at once. Each line
    // counts its full ten cells, so cleared is 20 although just 19 cells were on the board. This
    // also shows that both lines are found before either is removed; otherwise the second would
    // have a gap.
    const std::vector<Case> cases = {
        {"nothing full", {"#########."}, 0, 1, 0, 0, {"#########.", "#"}},
        {"a row", {"#########."}, 9, 0, 10, 1, {}},
        {"a row and a column through the same cell",
         {"#########.", ".........#", ".........#", ".........#", ".........#", ".........#", ".........#",
          ".........#", ".........#", ".........#"},
         9,
         0,
         20,
         2,
         {}},
        {"a column, the rest stays",
         {"....#....#", ".........#", ".........#", ".........#", ".........#", ".........#", ".........#",
          ".........#", ".........#", "."},
         9,
         9,
         10,
         1,
         {"....#"}},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes it visible if Land leaves a result unset when nothing is cleared.
        int cleared = -1, lines = -1;
        const Board after = Land(Picture(c.board), single, c.x, c.y, cleared, lines);
        EXPECT_EQ(cleared, c.cleared) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(after, Picture(c.after)) << c.what;
    }
}

TEST_F(BalanceTest, HolesAndMagnetOnSmallBoards) {
    struct Case {
        std::vector<std::string> board;
        int holes;
    };
    const std::vector<Case> cases = {
        {{".#", "#"}, 1},      // the corner: two walls and two cells
        {{"#.#", ".#."}, 1},   // (1,0) is shut in; (0,1) still has a free cell below
        {{"#..#", "####"}, 0}, // two free cells side by side are no hole
        {{}, 0},
    };
    // The failure message prints the number of rows, which is enough to tell most of these small
    // boards apart.
    for (const Case& c : cases)
        EXPECT_EQ(IsolatedHoles(Picture(c.board)), c.holes) << c.board.size();
    // A column with cells at y 5 and 7 ends with cells at 8 and 9; a row the fall completes is cleared.
    Board col = Picture({"", "", "", "", "", "#", "", "#"});
    // Cells fall straight down and close up, so the gap at y 6 disappears as well.
    EXPECT_EQ(Magnet(col), Picture({"", "", "", "", "", "", "", "", "#", "#"}));
    // The five cells at x 0 to 4 fall from row 0 to row 9, where x 5 to 9 are already filled. That
    // completes the row, and the board ends empty.
    Board row = Picture({"#####", "", "", "", "", "", "", "", "", ".....#####"});
    EXPECT_EQ(Magnet(row), Board{});
}

// The bot's moves are exactly the legal placements of the game's verdicts, state after state, and
// a game ends where the verdict says the board is stuck.
TEST_F(BalanceTest, MovesAreTheVerdictsLegalPlacementsAndGamesEndStuck) {
    struct Case {
        kb::GameType mode;
        Strategy strategy;
        int cap; // placements played before the check stops (the look-ahead plays long games)
    };
    // The high cap lets the greedy games run until they are stuck, while the look-ahead games may
    // stop at 120 placements without an end.
    for (const Case& c : {Case{kb::GameType::Normal, Strategy::Greedy, 100000},
                          Case{kb::GameType::Hell, Strategy::Greedy, 100000},
                          Case{kb::GameType::Hell, Strategy::LookAhead, 120}}) {
        const Catalogue cat(c.mode);
        SimOptions opt;
        opt.strategy = c.strategy;
        for (uint64_t seed = 1; seed <= 3; ++seed) {
            Game g(cat, opt, seed);
            int steps = 0;
            bool ended = false;
            while (steps < c.cap) {
                // Builds the game's view of the waiting shapes from the bot's state. A negative
                // place holds no shape and stays null.
                std::array<const kb::BlockShapeInfo*, kb::kPlaceCount> waiting{};
                for (size_t i = 0; i < 4; ++i)
                    if (g.State().places[i] >= 0)
                        waiting[i] = cat.Shapes()[static_cast<size_t>(g.State().places[i])].info;
                // Compares the full lists, order included, so an extra, missing or reordered
                // placement fails at the first state where it appears.
                ASSERT_EQ(g.Placements(),
                          kb::LegalPlacements(g.State().board.Cells(), waiting, false, cat.Lookup()));
                // No move means the bot sees the game as over; the check after the loop compares
                // that with the verdict.
                const auto m = g.Choose();
                if (!m) {
                    ended = true;
                    break;
                }
                const auto legal = g.Placements();
                if (!m->park) { // the move is one of the legal placements
                    EXPECT_NE(std::find(legal.begin(), legal.end(), m->placement), legal.end());
                }
                // Score and shape value are read before Apply, because Apply changes the state
                // they come from.
                const int before = g.State().score;
                const int slot = m->placement.slot;
                const int value =
                    cat.Shapes()[static_cast<size_t>(g.State().places[static_cast<size_t>(slot)])].value;
                int lines = 0;
                const int points = g.Apply(*m, &lines);
                if (!m->park) {
                    // A shape worth 4 that completes two lines brings 4 + 10 * 2 = 24 points.
                    // Parking moves are left out of this formula, but the score check below covers
                    // them too.
                    EXPECT_EQ(points, value + 10 * lines);
                }
                EXPECT_EQ(g.State().score, before + points);
                ++steps;
            }
            // A game cut off by the cap has not ended, so nothing is claimed about its last board.
            if (ended) {
                EXPECT_TRUE(g.Judge().stuck) << "seed " << seed;
            }
            // Guards against an empty pass: a game that stopped at once would skip nearly all
            // checks above.
            EXPECT_GT(steps, 10);
        }
    }
}

// Shapes marked onlyHell must stay out of the normal mode's draws and must turn up in the other
// mode's.
TEST_F(BalanceTest, DrawsFollowTheModesList) {
    const Catalogue normal(kb::GameType::Normal), hell(kb::GameType::Hell);
    // The fixed seed makes the draws repeat, so the test cannot pass on one run and fail on the
    // next by chance.
    Rng rng(5);
    bool hellOnlySeen = false;
    for (int i = 0; i < 3000; ++i) {
        // Draw gives an index into Shapes(), not a shape id; a negative one would mean that
        // nothing could be drawn.
        const int k = normal.Draw(0, rng);
        ASSERT_GE(k, 0);
        EXPECT_FALSE(normal.Shapes()[static_cast<size_t>(k)].info->onlyHell);
        // Once such a shape has been seen, the || skips the draw, and from then on the generator
        // serves the normal catalogue alone.
        hellOnlySeen = hellOnlySeen || hell.Shapes()[static_cast<size_t>(hell.Draw(0, rng))].info->onlyHell;
    }
    EXPECT_TRUE(hellOnlySeen);
    EXPECT_EQ(normal.BandOf(0), 0);
    // A band includes its lower edge and excludes its upper one, so the score just below the edge
    // is still band 0 and the edge itself is band 1.
    EXPECT_EQ(normal.BandOf(normal.BandEdges()[1] - 1), 0);
    EXPECT_EQ(normal.BandOf(normal.BandEdges()[1]), 1);
}

// A death curve that steps up at a band edge is flagged; one that climbs steadily through it, or
// steps by less than chance explains, is not.
TEST(BalanceEdges, AStepAtABandEdgeIsAJumpASteadyClimbIsNot) {
    struct Case {
        const char* what;
        std::function<double(int bin)> rate; // deaths per 100 placements
        int64_t placementsPerBin;
        bool jump;
    };
    // Bins are 100 points wide, so bin 10 starts at the edge of 1000. The small step has the same
    // shape as the first case but far fewer placements behind it.
    const std::vector<Case> cases = {
        {"flat, then a step at 1000", [](int b) { return b < 10 ? 1.0 : 2.0; }, 100000, true},
        {"a steady climb", [](int b) { return 0.2 * b; }, 100000, false},
        {"flat", [](int) { return 1.0; }, 100000, false},
        {"a small step in few games", [](int b) { return b < 10 ? 1.0 : 1.3; }, 3000, false},
    };
    for (const Case& c : cases) {
        RunSummary s;
        s.binWidth = 100;
        // Two bands meeting at 1000, the second open at the top with -1, so there is a single edge
        // to judge.
        s.bands = {BandSummary{0, 1000}, BandSummary{1000, -1}};
        for (int b = 0; b < 40; ++b) {
            s.binPlacements.push_back(c.placementsPerBin);
            // Turns a rate into a count: 1.0 with 100000 placements gives 1000 deaths and 2.0
            // gives 2000, while in the small case 30 stand against 39, which chance can explain.
            s.binDeaths.push_back(static_cast<int>(std::llround(c.rate(b) * c.placementsPerBin / 100)));
        }
        const auto jumps = EdgeJumps(s);
        // The edge is reported whether or not it is a jump; the flag carries the verdict.
        ASSERT_EQ(jumps.size(), 1u) << c.what;
        EXPECT_EQ(jumps[0].edge, 1000) << c.what;
        EXPECT_EQ(jumps[0].jump, c.jump) << c.what;
    }
}

TEST(BalanceProgress, LevelStarsAndStarBoxes) {
    ProgressTables t;
    // One level of 100 points that pays 5 stars at each third, and boxes costing 10 and then 100
    // stars. The first box holds 8 items, of which 0.75 are rotate items: 6, leaving 2 magnets.
    t.levels = {{100, {5, 5, 5}}};
    t.boxes = {{10, 8}, {100, 4}};
    t.rwBit = 0.75f;
    Progress p(t);
    // A third of 100 is taken as 33 in whole numbers, so 32 is the last total without a payout.
    p.AddPoints(32);
    EXPECT_EQ(p.StarsEarned(), 0);
    p.AddPoints(1); // 33: the first third of the level
    EXPECT_EQ(p.StarsEarned(), 5);
    p.AddPoints(67); // 100: the level's last payout and the level-up
    EXPECT_EQ(p.StarsEarned(), 15);
    EXPECT_EQ(p.Level(), 2);
    EXPECT_EQ(p.BoxesOpened(), 1); // 10 of the 15 stars, 6 rotate items and 2 magnets
    // StarsEarned counts everything paid out, while Stars is what remains after the box: 15 - 10 =
    // 5.
    EXPECT_EQ(p.Stars(), 5);
    EXPECT_EQ(p.RotateItems(), 6);
    EXPECT_EQ(p.Magnets(), 2);
    // A gain of more than a level is handed over in pieces: every level pays out.
    p.AddPoints(250); // 350: levels 2 and 3 done, half of level 4
    EXPECT_EQ(p.Level(), 4);
    EXPECT_EQ(p.MinExp(), 300);
    // Later levels reuse the single table entry. Levels 2 and 3 pay 15 each, and 50 points into
    // level 4 pass its first third for 5 more, so 50 in all.
    EXPECT_EQ(p.StarsEarned(), 15 + 30 + 5);
}

// A missing or broken file makes the parser throw, which fails the test that asked for it.
nlohmann::json ReadJson(const std::filesystem::path& p) {
    std::ifstream f(p);
    return nlohmann::json::parse(f);
}

// Writes three reports: two with the same seed on different thread counts, which must be equal,
// and one with another seed, which must differ. The first is then checked for sums that have to
// agree.
TEST_F(BalanceTest, ASeedRepeatsTheRunAndTheSummaryAddsUp) {
    kbtest::TempDir dir;
    ReportRequest req;
    req.options.games = 60;
    req.options.threads = 3;
    req.options.seed = 42;
    req.strategies = {Strategy::Random, Strategy::Greedy};
    req.config = std::filesystem::path(KB_SOURCE_DIR) / "assets/config";
    std::ostringstream text;
    std::string error;
    req.out = dir.path() / "a";
    ASSERT_TRUE(WriteReport(req, text, &error)) << error;
    req.options.threads = 2; // the split over threads does not change the games
    req.out = dir.path() / "b";
    ASSERT_TRUE(WriteReport(req, text, &error)) << error;
    const auto a = ReadJson(dir.path() / "a/summary.json");
    EXPECT_EQ(a, ReadJson(dir.path() / "b/summary.json"));
    req.options.seed = 43;
    req.out = dir.path() / "c";
    ASSERT_TRUE(WriteReport(req, text, &error)) << error;
    // Just the runs are compared, so a difference elsewhere in the summary cannot satisfy the
    // check.
    EXPECT_NE(a["runs"], ReadJson(dir.path() / "c/summary.json")["runs"]);

    ASSERT_EQ(a["runs"].size(), 2u);
    // The runs come in the order in which the strategies were requested.
    const auto& random = a["runs"][0];
    const auto& greedy = a["runs"][1];
    EXPECT_GT(greedy["score"]["median"].get<int>(), random["score"]["median"].get<int>());
    for (const auto& run : a["runs"]) {
        int64_t placements = 0;
        int deaths = 0;
        for (const auto& band : run["bands"]) {
            placements += band["placements"].get<int64_t>();
            deaths += band["deaths"].get<int>();
        }
        EXPECT_EQ(placements, run["totalPlacements"].get<int64_t>());
        // Each of the 60 games ends either in a death, counted in one band, or at the cap.
        EXPECT_EQ(deaths, 60 - run["cappedGames"].get<int>());
        EXPECT_LE(run["placements"]["p10"].get<int>(), run["placements"]["median"].get<int>());
        EXPECT_LE(run["placements"]["median"].get<int>(), run["placements"]["p90"].get<int>());
        const double combos = run["perPlacement"]["combos"], clears = run["perPlacement"]["clears"];
        EXPECT_GT(clears, 0);
        // A combo needs a clear, so there cannot be more combos than clears.
        EXPECT_LE(combos, clears);
    }
    // A missing chart reads as empty text, so the counts below come out as 0 and the check fails.
    auto read = [&](const char* name) {
        std::ifstream f(dir.path() / "a" / name);
        std::stringstream svg;
        svg << f.rdbuf();
        return svg.str();
    };
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const char* histogram : {"normal-greedy-length.svg", "normal-greedy-score.svg"})
        EXPECT_EQ(count(read(histogram), "<rect x="), 40u) << histogram; // one bar per bin
    for (const char* curve : {"normal-greedy-deaths.svg", "normal-greedy-survival.svg"}) {
        const std::string svg = read(curve);
        const size_t at = svg.find("<polyline");
        ASSERT_NE(at, std::string::npos) << curve;
        // Cuts out the polyline element alone, so commas elsewhere in the picture do not count. A
        // point written as "x,y" has one comma, so three commas stand for three points.
        EXPECT_GE(count(svg.substr(at, svg.find("/>", at) - at), ","), 3u) << curve; // a curve of points
    }
    EXPECT_NE(text.str().find("normal / greedy"), std::string::npos);
}

// The folder exists and holds valid JSON, but not the tables, so the refusal must come from the
// content check and must fill in a reason.
TEST_F(BalanceTest, ABadTableFolderIsRefusedWithItsReason) {
    kbtest::TempDir dir;
    std::ofstream(dir.path() / "nonsense.json") << "{}";
    std::string error;
    EXPECT_FALSE(LoadTables(dir.path(), &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
