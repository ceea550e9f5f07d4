// The tutorial's step list and the windowless half of its hint, on a small catalogue and hand-made rows.
#include <functional>

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "defs/App.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/game/GuideInfo.h"

using kb::Answer;
using kb::BlockGuideMgr;
using kb::BlockType;
using kb::CellPos;
using kb::GuideInfo;

namespace {

// 5 is a lying bar of two here, so an answer at column 7 stays on the board.
const char* kGuideShapes = R"({"shapes": [
    {"id": 101, "grid": ["#"]},
    {"id": 5, "grid": ["##"], "rotations": [6]},
    {"id": 9, "grid": ["##", "##"]}]})";

std::string Board(const std::vector<std::pair<int, int>>& cells, char digit = '1') {
    std::string text(100, '0');
    for (auto [x, y] : cells)
        text[static_cast<size_t>(10 * y + x)] = digit;
    return text;
}

class BlockGuideMgrTest : public kbtest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        BlockGuideMgr::SetGuideEventSender([this](bool isShow, int id) { events.emplace_back(isShow, id); });
    }
    void TearDown() override {
        Kestro::app().Forget<BlockGuideMgr>();
        BlockGuideMgr::SetGuideEventSender(nullptr);
        CoreFixture::TearDown();
    }

    // The catalogue above plus a guides table; the factory lists every shape in the tutorial.
    void LoadGuides(const nlohmann::json& guides) {
        using nlohmann::json;
        std::map<std::string, json> tables{{"blockInfos", json::parse(kGuideShapes)}, {"guides", guides}};
        kb::GameConfig::Reset();
        ASSERT_TRUE(kb::GameConfig::LoadData(kb::configc::EncodeFile(kb::configc::CompileTables(tables))));
        Kestro::app().Forget<kb::BlockFactory>();
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Guide);
        Kestro::app().Forget<BlockGuideMgr>();
    }

    // The step's game as the tutorial runs it: its own board records, nothing counts as not fitting.
    void StartStep(GuideInfo& info) {
        panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, info.board, info.shapes, 1);
        panel.SetGuideMode(true);
    }
    std::array<kb::IBlockHolder*, 4> Places() { return {&slots[0], &slots[1], &slots[2], &holder}; }
    std::vector<CellPos> Highlighted() const {
        std::vector<CellPos> on;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (panel.Cell(x, y).IsHighlight())
                    on.push_back({x, y});
        return on;
    }
    // Picks the shape up and lets it go with its anchor over board cell (x, y) or over the holder.
    bool DropOnCell(const kb::BlockShapePtr& s, int x, int y) {
        panel.OnBlockBegin(s);
        DragTo(s, static_cast<float>(x), static_cast<float>(y));
        return panel.OnDropBlock(s);
    }
    bool DropOnHolder(const kb::BlockShapePtr& s) {
        panel.OnBlockBegin(s);
        s->SetScreenOrigin({400, 1150}, 100); // the headless holder spans (350, 1100) to (650, 1400)
        panel.OnBlockMove(s);
        return panel.OnDropBlock(s);
    }

    std::vector<std::pair<bool, int>> events;
};

