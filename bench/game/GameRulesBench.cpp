// The board rules on the shipped catalogue: the fit test of every shape over a whole board, and one
// full placement (pick up, preview, drop, clear, count) on a mid-game board.
#include <fstream>
#include <iterator>
#include <string>

#include <benchmark/benchmark.h>

#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/GamePanel.h"
#include "rules/game/Verdicts.h"
#include "util/LogUtil.h"
#include "util/Random.h"

namespace {

using kb::BlockInfo;
using kb::BlockType;

bool LoadShipped() {
    static bool loaded = [] {
        Kestro::LogUtil::SetQuiet(true);
        std::ifstream in(std::string(KB_BENCH_BUILD_DIR) + "/generated/assets/GameConfig", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return kb::GameConfig::LoadData(bytes);
    }();
    return loaded;
}

// A board from a picture: '#' filled, '.' free.
void Paint(kb::GamePanel::Rows& rows, const char* const picture[10]) {
    rows.assign(10, std::vector<BlockInfo>(10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (picture[y][x] == '#')
                rows[y][x] = BlockInfo{1, "", BlockType::normal};
}

// About half full, ragged, as boards look some twenty placements into a game. Row 9 lacks three
// cells at x = 7..9, which the placed bar fills.
const char* const kMidGame[10] = {
    "..........", //
    "#.........", //
    "##....#...", //
    "##...###..", //
    "###..###.#", //
    "####.##..#", //
    "#####.#.##", //
    "######.###", //
    "#.####.###", //
    "#######...", //
};

void BM_FitTestWholeCatalogue(benchmark::State& state) {
    if (!LoadShipped()) {
        state.SkipWithError("no GameConfig");
        return;
    }
    Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Hell);
    const auto& list = Kestro::app().Get<kb::BlockFactory>().List(kb::GameType::Hell);
    kb::GamePanel::Rows rows;
    const char* const full[10] = {"##########", "##########", "##########", "##########", "##########",
                                  "##########", "##########", "##########", "##########", "#########."};
    Paint(rows, state.range(0) == 0 ? kMidGame : full);
    kb::GamePanel panel;
    panel.ResetGame(rows, {-1, -1, -1, -1});
    for (auto* rec : list)
        rec->shapePosList(); // parsed once, as in play
    for (auto _ : state) {
        int fits = 0;
        for (auto* rec : list)
            fits += panel.CheckShapeCanPut(*rec, false);
        benchmark::DoNotOptimize(fits);
    }
    state.counters["shapes"] = static_cast<double>(list.size());
    state.SetLabel(state.range(0) == 0 ? "mid-game board" : "nearly full board (full scans)");
}
BENCHMARK(BM_FitTestWholeCatalogue)->Arg(0)->Arg(1);

void BM_FullPlacement(benchmark::State& state) {
    if (!LoadShipped()) {
        state.SkipWithError("no GameConfig");
        return;
    }
    const bool refill = state.range(0) == 1;
    auto& factory = Kestro::app().Get<kb::BlockFactory>();
    factory.SetGameType(kb::GameType::Normal);
    Kestro::Random::Seed(42);
    kb::GamePanel::Rows rows, start;
    Paint(start, kMidGame);
    rows = start;
    std::array<kb::BlockCreater, 3> slots;
    kb::BlockTemp holder;
    kb::GamePanel panel;
    panel.InitGame({&slots[0], &slots[1], &slots[2]}, &holder, rows, {3, 9, 19, -1});
    auto placeOnce = [&] {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                rows[y][x] = start[y][x]; // the cells keep referring to these records
        if (refill) {
            slots[1].Clear();
            slots[2].Clear();
        }
        auto shape = slots[0].CreateShape(3, 0, false); // bar3 across x = 7..9 of row 9
        panel.OnBlockBegin(shape);
        shape->SetScreenOrigin({700.0f, 900.0f}, 100.0f);
        panel.OnBlockMove(shape);
        bool placed = panel.OnDropBlock(shape);
        if (refill) {
            slots[1].CreateShape(9, 0, false); // put the board back to one shape left waiting
            slots[2].CreateShape(19, 0, false);
        }
        return placed;
    };
    // The measured placement really lands and clears row 9.
    if (!placeOnce() || rows[9][0].type != BlockType::empty || rows[9][9].type != BlockType::empty) {
        state.SkipWithError("the placement did not clear row 9");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(placeOnce());
    state.SetLabel(refill ? "last waiting shape: three new draws" : "two shapes still waiting");
}
BENCHMARK(BM_FullPlacement)->Arg(0)->Arg(1);

// The game-over verdict as a bot calls it after every move: three waiting shapes and the holder over a
// board picture, rotate mode off (0) or on (1, every orientation walked).
void BM_JudgeMidGame(benchmark::State& state) {
    if (!LoadShipped()) {
        state.SkipWithError("no GameConfig");
        return;
    }
    auto& factory = Kestro::app().Get<kb::BlockFactory>();
    factory.SetGameType(kb::GameType::Normal);
    std::vector<std::string_view> picture(kMidGame, kMidGame + 10);
    const kb::BoardCells board = kb::BoardCells::Picture(picture);
    kb::Waiting w;
    w.places = {factory.GetShapeInfo(10), factory.GetShapeInfo(19), factory.GetShapeInfo(7),
                factory.GetShapeInfo(15)};
    const auto lookup = factory.Lookup();
    const kb::JudgeRules rules{state.range(0) == 1, false};
    for (auto _ : state)
        benchmark::DoNotOptimize(kb::Judge(board, w, rules, lookup));
    state.SetLabel(rules.rotateMode ? "rotate mode" : "as they are");
}
BENCHMARK(BM_JudgeMidGame)->Arg(0)->Arg(1);

// Every legal move of three shapes and the holder, every orientation: a bot's move list.
void BM_LegalPlacements(benchmark::State& state) {
    if (!LoadShipped()) {
        state.SkipWithError("no GameConfig");
        return;
    }
    auto& factory = Kestro::app().Get<kb::BlockFactory>();
    factory.SetGameType(kb::GameType::Normal);
    std::vector<std::string_view> picture(kMidGame, kMidGame + 10);
    const kb::BoardCells board = kb::BoardCells::Picture(picture);
    std::array<const kb::BlockShapeInfo*, 4> places{factory.GetShapeInfo(11), factory.GetShapeInfo(3),
                                                    factory.GetShapeInfo(19), factory.GetShapeInfo(101)};
    const auto lookup = factory.Lookup();
    size_t moves = 0;
    for (auto _ : state) {
        auto list = kb::LegalPlacements(board, places, true, lookup);
        moves = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_LegalPlacements);

} // namespace
