// Plays every shipped tutorial step on the real board the way the game runs it, following only the
// hints, and checks that each step ends as it was designed.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CoreFixture.h"
#include "defs/App.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/game/GuideInfo.h"

namespace kb {
// Readable failure messages: "row 9", "column 4".
inline void PrintTo(const GamePanel::Line& l, std::ostream* os) {
    *os << (l.y >= 0 ? "row " + std::to_string(l.y) : "column " + std::to_string(l.x));
}
} // namespace kb

using kb::BlockGuideMgr;
using kb::BlockType;
using kb::CellPos;
using Line = kb::GamePanel::Line;

namespace {

// The unused coordinate is -1 and tells the two kinds of line apart: Row(9) is {-1, 9} and Col(4)
// is {4, -1}, so a test of l.y >= 0 is enough to know a row.
constexpr Line Row(int y) {
    return {-1, y};
}
constexpr Line Col(int x) {
    return {x, -1};
}

// What each step is for. Per answer, the lines its drop clears (a holder answer clears none); then the
// board it leaves, as the rows holding filled cells ('#'), or nullopt when it leaves the board as it was.
using EndRows = std::map<int, std::string>;
// One designed step. Its place in Goals() matters as well as its id, because the test walks the
// goals in the order the manager hands out the steps.
struct Goal {
    int id;
    // One entry per answer, so the sizes must match. Within an entry rows come before columns,
    // each in rising order, because the vector is compared directly with what LinesOf returns:
    // step 5 needs Row(5) before Col(4).
    std::vector<std::vector<Line>> clears;
    // Three cases: nullopt expects the starting board, an empty map expects an empty board, and
    // otherwise each row not listed must be empty. A row's text needs all ten characters, since
    // whole strings are compared.
    std::optional<EndRows> endRows;
};

const std::vector<Goal>& Goals() {
    static const std::vector<Goal> goals = {
        {1, {{Row(9)}}, EndRows{{8, "##......##"}}},     // one row from one drop
        {2, {{}, {Row(9)}}, EndRows{{8, "#...#....#"}}}, // a row from two blocks: the second clears it
        {3, {{Col(4)}}, EndRows{{8, ".....#...."}, {9, "...#.#...."}}}, // one column
        {4, {{}}, std::nullopt},                                        // parked in the holder
        {5, {{Row(5), Col(4)}}, EndRows{}}, // a row and a column in one drop: board empty
    };
    return goals;
}

// Records what the panel asks its view to show. It calls onFinish at once, so whatever the panel
// hangs on the end of a combo has run before ShowCombo returns, and the test need not wait for an
// animation.
class PanelCombos : public kb::IGamePanelView {
public:
    void ShowCombo(int lines, const std::function<void()>& onFinish) override {
        combos.push_back(lines);
        if (onFinish)
            onFinish();
    }
    void ShowPoints(int points, kb::CellPos) override { pops.push_back(points); }
    std::vector<int> combos;
    std::vector<int> pops; // "+points" shown
};

class GuideStepsTest : public kbtest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        const char* build = std::getenv("KB_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        std::ifstream in(std::string(build) + "/generated/assets/GameConfig", std::ios::binary);
        ASSERT_TRUE(in) << "the build makes generated/assets/GameConfig";
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        kb::GameConfig::Reset();
        ASSERT_TRUE(kb::GameConfig::LoadData(bytes));
        // Dropped only after the shipped tables are loaded, so that the next Get does not hand out
        // a factory set up with the fixture's earlier tables.
        Kestro::app().Forget<kb::BlockFactory>();
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Guide);
        Kestro::app().Forget<BlockGuideMgr>();
        panel.SetView(&combos);
    }
    void TearDown() override {
        Kestro::app().Forget<BlockGuideMgr>();
        CoreFixture::TearDown();
    }

    // Pairs are {x, y}, column first. Any type but empty counts, a shadow preview included, so
    // take this only when no shape is being dragged over the board.
    std::set<std::pair<int, int>> Filled() const {
        std::set<std::pair<int, int>> on;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (panel.Cell(x, y).curType() != BlockType::empty)
                    on.insert({x, y});
        return on;
    }
    // The full lines among the cells a drop removed.
    static std::vector<Line> LinesOf(const std::set<std::pair<int, int>>& removed) {
        // A line counts only if all ten of its cells are in the set, and a crossing cell serves
        // both its lines. Given a whole board instead of removed cells, the same scan finds the
        // lines already full.
        std::vector<Line> lines; // rows first, then columns
        for (bool rows : {true, false})
            for (int k = 0; k < 10; ++k) {
                bool full = true;
                for (int i = 0; i < 10 && full; ++i)
                    full = removed.count(rows ? std::pair{i, k} : std::pair{k, i}) > 0;
                if (full)
                    lines.push_back(rows ? Row(k) : Col(k));
            }
        return lines;
    }
    // Plays a whole drag with its calls in the game's order: begin, move, drop. The result is the
    // panel's own answer, true when the holder took the shape.
    bool DropOnHolder(const kb::BlockShapePtr& s) {
        panel.OnBlockBegin(s);
        s->SetScreenOrigin({400, 1150}, 100); // the headless holder spans (350, 1100) to (650, 1400)
        panel.OnBlockMove(s);
        return panel.OnDropBlock(s);
    }

    PanelCombos combos;
};

