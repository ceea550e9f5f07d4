// The level solver against the real board, and the shipped level set against the solver.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "LevelSet.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/GamePanel.h"
#include "rules/game/GameSession.h"
#include "util/LogUtil.h"

using kb::puzzlegen::Level;
using kb::puzzlegen::Solver;

namespace {

class ShippedTables : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::LogUtil::SetQuiet(true);
        const char* build = std::getenv("KB_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        std::ifstream in(std::string(build) + "/generated/assets/GameConfig", std::ios::binary);
        ASSERT_TRUE(in);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        kb::GameConfig::Reset();
        ASSERT_TRUE(kb::GameConfig::LoadData(bytes));
        Kestro::app().Forget<kb::BlockFactory>();
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Hell);
    }
    void TearDown() override {
        Kestro::app().Forget<kb::BlockFactory>();
        kb::GameConfig::Reset();
        Kestro::LogUtil::SetQuiet(false);
    }
};

// The real board in puzzle mode over a level, with moves applied as the screen would.
struct Board {
    // The panel works on these rows, slots and holder in place: the tests read them after each
    // move to see its effect. A Board therefore has to stay where it was built.
    kb::puzzle::Rows rows;
    kb::GamePanel panel;
    std::array<kb::BlockCreater, 3> slots;
    kb::BlockTemp holder;
    int type;

    kb::PuzzleGoal goal;

    explicit Board(const Level& l) : rows(kb::puzzle::StartBoard(l.board, l.targets)), type(l.type) {
        panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, rows, l.shapes, l.type);
        goal = kb::PuzzleGoal(l.type, kb::BoardState::FromRows(rows));
    }
    bool SlotsUsed() const { return !slots[0].HasShape() && !slots[1].HasShape() && !slots[2].HasShape(); }
    // The game session's verdict on the level.
    bool Solved() const { return SlotsUsed() && goal.Solved(panel.State().board); }
    bool Play(const kb::Placement& p) {
        const kb::TurnResult r = panel.Apply(p);
        goal.Count(r);
        return static_cast<bool>(r);
    }
    bool Park(int slot) {
        const kb::TurnResult r = panel.Park(slot);
        goal.Count(r);
        return static_cast<bool>(r);
    }
    // An answer step: the first slot holding that shape id.
    bool Step(const kb::puzzle::Answer& a) {
        for (int i = 0; i < 3; ++i)
            if (slots[static_cast<size_t>(i)].HasShape() &&
                slots[static_cast<size_t>(i)].Shape()->info().id == a.sid)
                return Play({i, {a.y, a.x}, 0});
        return false;
    }
};

// A move of the brute-force walk: place (slot or holder) at an anchor, or park a slot.
struct Move {
    int place;
    kb::CellPos anchor;
    bool park;
};

void Replay(Board& b, const std::vector<Move>& moves) {
    for (const Move& m : moves)
        ASSERT_TRUE(m.park ? b.Park(m.place) : b.Play({m.place, m.anchor, 0}));
}

// Every sequence walked through the real board, each prefix replayed from the start.
void BruteForce(const Level& l, std::vector<Move>& prefix, uint64_t& total, uint64_t& solving) {
    Board b(l);
    Replay(b, prefix);
    if (b.SlotsUsed()) {
        ++total;
        solving += b.Solved();
        return;
    }
    std::array<const kb::BlockShapeInfo*, kb::kPlaceCount> places = b.panel.WaitingShapes().places;
    auto legal = kb::LegalPlacements(b.panel.Snapshot(), places, false,
                                     Kestro::app().Get<kb::BlockFactory>().Lookup());
    std::vector<Move> moves;
    for (const auto& p : legal)
        moves.push_back({p.slot, p.anchor, false});
    if (!b.holder.HasShape())
        for (int i = 0; i < 3; ++i)
            if (b.slots[static_cast<size_t>(i)].HasShape())
                moves.push_back({i, {}, true});
    if (moves.empty()) {
        ++total;
        return;
    }
    for (const Move& m : moves) {
        prefix.push_back(m);
        BruteForce(l, prefix, total, solving);
        prefix.pop_back();
    }
}

