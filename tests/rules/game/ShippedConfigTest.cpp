// The shipped "GameConfig" as the build makes it: rotation cycles, weights and the other tables.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "util/LogUtil.h"

using kb::BlockFactory;
using kb::GameType;
using kb::ShapePos;

namespace {

// Makes two cell lists comparable whatever their order or offset: the cells are sorted by x, then
// y, and shifted so that the first lands on 0:0. For example (0,0), (-1,1), (0,1) becomes (0,0),
// (1,-1), (1,0), so y can still be negative. An empty list stays empty.
std::vector<ShapePos> Normalized(std::vector<ShapePos> cells) {
    std::sort(cells.begin(), cells.end(),
              [](ShapePos a, ShapePos b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    // A copy, not a reference: the loop rewrites the first cell too, and a reference would turn
    // into 0:0 before the other cells are shifted.
    const ShapePos o = cells.empty() ? ShapePos{} : cells.front();
    for (auto& c : cells)
        c = {c.x - o.x, c.y - o.y};
    return cells;
}

// A quarter turn clockwise on screen, where y grows downward: right becomes down.
std::vector<ShapePos> QuarterClockwise(const std::vector<ShapePos>& cells) {
    std::vector<ShapePos> out;
    // (1,0) goes to (0,1), and (0,1) to (-1,0). Turned cells can be negative and in another order,
    // so callers pass the result through Normalized before comparing.
    for (auto c : cells)
        out.push_back({-c.y, c.x});
    return out;
}

class ShippedConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("KB_BUILD_DIR");
        // Must stop here when the variable is unset, because building a std::string from a null
        // pointer below is undefined. The tests therefore need KB_BUILD_DIR to point at a finished
        // build.
        ASSERT_NE(build, nullptr);
        std::ifstream in(std::string(build) + "/generated/assets/GameConfig", std::ios::binary);
        ASSERT_TRUE(in) << "the build makes generated/assets/GameConfig";
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        kb::GameConfig::Reset();
        ASSERT_TRUE(kb::GameConfig::LoadData(bytes));
    }
    // The factory goes together with the configuration, so a later test does not find shape lists
    // made from the shipped tables.
    void TearDown() override {
        Kestro::app().Forget<BlockFactory>();
        kb::GameConfig::Reset();
    }
};

TEST_F(ShippedConfigTest, EveryRotationCycleClosesInsideEachModeList) {
    auto& f = Kestro::app().Get<BlockFactory>();
    for (GameType mode : {GameType::Normal, GameType::Hell, GameType::Guide}) {
        // GetShapeInfo takes no mode, so the factory has to be switched first for the lookup to
        // match the list being walked.
        f.SetGameType(mode);
        const auto& list = f.List(mode);
        ASSERT_FALSE(list.empty());
        for (const kb::BlockShapeInfo* start : list) {
            const kb::BlockShapeInfo* rec = start;
            size_t steps = 0;
            // Follows block_rotate from each shape until the same record comes back, compared by
            // pointer. A shape that turns into itself takes one step and must report that it
            // cannot rotate.
            do {
                const kb::BlockShapeInfo* next = f.GetShapeInfo(rec->block_rotate);
                ASSERT_NE(next, nullptr) << "shape " << rec->id << " rotates to " << rec->block_rotate
                                         << ", which is not in the " << kb::ToString(mode) << " list";
                EXPECT_EQ(Normalized(QuarterClockwise(rec->shapePosList())), Normalized(next->shapePosList()))
                    << "shape " << rec->id << " turned clockwise is not shape " << next->id;
                EXPECT_EQ(next->onlyHell, rec->onlyHell);
                rec = next;
                // Also guards the loop itself: a chain that runs into a cycle without its starting
                // shape would otherwise go round forever.
                ASSERT_LE(++steps, 4u) << "the cycle from " << start->id << " does not come back";
            } while (rec != start);
            EXPECT_EQ(start->CanRotate(), steps > 1);
        }
    }
}

TEST_F(ShippedConfigTest, RecordsAndWeightsAreConsistent) {
    const auto& cfg = kb::GameConfig::getConfig();
    auto& f = Kestro::app().Get<BlockFactory>();
    const auto& hell = f.List(GameType::Hell);
    const auto& normal = f.List(GameType::Normal);

    std::set<int> ids;
    std::set<std::vector<std::pair<int, int>>> baseShapes; // orientation-free: one per cycle
    bool sawHardOnly = false;
    // Weight rows are matched to shapes by position, not by id. The normal list therefore has to
    // be the front part of the hell list, with the hard-only shapes after it; one placed in the
    // middle would shift the weights of the shapes behind it.
    for (size_t k = 0; k < hell.size(); ++k) {
        const auto* rec = hell[k];
        EXPECT_TRUE(ids.insert(rec->id).second) << "duplicate id " << rec->id;
        EXPECT_EQ(rec->shape.rfind("0:0", 0), 0u) << rec->id;
        EXPECT_EQ(rec->value, static_cast<int>(rec->shapePosList().size())) << rec->id;
        if (rec->onlyHell) {
            sawHardOnly = true;
        } else {
            EXPECT_FALSE(sawHardOnly) << "normal shape " << rec->id << " after a hard-only one";
        }
        if (k < normal.size()) {
            EXPECT_EQ(normal[k], rec); // the K-th weight means the same shape in both modes
        }
        auto cells = rec->shapePosList();
        std::vector<std::pair<int, int>> smallest;
        // Takes the smallest of the four turned forms as the key, so all orientations of a shape
        // count once. A bar of two gives (0,0),(1,0) lying and (0,0),(0,1) standing; the second is
        // smaller and is the key for both. Mirror images are not merged.
        for (int turn = 0; turn < 4; ++turn) {
            auto n = Normalized(cells);
            std::vector<std::pair<int, int>> key;
            for (auto c : n)
                key.emplace_back(c.x, c.y);
            if (smallest.empty() || key < smallest)
                smallest = key;
            cells = QuarterClockwise(cells);
        }
        baseShapes.insert(smallest);
    }
    EXPECT_GE(baseShapes.size(), 20u);
    EXPECT_TRUE(sawHardOnly);
    EXPECT_EQ(f.List(GameType::Editor).size(), 1u);

    ASSERT_EQ(cfg.blockcreaterates_size(), static_cast<int>(hell.size()));
    for (size_t k = 0; k < hell.size(); ++k) {
        const auto& row = cfg.blockcreaterates(static_cast<int>(k));
        ASSERT_GT(row.normalrates_size(), 0);
        ASSERT_GT(row.hellrates_size(), 0);
        // The first band has to begin at 0, or a game that has just started would have no band to
        // draw from.
        EXPECT_EQ(row.normalrates(0).score(), 0);
        EXPECT_EQ(row.hellrates(0).score(), 0);
        if (hell[k]->onlyHell) {
            for (const auto& b : row.normalrates())
                EXPECT_EQ(b.rate(), 0) << "hard-only shape " << hell[k]->id;
        }
    }
    // Every band of every mode can draw something.
    for (GameType mode : {GameType::Normal, GameType::Hell})
        for (int score : {0, 500, 2000, 10000, 100000}) {
            auto w = BlockFactory::Weights(mode, score);
            int total = 0;
            // Both bounds are needed: there is a weight row for each hell shape, so in normal mode
            // weights beyond the shorter list must not count towards the total.
            for (size_t k = 0; k < w.size() && k < f.List(mode).size(); ++k)
                total += w[k];
            EXPECT_GT(total, 0) << kb::ToString(mode) << " " << score;
        }
}

TEST_F(ShippedConfigTest, ProgressionTablesArePresent) {
    const auto& cfg = kb::GameConfig::getConfig();
    ASSERT_GE(cfg.levelexps_size(), 50);
    for (int i = 0; i < cfg.levelexps_size(); ++i) {
        // Ids run from 1 without gaps, so level n sits at index n - 1. The experience may stay
        // equal from one level to the next but may not drop.
        EXPECT_EQ(cfg.levelexps(i).id(), i + 1);
        EXPECT_GT(cfg.levelexps(i).exp(), 0);
        EXPECT_GT(cfg.levelexps(i).rwstars_size(), 0);
        if (i > 0) {
            EXPECT_GE(cfg.levelexps(i).exp(), cfg.levelexps(i - 1).exp());
        }
    }
    ASSERT_GT(cfg.starboxs_size(), 0);
    ASSERT_TRUE(cfg.has_constants());
    const float bit = cfg.constants().starboxrwbit();
    EXPECT_GT(bit, 0.0f);
    EXPECT_LT(bit, 1.0f);
    EXPECT_EQ(cfg.constants().type_rotate(), 1);
    EXPECT_EQ(cfg.constants().type_magnet(), 2);
    std::set<std::string> shopTypes;
    for (const auto& s : cfg.shops()) {
        shopTypes.insert(s.shoptype());
        EXPECT_GT(s.rewards_size(), 0);
    }
    EXPECT_EQ(shopTypes, (std::set<std::string>{"Rotate", "Magnet"}));
    // The starting items have to be exactly the two item types fixed by the constants above, 1 and
    // 2. Being a set, it does not notice an item listed twice.
    std::set<int> initItems;
    for (const auto& i : cfg.inits())
        initItems.insert(i.itemid());
    EXPECT_EQ(initItems, (std::set<int>{1, 2}));
}

} // namespace