TEST_F(GuideStepsTest, TheShippedTutorialTeachesInOrder) {
    auto& mgr = Kestro::app().Get<BlockGuideMgr>();
    ASSERT_GE(mgr.GuideInfos.size(), 4u);
    ASSERT_LE(mgr.GuideInfos.size(), 6u);
    // There are five goals, so this narrows the range above to exactly five. It must stop the
    // test, because the loop below expects a next step for each goal.
    ASSERT_EQ(mgr.GuideInfos.size(), Goals().size()) << "every shipped step needs its goal here";

    // Every step's text exists in every language.
    const std::string langDir = std::string(std::getenv("KB_SOURCE_DIR")) + "/assets/lang/";
    std::ifstream languages(langDir + "languages.json");
    ASSERT_TRUE(languages);
    const auto codes = nlohmann::json::parse(languages);
    for (const auto& [code, _] : codes.items()) {
        std::ifstream f(langDir + code + ".json");
        ASSERT_TRUE(f) << code;
        const auto texts = nlohmann::json::parse(f);
        for (size_t k = 0; k < mgr.GuideInfos.size(); ++k) {
            // The text key follows the position counted from 1, not the step's id: k = 0 needs
            // LB_GUIDE_1.
            EXPECT_EQ(mgr.GuideInfos[k]->txtInfo(), "LB_GUIDE_" + std::to_string(k + 1));
            EXPECT_TRUE(texts.contains(mgr.GuideInfos[k]->txtInfo())) << code;
        }
    }

    for (size_t k = 0; k < Goals().size(); ++k) {
        const Goal& goal = Goals()[k];
        auto info = mgr.GetNextGuideInfo();
        ASSERT_TRUE(info);
        ASSERT_EQ(info->id(), goal.id);
        SCOPED_TRACE("step " + std::to_string(goal.id));
        EXPECT_GE(info->delayTime(), 0.5f);
        EXPECT_LE(info->delayTime(), 3.0f);
        ASSERT_EQ(info->answer.size(), goal.clears.size());
        ASSERT_EQ(info->shapes.size(), 4u);

        // As the game runs a step: its own board records, every shape fits, no refill, guide mode.
        panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, info->board, info->shapes, 1);
        panel.SetGuideMode(true);
        // The holder comes last, after the three slots.
        const std::array<kb::IBlockHolder*, 4> places{&slots[0], &slots[1], &slots[2], &holder};
        for (int i = 0; i < 3; ++i) // only the shapes the answers use wait
            if (slots[i].HasShape()) {
                bool used = false;
                for (const auto& a : info->answer)
                    used = used || a.sid == slots[i].Shape()->info().id;
                EXPECT_TRUE(used) << "slot " << i << " holds an unused shape";
            }
        // Pointers are compared, not contents: the cells must sit on info->board itself, so that
        // drops write into the step's records and the Reset check further down has something to
        // undo.
        for (int y = 0; y < 10; ++y) // the step plays on its own records
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(panel.Cell(x, y).blockInfo(),
                          &info->board[static_cast<size_t>(y)][static_cast<size_t>(x)]);
        // Taken before the first drop; it serves as the expected end for a goal without endRows
        // and as the board Reset must restore.
        const auto start = Filled();
        EXPECT_TRUE(LinesOf(start).empty()) << "the board starts with a full line";

        int answerIndex = 0;
        for (size_t n = 0; n < info->answer.size(); ++n) {
            SCOPED_TRACE("answer " + std::to_string(n));
            // Passing true moves on to the next answer, passing false repeats the current one. For
            // step 2 the calls give answer 0, answer 0 again, answer 1, answer 1 again, and then
            // null after the loop.
            const kb::Answer* a = info->NextAnswer(answerIndex, true);
            ASSERT_EQ(a, &info->answer[n]);
            auto hint = kb::ShowGuideAnswer(panel, places, *a);
            ASSERT_TRUE(hint) << "the answer cannot be shown on the board";
            const auto before = Filled();

            // The shown move is the only one: the wrong target is refused and the hint comes back.
            if (hint->toHolder) {
                panel.OnBlockBegin(hint->shape);
                DragTo(hint->shape, 0, 0);
                ASSERT_FALSE(panel.OnDropBlock(hint->shape));
            } else {
                ASSERT_FALSE(DropOnHolder(hint->shape));
            }
            ASSERT_EQ(info->NextAnswer(answerIndex, false), a);
            hint = kb::ShowGuideAnswer(panel, places, *a);
            ASSERT_TRUE(hint);

            // Cleared for each answer, so the comparison after the drop sees this drop's combos
            // alone. The pops are left to pile up and are checked once at the very end.
            combos.combos.clear();
            if (hint->toHolder) {
                EXPECT_FALSE(panel.hasBlockHighlight());
                const int id = hint->shape->info().id;
                ASSERT_TRUE(DropOnHolder(hint->shape));
                ASSERT_TRUE(holder.HasShape());
                EXPECT_EQ(holder.Shape()->info().id, id);
                EXPECT_EQ(Filled(), before);
                EXPECT_TRUE(goal.clears[n].empty());
                // A parked shape touches no board cell, so the highlight, preview and clearing
                // checks below do not apply.
                continue;
            }
            std::vector<CellPos> lit;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    if (panel.Cell(x, y).IsHighlight())
                        lit.push_back({x, y});
            auto shown = hint->cells;
            // The scan above collects lit cells row by row, so a copy of the hint's cells is put
            // in the same order before the two lists are compared.
            std::sort(shown.begin(), shown.end(),
                      [](CellPos p, CellPos q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
            EXPECT_EQ(lit, shown);
            EXPECT_EQ(hint->cells.size(), hint->shape->info().shapePosList().size());
            for (CellPos c : hint->cells)
                EXPECT_EQ(before.count({c.x, c.y}), 0u);

            panel.OnBlockBegin(hint->shape);
            DragTo(hint->shape, static_cast<float>(hint->Target().x), static_cast<float>(hint->Target().y));
            // Two comparisons pin the preview down: equal to the board's total means no shadow
            // lies elsewhere, equal to the hint's size means no hinted cell lacks one.
            int shadows = 0;
            for (CellPos c : hint->cells) // previewed exactly there
                shadows += panel.Cell(c.x, c.y).curType() == BlockType::shadow;
            EXPECT_EQ(shadows, CountType(BlockType::shadow));
            EXPECT_EQ(shadows, static_cast<int>(hint->cells.size()));
            ASSERT_TRUE(panel.OnDropBlock(hint->shape));
            EXPECT_FALSE(hint->from->HasShape());

            // The board as it would stand if nothing were cleared. Any of these cells missing
            // after the drop was removed by it.
            auto placed = before;
            for (CellPos c : hint->cells)
                placed.insert({c.x, c.y});
            const auto after = Filled();
            std::set<std::pair<int, int>> removed;
            for (const auto& c : placed)
                if (!after.count(c))
                    removed.insert(c);
            const auto lines = LinesOf(removed);
            EXPECT_EQ(lines, goal.clears[n]);
            // A set, so a crossing cell is counted once: row 5 and column 4 share (4, 5) and give
            // 19 cells, not 20.
            std::set<std::pair<int, int>> inLines;
            for (const Line& l : lines)
                for (int i = 0; i < 10; ++i)
                    inLines.insert(l.y >= 0 ? std::pair{i, l.y} : std::pair{l.x, i});
            EXPECT_EQ(removed, inLines) << "cells vanished outside the cleared lines";
            // One call per clearing drop, carrying the number of lines: step 5 gives {2}, and a
            // drop that clears nothing gives no call.
            EXPECT_EQ(combos.combos,
                      lines.empty() ? std::vector<int>{} : std::vector<int>{int(lines.size())});
        }
        EXPECT_EQ(info->NextAnswer(answerIndex, true), nullptr) << "the step does not end after its answers";

        std::vector<std::string> picture(10, std::string(10, '.'));
        for (const auto& [x, y] : Filled())
            picture[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        std::vector<std::string> expected(10, std::string(10, '.'));
        if (goal.endRows) {
            for (const auto& [row, text] : *goal.endRows)
                expected[static_cast<size_t>(row)] = text;
        } else {
            for (const auto& [x, y] : start)
                expected[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
        EXPECT_EQ(picture, expected);

        // Reset brings the designed board back into the step's records.
        info->Reset();
        // Read from the records, not through Filled(), because Reset is called on the step and not
        // on the panel.
        std::set<std::pair<int, int>> reset;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (info->board[static_cast<size_t>(y)][static_cast<size_t>(x)].type != BlockType::empty)
                    reset.insert({x, y});
        EXPECT_EQ(reset, start);

        // Without this the next GetNextGuideInfo would not move on to the following goal's step.
        mgr.FinishGuide(info->id());
    }
    EXPECT_EQ(mgr.GetNextGuideInfo(), nullptr);
    // Holds the last answer's combos only, here the double clear of step 5.
    EXPECT_FALSE(combos.combos.empty()) << "no clear reached the view";
    EXPECT_TRUE(combos.pops.empty()) << "the tutorial, which scores nothing, popped points";
}

TEST_F(GuideStepsTest, TheHolderStepHasNoRoomForItsShape) {
    // The parked bar must fit nowhere, either way up, or parking it would teach nothing.
    for (const auto& info : Kestro::app().Get<BlockGuideMgr>().GuideInfos) {
        bool parks = false;
        // An x of -1 marks an answer that parks its shape in the holder instead of naming a board
        // cell.
        for (const auto& a : info->answer)
            parks = parks || a.x == -1;
        if (!parks)
            continue;
        panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, info->board, info->shapes, -1);
        const auto* shape = Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(info->answer[0].sid);
        ASSERT_NE(shape, nullptr);
        EXPECT_FALSE(panel.CheckShapeCanPut(*shape, false)) << "step " << info->id();
        // block_rotate is the id of the turned shape's own record. One turn is enough for a
        // straight bar, which has just two ways to lie.
        const auto* turned = Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(shape->block_rotate);
        ASSERT_NE(turned, nullptr);
        EXPECT_FALSE(panel.CheckShapeCanPut(*turned, false)) << "step " << info->id();
    }
}

} // namespace