// Builds a level from a drawn board: '.' becomes '0' for free, '#' becomes '1' for filled, and
// other characters pass through as they are. Rows are appended one after another, so column x of
// row y lands at x + 10 * y. In the shape list -1 leaves a slot empty, and a fourth entry goes to
// the holder.
Level Fixture(int type, std::vector<std::string> picture, std::vector<int> shapes,
              std::vector<kb::puzzle::Target> targets = {}) {
    Level l;
    l.type = type;
    for (auto& row : picture)
        for (char c : row)
            l.board.push_back(c == '.' ? '0' : c == '#' ? '1' : c);
    l.shapes = std::move(shapes);
    l.targets = std::move(targets);
    return l;
}

// Free cells on the diagonal only: every single placed completes its row and its column.
const std::vector<std::string> kDiagonal = {
    ".#########", "#.########", "##.#######", "###.######", "####.#####",
    "#####.####", "######.###", "#######.##", "########.#", "#########.",
};

} // namespace

TEST_F(ShippedTables, CountMatchesAWalkThroughTheRealBoard) {
    struct Case {
        const char* name;
        Level level;
    };
    auto diagonalWithBans = kDiagonal;
    diagonalWithBans[0][5] = '2'; // a ban cell: lives through one clear
    // In the fourth case the target sits in the diagonal gap at 3,3, so row 3 and column 3 are
    // full before any move.
    const std::vector<Case> cases = {
        {"two singles", Fixture(1, kDiagonal, {101, -1, 101})},
        {"a bar that fits nowhere, a spare in the holder", Fixture(1, kDiagonal, {-1, 1, 101, 101})},
        {"ban cell", Fixture(1, diagonalWithBans, {101, 101, -1})},
        {"a line full at the start, cleared by the first drop or park",
         Fixture(1, kDiagonal, {101, -1, 101}, {{3, 3}})},
        {"targets", Fixture(2, kDiagonal, {101, -1, 101}, {{0, 5}, {3, 3}})},
    };
    // One solver serves all the cases, so a count must not depend on the levels counted before it.
    Solver solver(kb::puzzlegen::FullCatalogue());
    for (const auto& c : cases) {
        uint64_t total = 0, solving = 0;
        std::vector<Move> prefix;
        BruteForce(c.level, prefix, total, solving);
        const auto m = solver.Count(c.level);
        EXPECT_EQ(m.sequences, total) << c.name;
        EXPECT_EQ(m.solving, solving) << c.name;
        // Without this, two counts of zero would agree and the case would prove nothing.
        EXPECT_GT(total, 0u) << c.name;
    }
}

TEST_F(ShippedTables, CrossingClearsCountTwiceButTheGoalIsTheBoard) {
    // One single completes row 0 and column 0 at once: 19 cells go, 20 points, the board is empty.
    std::vector<std::string> cross(10, "#.........");
    cross[0] = ".#########";
    Level l = Fixture(1, cross, {101, -1, -1});
    kb::puzzlegen::SolveBoard b = kb::puzzlegen::SolveBoard::From(kb::puzzle::StartBoard(l.board, {}));
    int points = 0, lines = 0;
    ASSERT_TRUE(b.Place({{0, 0}}, {0, 0}, 1, &points, &lines));
    EXPECT_EQ(points, 20);
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(b.GoalReached(1));

    Board real(l);
    ASSERT_TRUE(real.Step({101, 0, 0}));
    EXPECT_EQ(real.panel.LastPoints(), 20);
    EXPECT_TRUE(real.Solved()) << "19 cells held, 20 points scored: the board decides, not the points";
}

