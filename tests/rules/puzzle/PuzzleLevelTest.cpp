// The level texts and the goal verdict.
#include <functional>

#include <gtest/gtest.h>

#include "rules/game/GameSession.h"
#include "rules/puzzle/PuzzleLevel.h"
#include "util/LogCapture.h"

using namespace kb::puzzle;

namespace {

// Joins the rows and pads with '0' to the 100 cells of a 10 by 10 board, so a case spells out just
// its leading rows. A row shorter than ten characters shifts what follows it, so it has to come
// last, as "1x1" does below.
std::string Board(std::vector<std::string> rows) {
    std::string s;
    for (auto& r : rows)
        s += r;
    s.resize(100, '0');
    return s;
}

} // namespace

TEST(PuzzleLevel, TextsReadAndWriteBack) {
    // The '3' is character 19 of the text, which the parser has to place at row 1, column 9.
    const std::string board = Board({"1200000000", "0000000003"});
    Rows rows = ParseBoard(board);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0][0].life, 1);
    EXPECT_EQ(rows[0][1].life, 2);
    EXPECT_EQ(rows[1][9].life, 3);
    EXPECT_EQ(rows[1][9].type, kb::BlockType::normal);
    EXPECT_EQ(rows[5][5].type, kb::BlockType::empty);
    EXPECT_EQ(BoardText(rows), board);
    EXPECT_EQ(ParseShapes("[3,-1,9,101]"), (std::vector<int>{3, -1, 9, 101}));
    // Written and read back in one step: this pins that the two functions agree, not what the text
    // looks like.
    EXPECT_EQ(ParseTargets(TargetsText({{1, 2}, {9, 0}})), (std::vector<Target>{{1, 2}, {9, 0}}));
    EXPECT_EQ(ParseAnswer(AnswerText({{3, 4, 5}})), (std::vector<Answer>{{3, 4, 5}}));
}

TEST(PuzzleLevel, BadTextsAreLoggedAndReadAsSoundDefaults) {
    kbtest::LogCapture log;
    struct Case {
        const char* what;
        std::function<bool()> soundDefault;
    };
    const std::vector<Case> cases = {
        {"short board", [] { return ParseBoard("11").size() == 10 && ParseBoard("11")[0][1].life == 1; }},
        {"letters in the board",
         [] { return ParseBoard(Board({"1x1"}))[0][1].type == kb::BlockType::empty; }},
        {"shapes not JSON", [] { return ParseShapes("[1,").empty(); }},
        {"answer step without sid", [] { return ParseAnswer(R"([{"x":1,"y":2}])").empty(); }},
        {"target without y",
         [] {
             // The entry lacking y is dropped by itself; the complete one after it survives.
             return ParseTargets(R"([{"x":1},{"x":2,"y":3}])") == std::vector<Target>{{2, 3}};
         }},
        {"target off the board",
         [] {
             // Row or column 12 lies outside the ten cells of a side, and the board still has to
             // come back with its ten rows.
             return StartBoard(Board({}), {{12, 0}}).size() == 10;
         }},
    };
    for (const auto& c : cases) {
        // The capture is shared by the whole loop, so the count is taken anew per case. Otherwise
        // the first case's error would satisfy the later ones.
        const size_t before = log.Count(Kestro::LogUtil::Level::Error);
        EXPECT_TRUE(c.soundDefault()) << c.what;
        EXPECT_GT(log.Count(Kestro::LogUtil::Level::Error), before) << c.what << " is logged";
    }
}

TEST(PuzzleLevel, TargetCellsStartFilledWithThePicture) {
    // One target lies on an empty cell and one on a cell that already holds two lives, the two
    // ways a target can meet the board.
    Rows rows = StartBoard(Board({"0200000000"}), {{0, 0}, {0, 1}});
    EXPECT_EQ(rows[0][0].life, 1);
    EXPECT_EQ(rows[0][0].type, kb::BlockType::normal);
    EXPECT_EQ(rows[0][0].icon, kTargetBlockIcon);
    EXPECT_EQ(rows[0][1].life, 2) << "a ban cell keeps its lives";
    // Need counts cells, not lives: the two cells hold 1 + 2 = 3 lives, yet both goals need 2.
    EXPECT_EQ(kb::PuzzleGoal(kTypeTargets, kb::BoardState::FromRows(rows)).Need(), 2);
    EXPECT_EQ(kb::PuzzleGoal(kTypeClearAll, kb::BoardState::FromRows(rows)).Need(), 2);
}

TEST(PuzzleLevel, TheGoalIsReadOffTheBoardNotThePoints) {
    struct Case {
        const char* name;
        int type;
        std::string board;
        std::vector<Target> targets;
        bool reached;
    };
    const std::vector<Case> cases = {
        {"type 1, empty board", kTypeClearAll, Board({}), {}, true},
        {"type 1, one block left", kTypeClearAll, Board({"0000010000"}), {}, false},
        {"type 2, loose blocks but no target", kTypeTargets, Board({"1111100000"}), {}, true},
        {"type 2, a target left", kTypeTargets, Board({"1111100000"}), {{0, 2}}, false},
    };
    // The goal is built from and judged against the same starting board, with no move and no
    // points in between, so the verdict can come from the cells alone.
    for (const auto& c : cases)
        EXPECT_EQ(kb::PuzzleGoal(c.type, kb::BoardState::FromRows(StartBoard(c.board, c.targets)))
                      .Solved(kb::BoardState::FromRows(StartBoard(c.board, c.targets))),
                  c.reached)
            << c.name;
}