TEST_F(BlockGuideMgrTest, StepsKeepFileOrderAndEachFinishesOnce) {
    LoadGuides(nlohmann::json::parse(R"([
        {"id": 7, "board": "", "shapes": "[101, -1, -1]", "txtInfo": "LB_GUIDE_1"},
        {"id": 3, "board": "", "shapes": "[101, -1, -1]", "txtInfo": "LB_GUIDE_2"},
        {"id": 9, "board": "", "shapes": "[101, -1, -1]", "txtInfo": "LB_GUIDE_3"}])"));
    auto& mgr = Kestro::app().Get<BlockGuideMgr>();
    ASSERT_EQ(mgr.GuideInfos.size(), 3u);
    EXPECT_EQ(mgr.GuideInfos[1]->id(), 3);
    EXPECT_EQ(mgr.GuideInfos[1]->txtInfo(), "LB_GUIDE_2");

    ASSERT_EQ(mgr.GetNextGuideInfo()->id(), 7);
    mgr.FinishGuide(7);
    mgr.FinishGuide(7);
    EXPECT_EQ(events, (std::vector<std::pair<bool, int>>{{false, 7}})); // reported once
    mgr.FinishGuide(9); // finished out of order: the first unfinished one still comes first
    EXPECT_EQ(mgr.GetNextGuideInfo()->id(), 3);
    EXPECT_TRUE(mgr.HasFinishGuide(9));
    EXPECT_FALSE(mgr.HasFinishGuide(3));
    mgr.FinishGuide(3);
    EXPECT_EQ(mgr.GetNextGuideInfo(), nullptr);
    EXPECT_EQ(mgr.GuideFinishList, (std::vector<int>{7, 9, 3}));

    // Init rebuilds the steps but keeps what is finished; a new process starts from the first step.
    auto old = mgr.GuideInfos[0];
    mgr.Init();
    EXPECT_NE(mgr.GuideInfos[0], old);
    EXPECT_EQ(mgr.GetNextGuideInfo(), nullptr);
    Kestro::app().Forget<BlockGuideMgr>();
    EXPECT_EQ(Kestro::app().Get<BlockGuideMgr>().GetNextGuideInfo()->id(), 7);

    // Without a wired sender a finish is still recorded.
    BlockGuideMgr::SetGuideEventSender(nullptr);
    Kestro::app().Get<BlockGuideMgr>().FinishGuide(7);
    EXPECT_TRUE(Kestro::app().Get<BlockGuideMgr>().HasFinishGuide(7));
}

TEST_F(BlockGuideMgrTest, RowParsingAndReset) {
    kestro::GameConfigGuide row;
    row.set_id(4);
    std::string board = Board({{0, 0}, {9, 9}});
    board[10 * 2 + 3] = '3'; // a ban cell that takes three clears
    row.set_board(board);
    row.set_shapes("[5, -1, 9, 101]");
    row.set_answer(R"([{"sid": 5, "x": 2, "y": 7}, {"sid": 101, "x": -1, "y": 0}])");
    row.set_txtinfo("LB_GUIDE_4");
    row.set_hasmask(true);
    row.set_delaytime(1.25f);
    GuideInfo info(row);

    ASSERT_EQ(info.board.size(), 10u);
    for (const auto& r : info.board)
        ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(info.board[0][0].life, 1);
    EXPECT_EQ(info.board[0][0].type, BlockType::normal);
    EXPECT_EQ(info.board[9][9].type, BlockType::normal);
    EXPECT_EQ(info.board[2][3].life, 3); // row 2, column 3
    EXPECT_EQ(info.board[2][3].type, BlockType::normal);
    EXPECT_EQ(info.board[0][1].life, 0);
    EXPECT_EQ(info.board[0][1].type, BlockType::empty);
    EXPECT_TRUE(info.board[2][3].icon.empty());
    EXPECT_EQ(info.shapes, (std::vector<int>{5, -1, 9, 101}));
    EXPECT_EQ(info.answer, (std::vector<Answer>{{5, 2, 7}, {101, -1, 0}}));
    EXPECT_EQ(info.id(), 4);
    EXPECT_EQ(info.txtInfo(), "LB_GUIDE_4");
    EXPECT_TRUE(info.hasMask());
    EXPECT_FLOAT_EQ(info.delayTime(), 1.25f);

    info.board[0][0] = kb::BlockInfo{};
    info.shapes.clear();
    info.Reset();
    EXPECT_EQ(info.board[0][0].type, BlockType::normal);
    EXPECT_EQ(info.shapes.size(), 4u);
}