// Every stored answer is legal and solves its level, in the solver and on the real board, as the hint
// and the player's drags play it; every band of both types is stocked. Cheap: one replay per level.
TEST_F(ShippedTables, EveryShippedLevelIsSolvedByItsAnswer) {
    const auto levels = kb::puzzlegen::ConfiguredLevels();
    Solver solver(kb::puzzlegen::FullCatalogue());
    std::map<std::pair<int, int>, int> groups;
    for (const Level& l : levels) {
        SCOPED_TRACE("level " + std::to_string(l.id));
        ASSERT_FALSE(l.answer.empty());
        EXPECT_TRUE(solver.Replays(l, l.answer));
        Board real(l);
        for (const auto& step : l.answer)
            ASSERT_TRUE(real.Step(step));
        EXPECT_TRUE(real.Solved());
        ++groups[{l.type, l.difficulty}];
    }
    for (int type = 1; type <= 2; ++type)
        for (int d = 1; d <= 5; ++d)
            EXPECT_GE((groups[{type, d}]), 12) << "type " << type << " difficulty " << d;
}

// The check on several threads gives each level its own result in the levels' order: the same as one
// thread, a bad answer included.
TEST_F(ShippedTables, ChecksOnThreadsComeBackInTheLevelsOrder) {
    auto all = kb::puzzlegen::ConfiguredLevels();
    ASSERT_GE(all.size(), 24u);
    // Both types, short and long counts side by side, one level twice, one with a broken answer.
    std::vector<Level> levels(all.begin(), all.begin() + 12);
    levels.insert(levels.end(), all.end() - 12, all.end());
    levels.push_back(levels[3]);
    levels.push_back(levels[5]);
    levels.back().answer.pop_back();
    // The one-thread reference is worked out beside the threaded check.
    auto reference =
        std::async(std::launch::async, [&levels] { return kb::puzzlegen::CheckLevels(levels, 1); });
    const auto many = kb::puzzlegen::CheckLevels(levels, 5);
    const auto one = reference.get();
    ASSERT_EQ(many.size(), levels.size());
    Solver solver(kb::puzzlegen::FullCatalogue());
    for (size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(levels[i].id) + " at " + std::to_string(i));
        EXPECT_EQ(many[i].measure.sequences, one[i].measure.sequences);
        EXPECT_EQ(many[i].measure.solving, one[i].measure.solving);
        EXPECT_EQ(many[i].grade, one[i].grade);
        EXPECT_EQ(many[i].replays, one[i].replays);
        EXPECT_EQ(many[i].replays, solver.Replays(levels[i], levels[i].answer));
    }
    EXPECT_TRUE(many[24].ok(levels[24]));
    EXPECT_FALSE(many.back().ok(levels.back())) << "a level missing its last step passed";
}

namespace {
// Bands of the shipped levels: each type and difficulty the tables name.
constexpr int kBands = 10;

void ExpectGradedAsMeasured(Solver& solver, const Level& l) {
    SCOPED_TRACE("level " + std::to_string(l.id));
    const auto m = solver.Count(l);
    EXPECT_GT(m.solving, 0u);
    EXPECT_EQ(kb::puzzlegen::Grade(m), l.difficulty)
        << "share " << m.Share() << " (" << m.solving << " of " << m.sequences << ")";
}
} // namespace

// The full count is the costly part: the default run grades the first level (by id) of every band of
// both types, so each band's bounds are checked against a real count on every run; a case a band, so
// the counts run side by side.
class FirstLevelOfEveryBand : public ShippedTables, public ::testing::WithParamInterface<int> {};

TEST_P(FirstLevelOfEveryBand, IsGradedAsTheSolverMeasures) {
    std::map<std::pair<int, int>, Level> first;
    for (const Level& l : kb::puzzlegen::ConfiguredLevels()) {
        auto [it, added] = first.try_emplace({l.type, l.difficulty}, l);
        if (!added && l.id < it->second.id)
            it->second = l;
    }
    ASSERT_EQ(first.size(), static_cast<size_t>(kBands));
    Solver solver(kb::puzzlegen::FullCatalogue());
    ExpectGradedAsMeasured(solver, std::next(first.begin(), GetParam())->second);
}

INSTANTIATE_TEST_SUITE_P(ShippedTables, FirstLevelOfEveryBand, ::testing::Range(0, kBands));

