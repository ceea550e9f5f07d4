// Shape records, the catalogue by mode, weight bands and the weighted pick.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "defs/App.h"
#include "rules/game/RandomUtils.h"

using kb::BlockFactory;
using kb::GameType;
using kb::RandomUtils;
using kb::ShapePos;

namespace {

// Adds a way to replace the fixture's tables with hand-built weight rows, for cases such as
// hard-only shapes that have weight in normal mode.
class BlockFactoryTest : public kbtest::CoreFixture {
protected:
    // A weights table built directly, so it can hold what the table compiler refuses.
    struct Band {
        // rate is the weight a shape gets, and score is the lowest score from which the band
        // applies.
        int rate, score;
    };
    // Each row belongs to the shape at the same position in the table and holds its normal bands
    // first, its hard-mode bands second. With shapes left at 0 only the weights can be tested, as
    // there is nothing to draw.
    void LoadRates(const std::vector<std::pair<std::vector<Band>, std::vector<Band>>>& rows, int shapes = 0) {
        kestro::GameConfigAll root;
        for (int i = 0; i < shapes; ++i) {
            auto* b = root.add_blockinfos();
            // Four shapes get the ids 101, 1, 2 and 3. The last two are hard-only, so the Normal
            // list has two entries and the Hell list four.
            b->set_id(i == 0 ? 101 : i);
            b->set_shape("0:0");
            b->set_block_rotate(b->id());
            b->set_onlyhell(i >= 2);
        }
        for (const auto& [normal, hell] : rows) {
            auto* r = root.add_blockcreaterates();
            for (auto b : normal) {
                auto* n = r->add_normalrates();
                n->set_rate(b.rate);
                n->set_score(b.score);
            }
            for (auto b : hell) {
                auto* h = r->add_hellrates();
                h->set_rate(b.rate);
                h->set_score(b.score);
            }
        }
        kb::GameConfig::Reset();
        ASSERT_TRUE(kb::GameConfig::LoadData(kb::configc::EncodeFile(root)));
        // The factory is dropped after the new tables are in place, so the next Get builds one
        // from them. Tests must therefore fetch the factory after calling LoadRates.
        Kestro::app().Forget<BlockFactory>();
    }
};

TEST_F(BlockFactoryTest, ShapeTextParsing) {
    struct Case {
        const char* text;
        std::vector<ShapePos> cells;
    };
    // A coordinate that isn't a whole 32-bit number counts as 0 and its cell is kept: "2:y,1.5:1"
    // gives (2,0) and (0,1). Empty text gives no cells.
    const std::vector<Case> cases = {
        {"0:0,1:0,0:1", {{0, 0}, {1, 0}, {0, 1}}},
        {"0:0,-1:1", {{0, 0}, {-1, 1}}},
        {"0:0,x:1", {{0, 0}, {0, 1}}},
        {"0:0,2:y,1.5:1", {{0, 0}, {2, 0}, {0, 1}}},
        {"0:0,99999999999:2", {{0, 0}, {0, 2}}}, // outside 32 bits: not a number
        {"0:0,-2147483648:2147483647", {{0, 0}, {-2147483647 - 1, 2147483647}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockFactory::GetShapePos(c.text), c.cells) << c.text;

    // Cleared so that the count below covers only the next call. The half cell "3" becomes (3,0).
    got.errors.clear();
    EXPECT_EQ(BlockFactory::GetShapePos("0:0,3"), (std::vector<ShapePos>{{0, 0}, {3, 0}}));
    EXPECT_EQ(got.errors.size(), 1u); // a cell without ':' is a table fault: logged, never a crash
}

TEST_F(BlockFactoryTest, RecordsParseOnceAndKnowWhetherTheyRotate) {
    kb::BlockShapeInfo rec;
    rec.id = 5;
    rec.block_rotate = 5;
    rec.shape = "0:0,1:0";
    // block_rotate holds the id of the shape to turn into. Equal to the record's own id, 5 and 5,
    // it means the shape doesn't rotate.
    EXPECT_FALSE(rec.CanRotate());
    rec.block_rotate = 6;
    EXPECT_TRUE(rec.CanRotate());
    EXPECT_EQ(rec.shapePosList().size(), 2u);
    // Cells are parsed on the first call and kept, so changing the text of a record afterwards has
    // no effect on them.
    rec.shape = "0:0";
    EXPECT_EQ(rec.shapePosList().size(), 2u); // the cached cells stay
}

TEST_F(BlockFactoryTest, CatalogueListsPerMode) {
    auto& f = Kestro::app().Get<BlockFactory>();
    auto ids = [&](GameType t) {
        std::vector<int> v;
        for (auto* r : f.List(t))
            v.push_back(r->id);
        return v;
    };
    // Lists keep the order of the table. Shape 20 is the only hard-only one and stands last, which
    // is why the Normal list can be written as everything but the final entry.
    const std::vector<int> all = {101, 1, 2, 3, 4, 9, 11, 12, 13, 14, 20};
    EXPECT_EQ(ids(GameType::Hell), all);
    EXPECT_EQ(ids(GameType::Guide), all);
    EXPECT_EQ(ids(GameType::Normal), std::vector<int>(all.begin(), all.end() - 1));
    EXPECT_EQ(ids(GameType::Editor), std::vector<int>{101});
    // Compares pointers, not contents: the modes list the same record object, so a change made
    // through one list shows in the others.
    EXPECT_EQ(f.List(GameType::Hell)[0], f.List(GameType::Editor)[0]); // one shared record
    EXPECT_EQ(f.BlockInfos().size(), 4u);

    EXPECT_EQ(f.GetShapeInfo(20), nullptr); // hard-only: not in the Normal list
    // GetShapeInfo searches the list of the current mode, so the same id that gave nullptr in
    // Normal is found after the switch.
    f.SetGameType(GameType::Hell);
    ASSERT_NE(f.GetShapeInfo(20), nullptr);
    EXPECT_EQ(f.GetShapeInfo(20)->value, 5);
    EXPECT_TRUE(f.GetShapeInfo(20)->onlyHell);
    // Code -1 means no block and 14 is taken as a shape id. Code -2 also yields a block, but the
    // test doesn't fix which.
    EXPECT_EQ(f.CreateFromCode(-1), nullptr);
    EXPECT_EQ(f.CreateFromCode(14)->info().id, 14);
    EXPECT_NE(f.CreateFromCode(-2), nullptr);
}

TEST(RandomUtilsTest, WeightedPick) {
    Kestro::Random::Seed(7);
    struct Case {
        std::vector<int32_t> w;
        int expected;
    };
    // At most one weight per case is above zero, so the answer doesn't depend on the draw and can
    // be repeated 200 times. All zeros give the last index; an empty list gives 0, which is not a
    // valid position in it.
    for (const auto& c :
         std::vector<Case>{{{0, 0, 5}, 2}, {{5, 0, 0}, 0}, {{0, 0, 0}, 2}, {{}, 0}, {{9}, 0}, {{0, 4}, 1}})
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(RandomUtils::GetRandomWeightedIndex(c.w), c.expected) << i;

    // The draw is over the closed range: a first draw of exactly the total passes every position.
    const std::vector<float> w = {5, 0, 0};
    // The draw is passed in to reach an edge that random numbers would hardly ever hit: 5 out of a
    // total of 5 runs through to index 2, while 4.999 stays at index 0.
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex(w, [](float total) { return total; }), 2);
    EXPECT_EQ(RandomUtils::GetRandomWeightedIndex(w, [](float) { return 4.999f; }), 0);
    for (int i = 0; i < 1000; ++i) {
        float r = RandomUtils::DrawClosed(3.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 3.0f);
    }

    // Integer and float weights give the same distribution: position i with w[i] / total.
    for (bool floats : {false, true}) {
        Kestro::Random::Seed(99);
        std::array<int, 3> hits{};
        for (int i = 0; i < 8000; ++i) {
            int k = floats ? RandomUtils::GetRandomWeightedIndex(std::vector<float>{1.0f, 2.0f, 5.0f})
                           : RandomUtils::GetRandomWeightedIndex(std::vector<int32_t>{1, 2, 5});
            ++hits[static_cast<size_t>(k)];
        }
        // The expected counts are 8000 times 1/8, 2/8 and 5/8. The tolerances are about five
        // standard deviations (roughly 30, 39 and 43), wide enough for chance but not for a wrong
        // weighting.
        EXPECT_NEAR(hits[0], 1000, 150);
        EXPECT_NEAR(hits[1], 2000, 200);
        EXPECT_NEAR(hits[2], 5000, 250);
    }
}

TEST_F(BlockFactoryTest, BandsFollowTheScore) {
    LoadRates({{{{10, 0}, {20, 100}, {30, 500}}, {{1, 0}, {2, 50}}},
               {{{7, 200}}, {{3, 0}}}}); // the second row has no band below 200
    struct Case {
        GameType mode;
        int score;
        std::vector<int32_t> weights;
    };
    // Weights gives one number per row, from the highest band whose score has been reached, or 0
    // if none has. At 199 the rows give 20 and 0; at 200 the second row's band starts and they
    // give 20 and 7. Guide reads the normal bands.
    const std::vector<Case> cases = {
        {GameType::Normal, 0, {10, 0}},     {GameType::Normal, 99, {10, 0}},
        {GameType::Normal, 100, {20, 0}},   {GameType::Normal, 199, {20, 0}},
        {GameType::Normal, 10000, {30, 7}}, {GameType::Guide, 100, {20, 0}},
        {GameType::Hell, 0, {1, 3}},        {GameType::Hell, 60, {2, 3}},
        {GameType::Normal, 200, {20, 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockFactory::Weights(c.mode, c.score), c.weights)
            << kb::ToString(c.mode) << " " << c.score;
}

TEST_F(BlockFactoryTest, DrawsUseTheScoreAndStayInsideTheModeList) {
    // Shapes 101, 1 (normal) and 2, 3 (hard only); the hard-only rows weigh in normal mode too,
    // which a real table must not do: those draws land past the Normal list and give no shape.
    LoadRates({{{{1, 0}, {0, 1000}}, {{0, 0}}},
               {{{0, 0}}, {{0, 0}}},
               {{{0, 0}, {5, 1000}}, {{0, 0}}},
               {{{0, 0}}, {{9, 0}}}},
              4);
    auto& f = Kestro::app().Get<BlockFactory>();
    int score = 0;
    // The source is read at each draw, so changing score below is enough and the factory need not
    // be told.
    f.SetScoreSource([&] { return score; });
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(f.RandomBlock()->info().id, 101);
    // The normal weights are now 0, 0, 5, 0, so each draw gives index 2, but the Normal list ends
    // at index 1.
    score = 1000;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(f.RandomBlock(), nullptr);
    // The hard-mode weights are 0, 0, 0, 9, which always picks index 3, the shape with id 3. All
    // four shapes are listed in this mode.
    f.SetGameType(GameType::Hell);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(f.RandomBlock()->info().id, 3);
}

TEST_F(BlockFactoryTest, EditorModeAlwaysGivesShape101) {
    auto& f = Kestro::app().Get<BlockFactory>();
    f.SetGameType(GameType::Editor);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(f.RandomBlock()->info().id, 101);
    EXPECT_EQ(f.CreateBlock(9), nullptr); // only 101 is listed there

    kbtest::LoadTables(R"({"shapes": [{"id": 7, "grid": ["#"]}]})", "");
    // Fetched again after the tables changed, and the mode is set again on this reference.
    auto& g = Kestro::app().Get<BlockFactory>();
    g.SetGameType(GameType::Editor);
    got.errors.clear();
    EXPECT_EQ(g.RandomBlock(), nullptr);
    // Comparing the whole vector also proves that the missing shape is reported once, with no
    // further errors.
    EXPECT_EQ(got.errors, std::vector<std::string>{"Block not found: id =101"});
}

TEST_F(BlockFactoryTest, ShapeViewsComeFromTheWiredCreator) {
    // Adds nothing but a type of its own, so the cast below can prove that the block came from the
    // creator and not from a built-in default.
    struct View : kb::BlockShape {
        using BlockShape::BlockShape;
    };
    auto& f = Kestro::app().Get<BlockFactory>();
    int made = 0;
    f.SetShapeCreator([&](kb::BlockShapeInfo& rec) {
        ++made;
        return std::make_shared<View>(rec);
    });
    // One block means one call to the creator. The cell count comes from the record of shape 11
    // that the creator was given.
    auto s = f.CreateBlock(11);
    EXPECT_EQ(made, 1);
    EXPECT_NE(dynamic_cast<View*>(s.get()), nullptr);
    EXPECT_EQ(s->CellCount(), 3);
}

} // namespace