TEST_F(BlockGuideMgrTest, FaultyRowTextsAreLoggedAndReadAsFarAsTheyGo) {
    struct Case {
        const char* board;
        const char* shapes;
        const char* answer;
        size_t filled, shapeCount, answers;
        bool logged;
    };
    const std::string full = Board({{1, 0}});
    std::string bad = full; // 101 characters, the first no digit
    bad[0] = 'x';
    bad += '1';
    const Case cases[] = {
        {full.c_str(), "[101, -1, -1]", "", 1, 3, 0, false}, // no answers: the step completes at once
        {"11", "[101, -1, -1]", "[]", 2, 3, 0, true},        // short board: the rest empty
        {bad.c_str(), "[101, -1, -1]", "[]", 1, 3, 0, true},
        {full.c_str(), "101", "[]", 1, 0, 0, true},
        {full.c_str(), "[101, \"a\", -1]", "[]", 1, 0, 0, true},
        {full.c_str(), "[101, -1", "[]", 1, 0, 0, true},
        {full.c_str(), "[101, -1, -1]", R"([{"sid": 101, "x": 1}])", 1, 3, 0, true},
        {full.c_str(), "[101, -1, -1]", R"([{"sid": 101, "x": 1, "y": 0}, 7])", 1, 3, 0, true},
        {full.c_str(), "[101, -1, -1]", R"({"sid": 101, "x": 1, "y": 0})", 1, 3, 0, true},
        {full.c_str(), "[101, -1, -1]", R"([{"sid": 101, "x": 1, "y": 0.5}])", 1, 3, 0, true},
    };
    for (const Case& c : cases) {
        got.errors.clear();
        kestro::GameConfigGuide row;
        row.set_board(c.board);
        row.set_shapes(c.shapes);
        row.set_answer(c.answer);
        GuideInfo info(row);
        size_t filled = 0;
        ASSERT_EQ(info.board.size(), 10u);
        for (const auto& r : info.board) {
            ASSERT_EQ(r.size(), 10u);
            for (const auto& cell : r)
                filled += cell.type == BlockType::normal;
        }
        EXPECT_EQ(filled, c.filled) << c.board;
        EXPECT_EQ(info.shapes.size(), c.shapeCount) << c.shapes;
        EXPECT_EQ(info.answer.size(), c.answers) << c.answer;
        EXPECT_EQ(!got.errors.empty(), c.logged) << c.board << " " << c.shapes << " " << c.answer;
    }
}

TEST_F(BlockGuideMgrTest, AnswerHighlightsItsCellsAndARefusedDropShowsItAgain) {
    LoadGuides(nlohmann::json::parse(
        R"([{"id": 1, "board": ")" + Board({{0, 9}}) +
        R"(", "shapes": "[9, 5, -1, -1]", "answer": "[{\"sid\": 5, \"x\": 2, \"y\": 7}]"}])"));
    auto info = Kestro::app().Get<BlockGuideMgr>().GetNextGuideInfo();
    ASSERT_TRUE(info);
    StartStep(*info);

    int answerIndex = 0;
    const Answer* a = info->NextAnswer(answerIndex, true);
    ASSERT_NE(a, nullptr);
    auto hint = kb::ShowGuideAnswer(panel, Places(), *a);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->from, &slots[1]);
    EXPECT_FALSE(hint->toHolder);
    EXPECT_EQ(hint->cells, (std::vector<CellPos>{{7, 2}, {8, 2}})); // x is the row, y the column
    EXPECT_EQ(hint->Target(), (CellPos{7, 2}));
    EXPECT_EQ(Highlighted(), hint->cells);

    // Elsewhere on the board, over the holder, or with the other shape: refused, and after each
    // refusal the same answer is shown again.
    const std::function<bool()> wrongDrops[] = {
        [&] { return DropOnCell(hint->shape, 2, 2); }, [&] { return DropOnHolder(hint->shape); },
        [&] { return DropOnCell(slots[0].Shape(), 7, 2); }, // the square would need row 3 as well
    };
    for (const auto& drop : wrongDrops) {
        EXPECT_FALSE(drop());
        EXPECT_FALSE(panel.hasBlockHighlight()); // a refused drop switches the highlight off
        a = info->NextAnswer(answerIndex, false);
        ASSERT_EQ(a, &info->answer[0]);
        hint = kb::ShowGuideAnswer(panel, Places(), *a);
        ASSERT_TRUE(hint);
        EXPECT_EQ(Highlighted(), (std::vector<CellPos>{{7, 2}, {8, 2}}));
    }
    EXPECT_FALSE(holder.HasShape());
    EXPECT_EQ(CountType(BlockType::normal), 1);

    ASSERT_TRUE(DropOnCell(hint->shape, 7, 2));
    EXPECT_EQ(info->board[2][7].type, BlockType::normal); // the step's own records were played on
    EXPECT_EQ(info->board[2][8].type, BlockType::normal);
    EXPECT_FALSE(slots[1].HasShape());
    EXPECT_EQ(info->NextAnswer(answerIndex, true), nullptr); // the step is complete
}