// Runs with the "slow" label only (`make test-slow`): a full count of every shipped level.
namespace {
class ShippedTablesSlow : public ShippedTables {};
} // namespace

TEST_F(ShippedTablesSlow, EveryShippedLevelIsGradedAsTheSolverMeasures) {
    const auto levels = kb::puzzlegen::ConfiguredLevels();
    ASSERT_FALSE(levels.empty());
    Solver solver(kb::puzzlegen::FullCatalogue());
    for (const Level& l : levels)
        ExpectGradedAsMeasured(solver, l);
}

TEST_F(ShippedTables, AWrongAnswerIsCaught) {
    auto levels = kb::puzzlegen::ConfiguredLevels();
    ASSERT_FALSE(levels.empty());
    Level l = levels.front();
    Solver solver(kb::puzzlegen::FullCatalogue());
    auto wrong = l.answer;
    // Adding 5 modulo 10 always gives another row that is still on the board, for example 7
    // becomes 2.
    wrong.back().y = (wrong.back().y + 5) % 10;
    EXPECT_FALSE(solver.Replays(l, wrong));
    // Only the altered last step is removed, so the remaining ones are the right answer cut short.
    wrong.pop_back();
    EXPECT_FALSE(solver.Replays(l, wrong)) << "a slot left unused is no solution";
}

TEST_F(ShippedTables, OfferRowsRiseWithinEachSetAndEveryOfferedTypeHasLevels) {
    const auto& cfg = kb::GameConfig::getConfig();
    // Offers with and without isfirst form two separate runs. Starting at -1 lets the first offer
    // need a score of 0, and the strict comparison refuses equal neighbours.
    std::map<bool, int> last{{true, -1}, {false, -1}};
    std::map<int, int> levelsByType;
    for (const auto& p : cfg.puzzles())
        ++levelsByType[p.type()];
    ASSERT_GT(cfg.puzzleinfos_size(), 0);
    for (const auto& row : cfg.puzzleinfos()) {
        EXPECT_GT(row.scoreneed(), last[row.isfirst()]) << "offer " << row.id();
        last[row.isfirst()] = row.scoreneed();
        // A type without levels is created here with a count of 0, which fails the check.
        EXPECT_GT(levelsByType[row.type()], 0) << "offer " << row.id();
    }
}

TEST_F(ShippedTables, SolverBoardFollowsTheRealBoardMoveByMove) {
    auto diag = kDiagonal;
    const std::vector<Level> cases = {Fixture(1, kDiagonal, {101, 101, 101}, {{3, 3}}),
                                      Fixture(2, diag, {101, 1, 101}, {{0, 5}, {3, 3}})};
    for (const Level& l : cases) {
        for (int seed = 0; seed < 20; ++seed) {
            Board real(l);
            auto fast = kb::puzzlegen::SolveBoard::From(kb::puzzle::StartBoard(l.board, l.targets));
            for (int step = 0; step < 3; ++step) {
                auto legal = kb::LegalPlacements(real.panel.Snapshot(), real.panel.WaitingShapes().places,
                                                 false, Kestro::app().Get<kb::BlockFactory>().Lookup());
                std::vector<kb::Placement> board;
                for (auto& p : legal)
                    if (p.slot < 3)
                        board.push_back(p);
                if (board.empty())
                    break;
                const auto p = board[static_cast<size_t>(seed * 7 + step * 13) % board.size()];
                const auto& cells = real.panel.ShapeIn(p.slot)->info().shapePosList();
                ASSERT_TRUE(fast.Place(cells, p.anchor, l.type));
                ASSERT_TRUE(real.Play(p));
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 10; ++x) {
                        const auto& c = real.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                        ASSERT_EQ(fast.cells.Free(x, y), c.type == kb::BlockType::empty)
                            << "seed " << seed << " step " << step << " cell " << x << "," << y;
                        ASSERT_EQ(fast.board.At(x, y).life, c.life)
                            << "seed " << seed << " step " << step << " cell " << x << "," << y;
                    }
            }
        }
    }
}
