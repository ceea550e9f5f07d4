// The table compiler: derived rotation records, and every refusal names the offending row.
#include "TableCompiler.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rules/config/GameConfig.h"

using kb::configc::CompileTables;
using kb::configc::ConfigError;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Wraps a bare list in the object form that the blockInfos table expects.
json Shapes(json list) {
    return json{{"shapes", std::move(list)}};
}

// Turns a compile into text that can be compared: the refusal message, or "(accepted)" when
// nothing was thrown. Only ConfigError is caught; any other exception escapes and fails the test.
std::string RefusalOf(const std::map<std::string, json>& tables) {
    try {
        CompileTables(tables);
    } catch (const ConfigError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(ConfigcTest, DerivesClockwiseQuarterTurnsWithTextsFromTheOrigin) {
    // An L drawn with its foot to the right; on screen (y down) a clockwise turn maps (x, y) to (-y, x).
    auto root = CompileTables({{"blockInfos", Shapes(json::parse(R"([
        {"id": 1, "grid": ["#.", "#.", "##"], "rotations": [2, 3, 4]},
        {"id": 9, "cells": "0:0,1:0,0:1,1:1"},
        {"id": 5, "grid": [".#", "#."], "rotations": [6], "onlyHell": true}])"))}});
    // Three source shapes become seven records: ids 1 to 4 from the first, 9 alone, then 5 and 6.
    // Each turned record follows its source shape.
    ASSERT_EQ(root.blockinfos_size(), 7);
    // Cells are listed by x, then y, relative to the first one. Turning the first shape gives
    // (0,0), (-1,0), (-2,0), (-2,1); sorted, the first is (-2,0), and subtracting it yields 0:0,
    // 0:1, 1:0, 2:0, the second text. This is why a y can be negative, as in the last one.
    const char* expected[] = {
        "0:0,0:1,0:2,1:2",  // #. / #. / ##
        "0:0,0:1,1:0,2:0",  // ### / #..
        "0:0,1:0,1:1,1:2",  // ## / .# / .#
        "0:0,1:0,2:-1,2:0", // ..# / ###
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root.blockinfos(i).shape(), expected[i]) << i;
        EXPECT_EQ(root.blockinfos(i).id(), i + 1);
        // Each record names the id of its next clockwise turn, and the last closes the ring: 1, 2,
        // 3, 4, then 1 again.
        EXPECT_EQ(root.blockinfos(i).block_rotate(), i == 3 ? 1 : i + 2);
        EXPECT_EQ(root.blockinfos(i).value(), 4);
        EXPECT_FALSE(root.blockinfos(i).onlyhell());
    }
    EXPECT_EQ(root.blockinfos(4).block_rotate(), 9); // symmetric shape: its own rotation, no turn
    // The grid's cells are (1,0) and (0,1). In x order (0,1) comes first and becomes the origin,
    // so the other lands at 1:-1; a turn maps that to 1:1.
    EXPECT_EQ(root.blockinfos(5).shape(), "0:0,1:-1");
    EXPECT_EQ(root.blockinfos(6).shape(), "0:0,1:1");
    // A derived rotation inherits onlyHell from its source shape.
    EXPECT_TRUE(root.blockinfos(6).onlyhell());
    // rfind with position 0 tests for a prefix, so every text must begin at the origin cell.
    for (const auto& b : root.blockinfos())
        EXPECT_EQ(b.shape().rfind("0:0", 0), 0u) << b.id();
}

TEST(ConfigcTest, RefusesBadTablesNamingTheRow) {
    // Three shapes that make seven records. Weight rows are counted per shape, not per record, and
    // are matched by the shape's first id: 1, 2 and 4.
    const json okShapes = Shapes(json::parse(R"([
        {"id": 1, "grid": ["#"]}, {"id": 2, "grid": ["##"], "rotations": [3]},
        {"id": 4, "grid": [".#.", "###"], "rotations": [5, 6, 7], "onlyHell": true}])"));
    // Two score bands per mode, starting at 0 and 100 in normal and at 0 and 50 in hell, so each
    // plain weight list needs exactly two numbers.
    auto rates = [](const std::string& rows) {
        return json::parse(R"({"normalScores": [0, 100], "hellScores": [0, 50], "rows": )" + rows + "}");
    };
    // Shape 4 is onlyHell, so its normal weights must both be 0.
    const std::string goodRows = R"([{"shape": 1, "normal": [1, 2], "hell": [1, 1]},
        {"shape": 2, "normal": [3, 4], "hell": [1, 1]}, {"shape": 4, "normal": [0, 0], "hell": [2, 2]}])";
    // The baseline has to compile first; otherwise the cases built from these tables could be
    // refused for a reason other than the one they name.
    ASSERT_EQ(RefusalOf({{"blockInfos", okShapes}, {"blockCreateRates", rates(goodRows)}}), "(accepted)");

    // Each entry of message is a fragment that the refusal must contain, usually the row and then
    // the reason; what only labels a failed check.
    struct Case {
        const char* what;
        std::map<std::string, json> tables;
        std::vector<std::string> message;
    };
    // The first two cases break the rotation ring from both sides. A three-cell corner needs four
    // turns to return, so two ids leave it open; a two-cell bar is back after two, so four ids
    // repeat it. In the bands case the weights are given as [score, weight] pairs, and the first
    // pair starts at 10, leaving scores below that uncovered. In the hard-only case the stray 1 is
    // the second normal weight, hence the score of 100 in its message.
    const std::vector<Case> cases = {
        {"cycle too short",
         {{"blockInfos", Shapes(json::parse(R"([{"id": 1, "grid": ["#.", "##"], "rotations": [2]}])"))}},
         {"shape 1 (id 1)", "does not close"}},
        {"cycle too long",
         {{"blockInfos", Shapes(json::parse(R"([{"id": 8, "grid": ["##"], "rotations": [2, 3, 4]}])"))}},
         {"shape 1 (id 8)", "repeats after 2"}},
        {"duplicate rotation id",
         {{"blockInfos", Shapes(json::parse(
                             R"([{"id": 1, "grid": ["#"]}, {"id": 3, "grid": ["##"], "rotations": [1]}])"))}},
         {"shape 2 (id 3)", "duplicate id 1"}},
        {"duplicate row id",
         {{"starBoxs", json::parse(R"([{"id": 1, "starNeed": 5}, {"id": 2}, {"id": 1, "rwVal": 3}])")}},
         {"starBoxs.json row 3 (id 1)", "duplicate id 1"}},
        {"normal after hard-only",
         {{"blockInfos", Shapes(json::parse(
                             R"([{"id": 1, "grid": ["#"], "onlyHell": true}, {"id": 2, "grid": ["#."]}])"))}},
         {"shape 2 (id 2)", "onlyHell"}},
        {"bands not from 0",
         {{"blockInfos", okShapes},
          {"blockCreateRates", rates(R"([{"shape": 1, "normal": [1, 2], "hell": [1, 1]},
              {"shape": 2, "normal": [[10, 3]], "hell": [1, 1]}, {"shape": 4, "normal": [0, 0], "hell": [2, 2]}])")}},
         {"row 2 (shape 2).normal", "start at score 10"}},
        {"shared scores not from 0",
         {{"blockInfos", okShapes},
          {"blockCreateRates", json::parse(R"({"normalScores": [5], "hellScores": [0], "rows": []})")}},
         {"score 5"}},
        {"too few rows",
         {{"blockInfos", okShapes},
          {"blockCreateRates", rates(R"([{"shape": 1, "normal": [1, 2], "hell": [1, 1]},
              {"shape": 2, "normal": [3, 4], "hell": [1, 1]}])")}},
         {"2 weight rows for 3 shapes", "shape id 4 has no row"}},
        {"rows out of order",
         {{"blockInfos", okShapes},
          {"blockCreateRates", rates(R"([{"shape": 2, "normal": [1, 2], "hell": [1, 1]},
              {"shape": 1, "normal": [3, 4], "hell": [1, 1]}, {"shape": 4, "normal": [0, 0], "hell": [2, 2]}])")}},
         {"row 1 (shape 2)", "shape 1 stands at this position"}},
        {"hard-only weighs in normal",
         {{"blockInfos", okShapes},
          {"blockCreateRates", rates(R"([{"shape": 1, "normal": [1, 2], "hell": [1, 1]},
              {"shape": 2, "normal": [3, 4], "hell": [1, 1]}, {"shape": 4, "normal": [0, 1], "hell": [2, 2]}])")}},
         {"row 3 (shape 4)", "weighs 1 in normal mode from score 100"}},
        {"weights without the shape table", {{"blockCreateRates", rates("[]")}}, {"needs blockInfos.json"}},
        {"weights not matching the scores",
         {{"blockInfos", okShapes},
          {"blockCreateRates", rates(R"([{"shape": 1, "normal": [1], "hell": [1, 1]},
              {"shape": 2, "normal": [3, 4], "hell": [1, 1]}, {"shape": 4, "normal": [0, 0], "hell": [2, 2]}])")}},
         {"row 1 (shape 1).normal", "1 weights for 2 score bands"}},
        {"cell text not a number",
         {{"blockInfos", Shapes(json::parse(R"([{"id": 1, "cells": "0:0,x:1"}])"))}},
         {"shape 1 (id 1)", "\"x\" is not a whole number"}},
        {"unknown member",
         {{"levelExps", json::parse(R"([{"id": 1, "exp": 10, "rwStar": [1]}])")}},
         {"levelExps.json row 1", "unknown member \"rwStar\""}},
        {"unknown table", {{"levelExp", json::array()}}, {"levelExp.json", "no such table"}},
    };
    // A case that is wrongly accepted also fails here, because "(accepted)" contains none of the
    // expected fragments.
    for (const auto& c : cases) {
        std::string msg = RefusalOf(c.tables);
        for (const auto& part : c.message)
            EXPECT_THAT(msg, HasSubstr(part)) << c.what;
    }
}

TEST(ConfigcTest, WritesRequiredFieldsAndOnlyTheGivenRewardAmounts) {
    auto root = CompileTables({
        {"shops",
         json::parse(
             R"([{"id": 1, "name": "x", "rewards": [{"type": 2, "value": 0}, {"type": 1, "min": 1, "max": 3}]}])")},
        {"constants", json::parse(R"({"StarBoxRwBit": 0.75})")},
        {"levelExps", json::parse(R"([{"id": 1}])")},
        {"guides",
         json::parse(
             R"([{"id": 1, "board": "0000000000", "shapes": "101", "hasMask": true, "delayTime": 0.5}])")},
        {"puzzles", json::parse(R"([{"id": 3, "type": 2, "board": "1111111110", "targets": "9:0"}])")},
    });
    // The result goes through the encoded bytes and the game's own loader, so the checks below see
    // what the game would read, not the compiler's in-memory tables.
    std::string bytes = kb::configc::EncodeFile(root);
    // GameConfig holds shared static state, so it is emptied before loading and again at the end
    // of the test.
    kb::GameConfig::Reset();
    ASSERT_TRUE(kb::GameConfig::LoadData(bytes));
    const auto& cfg = kb::GameConfig::getConfig();
    const auto& shop = cfg.shops(0);
    EXPECT_TRUE(shop.has_onsaletag()); // written although the source leaves it out
    EXPECT_TRUE(shop.has_shoptype());
    // The first reward gives value as 0, and that must still count as given, while its missing min
    // must not. The second gives min and max but no value, the opposite case.
    EXPECT_TRUE(kestro::valueSpecified(shop.rewards(0)));
    EXPECT_FALSE(kestro::minSpecified(shop.rewards(0)));
    EXPECT_FALSE(kestro::valueSpecified(shop.rewards(1)));
    EXPECT_EQ(shop.rewards(1).max(), 3);
    EXPECT_TRUE(cfg.has_constants());
    // The source sets just one constant, yet the others checked here and in the tables below, such
    // as exp, txtinfo and answer, must be present too.
    EXPECT_TRUE(cfg.constants().has_type_rotate());
    EXPECT_FLOAT_EQ(cfg.constants().starboxrwbit(), 0.75f);
    EXPECT_TRUE(cfg.levelexps(0).has_exp());
    ASSERT_EQ(cfg.guides_size(), 1);
    EXPECT_FLOAT_EQ(cfg.guides(0).delaytime(), 0.5f);
    EXPECT_TRUE(cfg.guides(0).has_txtinfo());
    ASSERT_EQ(cfg.puzzles_size(), 1);
    EXPECT_EQ(cfg.puzzles(0).targets(), "9:0");
    EXPECT_TRUE(cfg.puzzles(0).has_answer());
    kb::GameConfig::Reset();
}

TEST(ConfigcTest, TheShippedSourcesCompile) {
    // The test needs this variable to find the real tables; without it the test fails instead of
    // skipping.
    const char* src = std::getenv("KB_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    auto root = kb::configc::CompileDirectory(std::string(src) + "/assets/config");
    // Lower bounds, not exact counts, so adding shapes or levels does not break the test.
    EXPECT_GE(root.blockinfos_size(), 20);
    // Source weights are written one row per shape, but the compiled table must have as many rate
    // records as block records, derived rotations included.
    EXPECT_EQ(root.blockcreaterates_size(), root.blockinfos_size());
    EXPECT_GE(root.levelexps_size(), 50);
}

} // namespace