TEST_F(BlockGuideMgrTest, HolderAnswerPointsAtTheHolderWhichTakesTheShape) {
    LoadGuides(nlohmann::json::parse(
        R"([{"id": 1, "board": ")" + Board({}) +
        R"(", "shapes": "[101, -1, -1, -1]", "answer": "[{\"sid\": 101, \"x\": -1, \"y\": 3}]"}])"));
    auto info = Kestro::app().Get<BlockGuideMgr>().GetNextGuideInfo();
    StartStep(*info);
    panel.Cell(5, 5).SetHighlight(true); // left over: it would keep the holder shut

    int answerIndex = 0;
    auto hint = kb::ShowGuideAnswer(panel, Places(), *info->NextAnswer(answerIndex, true));
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->toHolder);
    EXPECT_TRUE(hint->cells.empty());
    EXPECT_FALSE(panel.hasBlockHighlight());

    EXPECT_FALSE(DropOnCell(hint->shape, 3, 3)); // no cell takes it
    ASSERT_TRUE(DropOnHolder(slots[0].Shape()));
    ASSERT_TRUE(holder.HasShape());
    EXPECT_EQ(holder.Shape()->info().id, 101);
    EXPECT_EQ(CountType(BlockType::normal), 0);
    EXPECT_EQ(info->NextAnswer(answerIndex, true), nullptr);
}

TEST_F(BlockGuideMgrTest, AnAnswerTheBoardCannotShowEndsTheStep) {
    struct Case {
        const char* what;
        const char* shapes;
        Answer answer;
    };
    const Case cases[] = {
        {"shape not waiting", "[9, -1, -1, -1]", {5, 2, 7}},
        {"a cell taken", "[5, -1, -1, -1]", {5, 4, 3}}, // (3, 4) is filled
        {"a cell off the board", "[5, -1, -1, -1]", {5, 0, 9}},
        {"anchor off the board", "[5, -1, -1, -1]", {5, 10, 0}},
    };
    for (const Case& c : cases) {
        LoadGuides(nlohmann::json::parse(R"([{"id": 1, "board": ")" + Board({{3, 4}}) + R"(", "shapes": ")" +
                                         c.shapes + R"("}])"));
        auto info = Kestro::app().Get<BlockGuideMgr>().GetNextGuideInfo();
        StartStep(*info);
        int answerIndex = 0;
        EXPECT_EQ(info->NextAnswer(answerIndex, true), nullptr) << "no answers at all";
        panel.Cell(0, 0).SetHighlight(true);
        EXPECT_FALSE(kb::ShowGuideAnswer(panel, Places(), c.answer)) << c.what;
        EXPECT_FALSE(panel.hasBlockHighlight()) << c.what; // nothing half-shown
    }

    // Past the end of the list: no answer, the step is complete.
    GuideInfo info(kestro::GameConfigGuide{});
    info.answer = {{5, 2, 7}};
    int index = 1;
    EXPECT_EQ(info.NextAnswer(index, true), nullptr);
    // A drop refused before any hint was shown (a tap on the shape as the screen opens) shows the
    // first answer: the step is not complete before its placement was made.
    index = 0;
    EXPECT_EQ(info.NextAnswer(index, false), &info.answer[0]);
    EXPECT_EQ(index, 1);
}

} // namespace
