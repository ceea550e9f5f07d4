#pragma once
// Shared set-up for the board and shape tests: a small catalogue compiled from JSON, a board over
// saved rows, three slots and the holder, and a record of what the board told its owner.
#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableCompiler.h"
#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/GamePanel.h"
#include "util/LogUtil.h"
#include "util/Message.h"
#include "util/Random.h"

namespace kbtest {

// Shapes: 101 single, 1/2 bar2, 3/4 bar3, 9 square2, 11..14 corner3, 20 plus (hard only).
inline const char* kTestShapes = R"({"shapes": [
    {"id": 101, "grid": ["#"]},
    {"id": 1, "grid": ["##"], "rotations": [2]},
    {"id": 3, "grid": ["###"], "rotations": [4]},
    {"id": 9, "grid": ["##", "##"]},
    {"id": 11, "grid": ["#.", "##"], "rotations": [12, 13, 14]},
    {"id": 20, "grid": [".#.", "###", ".#."], "onlyHell": true}]})";
inline const char* kTestRates = R"({"normalScores": [0, 100, 500], "hellScores": [0, 50],
  "rows": [
    {"shape": 101, "normal": [10, 20, 30], "hell": [1, 2]},
    {"shape": 1, "normal": [1, 1, 1], "hell": [1, 1]},
    {"shape": 3, "normal": [1, 1, 1], "hell": [1, 1]},
    {"shape": 9, "normal": [1, 1, 1], "hell": [1, 1]},
    {"shape": 11, "normal": [1, 1, 1], "hell": [1, 1]},
    {"shape": 20, "normal": [0, 0, 0], "hell": [7, 8]}]})";

inline void LoadTables(const std::string& shapes = kTestShapes, const std::string& rates = kTestRates) {
    using nlohmann::json;
    std::map<std::string, json> tables{{"blockInfos", json::parse(shapes)}};
    if (!rates.empty())
        tables["blockCreateRates"] = json::parse(rates);
    kb::GameConfig::Reset();
    ASSERT_TRUE(kb::GameConfig::LoadData(kb::configc::EncodeFile(kb::configc::CompileTables(tables))));
    Kestro::app().Forget<kb::BlockFactory>(); // the catalogue is built from the tables on first use
}

struct Captured {
    std::vector<int> scores;
    std::vector<std::array<float, 3>> targets;
    std::vector<std::string> sounds;
    std::vector<std::string> errors;
};

class PanelView : public kb::IGamePanelView {
public:
    explicit PanelView(Captured& c) : c_(c) {}
    void PlaySound(std::string_view name) override { c_.sounds.emplace_back(name); }

private:
    Captured& c_;
};

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::LogUtil::SetQuiet(true);
        Kestro::LogUtil::SetSink(
            [](Kestro::LogUtil::Level level, const std::string& line, void* user) {
                if (level == Kestro::LogUtil::Level::Error)
                    static_cast<Captured*>(user)->errors.push_back(line);
            },
            &got);
        Kestro::Random::Seed(12345);
        LoadTables();
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Normal);
        Kestro::Message::AddListener<kb::MsgType::ScoreGet>(
            this, "score", [this](int points) { got.scores.push_back(points); });
        Kestro::Message::AddListener<kb::MsgType::FlyPuzzleTarget>(
            this, "target", [this](const kb::MsgFlyPuzzleTarget& m) {
                got.targets.push_back({m.fromPos.x, m.fromPos.y, m.fromPos.z});
            });
        rows.assign(10, std::vector<kb::BlockInfo>(10));
        panel.SetView(&view);
        panel.SetRotateSpender(
            [this](int n, std::string_view src) { rotateSpent.emplace_back(n, std::string(src)); });
    }
    void TearDown() override {
        Kestro::Message::RemoveListener<kb::MsgType::ScoreGet>(this, "score");
        Kestro::Message::RemoveListener<kb::MsgType::FlyPuzzleTarget>(this, "target");
        Kestro::app().Forget<kb::BlockFactory>();
        kb::GameConfig::Reset();
        Kestro::LogUtil::SetSink(nullptr, nullptr);
        Kestro::LogUtil::SetQuiet(false);
    }

    // Starts a game over the saved rows with the given [slot 0, slot 1, slot 2, holder] list.
    void Start(const std::vector<int>& prepare, int puzzleMode = -1) {
        panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, rows, prepare, puzzleMode);
    }

    // Fills cells from text rows: '#' a filled single-life cell, '2'..'9' a ban cell with that life.
    void Fill(const std::vector<std::string>& picture) {
        for (size_t y = 0; y < picture.size(); ++y)
            for (size_t x = 0; x < picture[y].size(); ++x) {
                char ch = picture[y][x];
                if (ch == '.')
                    continue;
                auto& info = rows[y][x];
                info.life = ch == '#' ? 1 : ch - '0';
                info.type = kb::BlockType::normal;
                panel.Cell(static_cast<int>(x), static_cast<int>(y)).SetInfo(&info);
            }
    }
    void FillCell(int x, int y, int life = 1) {
        rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = kb::BlockInfo{life, "", kb::BlockType::normal};
        panel.Cell(x, y).SetInfo(&rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    }

    kb::BlockType TypeAt(int x, int y) const { return panel.Cell(x, y).curType(); }
    int CountType(kb::BlockType t) const {
        int n = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                n += panel.Cell(x, y).curType() == t;
        return n;
    }

    // Drags a shape so that its anchor cell lies over board cell (x, y) (the default layout has
    // 100-unit cells from the screen origin) and moves it there.
    void DragTo(const kb::BlockShapePtr& s, float x, float y) {
        s->SetScreenOrigin({x * 100.0f, y * 100.0f}, 100.0f);
        panel.OnBlockMove(s);
    }
    // Picks up the shape of a slot, moves it over (x, y) and drops it; a placement's points are
    // kept in got.scores.
    kb::TurnResult Place(kb::IBlockHolder& from, int x, int y) {
        auto s = from.Shape();
        panel.OnBlockBegin(s);
        DragTo(s, static_cast<float>(x), static_cast<float>(y));
        kb::TurnResult r = panel.Drop(s);
        if (r.kind == kb::TurnResult::Kind::Placed)
            got.scores.push_back(r.points);
        return r;
    }

    kb::GamePanel::Rows rows;
    kb::GamePanel panel;
    std::array<kb::BlockCreater, 3> slots;
    kb::BlockTemp holder;
    Captured got;
    PanelView view{got};
    std::vector<std::pair<int, std::string>> rotateSpent;
};

} // namespace kbtest
