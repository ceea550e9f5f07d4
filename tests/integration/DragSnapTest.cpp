// Every shape of the catalogue dragged onto the real app's board, headless, with the shipped ad
// settings (banner shown), on the default window and on a tall phone: a drop within half a cell of a
// cell's centre lands the whole shape on exactly its cells (on screen and in the save), a drop just
// past half a cell beyond the board's edge is refused.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "AppRun.h"
#include "Players.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"

namespace {

using kbtest::TempDir;

struct Shape {
    int id = 0;
    bool onlyHell = false;
    std::vector<kb::ShapePos> cells;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The shipped catalogue as the build compiled it (rotated records included), every mode's shapes.
const std::vector<Shape>& Catalogue() {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> out;
        std::ifstream in(kbtest::BuildDir() + "/generated/assets/GameConfig", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        kb::GameConfig::Reset();
        if (!kb::GameConfig::LoadData(bytes))
            return out;
        Kestro::app().Forget<kb::BlockFactory>();
        for (const kb::BlockShapeInfo* info :
             Kestro::app().Get<kb::BlockFactory>().List(kb::GameType::Hell)) {
            Shape s{info->id, info->onlyHell, info->shapePosList()};
            for (const kb::ShapePos& p : s.cells) {
                s.minX = std::min(s.minX, p.x);
                s.maxX = std::max(s.maxX, p.x);
                s.minY = std::min(s.minY, p.y);
                s.maxY = std::max(s.maxY, p.y);
            }
            out.push_back(std::move(s));
        }
        Kestro::app().Forget<kb::BlockFactory>();
        kb::GameConfig::Reset();
        return out;
    }();
    return shapes;
}

struct Screen {
    const char* name;
    int width, height; // window pixels
    float logicalHeight;
    // Every shape at every accepted offset; otherwise each shape at one of them in turn (the tall
    // phone draws four times the pixels per frame, and its board cell is the shape's own size).
    bool everyOffset;
};
const Screen kScreens[] = {{"Default540x960", 540, 960, 1920, true},
                           {"Tall1080x2400", 1080, 2400, 2400, false}};

// The game screen's layout with the banner (kbtest::GameLayout); the test checks it against the pixels.
using Layout = kbtest::GameLayout;

struct Offset {
    float dx, dy; // in cells, from the target cell's centre
};
// Accepted: every value on each axis once.
const Offset kAccepted[] = {{0, 0}, {0.3f, 0.3f}, {-0.3f, -0.3f}, {0.49f, -0.49f}, {-0.49f, 0.49f}};
// Refused: just past half a cell, out over each edge of the board.
const Offset kRefused[] = {{0.51f, 0}, {-0.51f, 0}, {0, 0.51f}, {0, -0.51f}};

struct Drop {
    int shape = 0; // index in the catalogue
    int place = 0; // slot 0..2 or the holder (3)
    kb::CellPos anchor;
    Offset offset{};
};

// The finger position that puts the shape's reference cell at the target: the dragged shape floats
// 300 units above the finger, centred on it, at the board's cell size.
std::string DropLines(const Layout& l, const Shape& s, const Drop& d) {
    const float refX = l.CellX(static_cast<float>(d.anchor.x) + d.offset.dx);
    const float refY = l.CellY(static_cast<float>(d.anchor.y) + d.offset.dy);
    const float fx = refX + static_cast<float>(s.minX + s.maxX) / 2 * l.cell;
    const float fy = refY + static_cast<float>(s.minY + s.maxY) / 2 * l.cell + Layout::kLift;
    char buf[256];
    std::snprintf(buf, sizeof buf, "drag %.3f %.3f %.3f %.3f 0.12 hold\nwait 0.05\nup %.3f %.3f\nwait 0.15\n",
                  Layout::SlotX(d.place), l.trayY, fx, fy, fx, fy);
    return buf;
}

// One run: the shapes waiting in [slot 0, slot 1, slot 2, holder] (-1 none), the refused drops
// first, then the accepted ones, one per place, each in its own quarter of the board so no line
// completes.
struct AppRunPlan {
    std::vector<int> places{-1, -1, -1, -1}; // catalogue index per place
    std::vector<Drop> refused, accepted;
};

// The anchor that puts the shape in quarter q (0 top left, 1 top right, 2 bottom left, 3 bottom
// right), against its outer corner for 0 and 3 and its inner corner for 1 and 2: two bars of five
// in one run never share a row or a column.
kb::CellPos QuarterAnchor(const Shape& s, int q) {
    switch (q) {
    case 0:
        return {-s.minX, -s.minY};
    case 1:
        return {9 - s.maxX, 4 - s.maxY};
    case 2:
        return {4 - s.maxX, 9 - s.maxY};
    default:
        return {5 - s.minX, 5 - s.minY};
    }
}

// Against the edge the refused offset points out of.
kb::CellPos EdgeAnchor(const Shape& s, Offset o) {
    if (o.dx > 0)
        return {9 - s.maxX, -s.minY};
    if (o.dx < 0)
        return {-s.minX, -s.minY};
    if (o.dy > 0)
        return {-s.minX, 9 - s.maxY};
    return {-s.minX, -s.minY};
}

// Every (shape, accepted offset) once, or each shape once at the offsets in turn; four drops to a
// run; each shape's refusals in the run that first holds it. The holder's shape is dropped first,
// so the slots' refill comes last.
std::vector<AppRunPlan> PlanRuns(const std::vector<int>& shapes, bool everyOffset) {
    constexpr int kOffsets = static_cast<int>(std::size(kAccepted));
    std::vector<std::pair<int, int>> pairs;
    for (int s : shapes)
        if (everyOffset)
            for (int o = 0; o < kOffsets; ++o)
                pairs.emplace_back(s, o);
        else
            pairs.emplace_back(s, s % kOffsets);
    std::vector<AppRunPlan> runs;
    std::set<int> refusedDone;
    const auto& cat = Catalogue();
    for (size_t i = 0; i < pairs.size(); i += 4) {
        AppRunPlan r;
        static constexpr int kOrder[] = {3, 0, 1, 2};
        for (size_t k = 0; k < 4 && i + k < pairs.size(); ++k) {
            const auto [s, o] = pairs[i + k];
            const int place = kOrder[k];
            r.places[static_cast<size_t>(place)] = s;
            r.accepted.push_back(
                {s, place, QuarterAnchor(cat[static_cast<size_t>(s)], static_cast<int>(k)), kAccepted[o]});
            if (refusedDone.insert(s).second)
                for (const Offset& ro : kRefused)
                    r.refused.push_back({s, place, EdgeAnchor(cat[static_cast<size_t>(s)], ro), ro});
        }
        runs.push_back(std::move(r));
    }
    return runs;
}

// A returning player in the middle of a game with an empty board and the given waiting shapes.
void WriteGame(const TempDir& data, kb::GameType type, const std::vector<int>& ids) {
    kbtest::WriteSave(data, [&](kb::UserDataMgr& user) {
        user.Prefs().HasFinishGuide = true;
        auto game = std::make_shared<kb::SingleGameData>();
        game->puzzlePanelLst = std::make_shared<kb::BlockBoard>(10, kb::BlockRow(10, kb::BlockInfo{}));
        game->puzzlePrepareList = std::make_shared<kb::SlotList>(ids.begin(), ids.end());
        auto all = std::make_shared<kb::BlockGameData>();
        all->gameType = type;
        all->gameDataDic.emplace();
        (*all->gameDataDic)[type] = game;
        user.Prefs().mGameData = all;
    });
    // The shipped ad settings, unchanged: the banner shows under the game.
    std::ofstream(data.path() / "localAdNetwork.json") << "{}";
}

// A screenshot read at design points (the shot's width is the 1080-wide design column).
class Picture {
public:
    explicit Picture(const std::string& png) {
        if (SDL_Surface* raw = IMG_Load(png.c_str())) {
            s_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Picture() {
        if (s_)
            SDL_FreeSurface(s_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return s_ != nullptr; }
    std::array<int, 3> At(float dx, float dy) const {
        const float k = static_cast<float>(s_->w) / 1080.0f;
        const int x = std::clamp(static_cast<int>(dx * k), 0, s_->w - 1);
        const int y = std::clamp(static_cast<int>(dy * k), 0, s_->h - 1);
        const uint8_t* p = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* s_ = nullptr;
};

bool Near(std::array<int, 3> a, std::array<int, 3> b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)]) > tolerance)
            return false;
    return true;
}

std::string BoardText(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += "\n  " + r;
    return out;
}

struct Group {
    const Screen* screen;
    std::vector<int> shapes; // catalogue indices
    std::string name;
};

std::vector<Group> Groups() {
    std::vector<Group> out;
    const auto& cat = Catalogue();
    if (cat.empty())
        return {Group{&kScreens[0], {}, "CatalogueMissing"}};
    constexpr size_t kPerGroup = 4;
    for (const Screen& screen : kScreens) {
        // Normal shapes are played in a Normal game, the hard-only ones in a Hell game.
        for (bool hell : {false, true}) {
            std::vector<int> all;
            for (size_t i = 0; i < cat.size(); ++i)
                if (cat[i].onlyHell == hell)
                    all.push_back(static_cast<int>(i));
            for (size_t i = 0; i < all.size(); i += kPerGroup) {
                Group g{&screen, {}, std::string(screen.name) + "_Shapes"};
                for (size_t k = i; k < std::min(all.size(), i + kPerGroup); ++k) {
                    g.shapes.push_back(all[k]);
                    g.name += "_" + std::to_string(cat[static_cast<size_t>(all[k])].id);
                }
                out.push_back(std::move(g));
            }
        }
    }
    return out;
}

// One app run of a group: a case of its own, so the runs go side by side.
struct RunCase {
    const Screen* screen = nullptr;
    std::vector<int> shapes; // the group's, catalogue indices
    AppRunPlan run;
    std::string name;
};

std::vector<RunCase> RunCases() {
    std::vector<RunCase> out;
    for (const Group& g : Groups()) {
        if (g.shapes.empty()) {
            out.push_back({g.screen, {}, {}, g.name});
            continue;
        }
        const std::vector<AppRunPlan> runs = PlanRuns(g.shapes, g.screen->everyOffset);
        for (size_t k = 0; k < runs.size(); ++k)
            out.push_back({g.screen, g.shapes, runs[k], g.name + "_Run" + std::to_string(k)});
    }
    return out;
}

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class DragSnap : public ::testing::TestWithParam<RunCase> {};

TEST_P(DragSnap, EveryDropWithinHalfACellLandsWholeAndOnePastItOverTheEdgeIsRefused) {
    const RunCase& runCase = GetParam();
    const auto& cat = Catalogue();
    ASSERT_FALSE(cat.empty() || runCase.shapes.empty())
        << "the build's catalogue (generated/assets/GameConfig) reads";
    const Layout layout(runCase.screen->logicalHeight);
    const bool hell = cat[static_cast<size_t>(runCase.shapes.front())].onlyHell;
    const kb::GameType type = hell ? kb::GameType::Hell : kb::GameType::Normal;

    const AppRunPlan& run = runCase.run;
    TempDir data;
    std::vector<int> ids;
    for (int p : run.places)
        ids.push_back(p < 0 ? -1 : cat[static_cast<size_t>(p)].id);
    WriteGame(data, type, ids);
    std::string what = "shapes";
    for (int id : ids)
        what += " " + std::to_string(id);
    SCOPED_TRACE(std::string(runCase.screen->name) + ", " + what);

    const auto before = data.path() / "before.png";
    const auto after = data.path() / "after.png";
    // Home's play button is centred on the screen's height.
    const float playY = 1200 + (runCase.screen->logicalHeight - 1920) / 2;
    std::string script =
        "wait 4.5\ntap 540 " + std::to_string(playY) + "\nwait 1.2\nshot " + before.string() + "\n";
    for (const Drop& d : run.refused)
        script += DropLines(layout, cat[static_cast<size_t>(d.shape)], d);
    for (const Drop& d : run.accepted)
        script += DropLines(layout, cat[static_cast<size_t>(d.shape)], d);
    script += "wait 0.5\nshot " + after.string() + "\nwindows\nquit\n";
    const auto file = data.path() / "drops.script";
    std::ofstream(file) << script;
    char window[32];
    std::snprintf(window, sizeof window, "%dx%d", runCase.screen->width, runCase.screen->height);
    auto result = kbtest::RunApp(data, std::string("--frames 100000 --window ") + window +
                                           " --seed 5 --script " + file.string());
    ASSERT_EQ(result.exitCode, 0) << result.log;
    ASSERT_EQ(result.Windows(), "GAME") << "the game stays on top through every drop";

    // The layout the drops were aimed with is the one on screen: every well of the empty board
    // where the layout puts it, the same colour, with the plate's darker gaps between.
    Picture empty(before.string());
    ASSERT_TRUE(empty.ok());
    const auto well = empty.At(layout.CellX(0), layout.CellY(0));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const float cx = layout.CellX(static_cast<float>(x)), cy = layout.CellY(static_cast<float>(y));
            ASSERT_TRUE(Near(empty.At(cx, cy), well, 6)) << "well " << x << "," << y;
            ASSERT_FALSE(Near(empty.At(layout.cellX + static_cast<float>(x) * layout.cell + 1, cy), well, 6))
                << "the gap left of well " << x << "," << y;
        }

    std::vector<std::string> want(10, std::string(10, '.'));
    for (const Drop& d : run.accepted)
        for (const kb::ShapePos& p : cat[static_cast<size_t>(d.shape)].cells)
            want[static_cast<size_t>(d.anchor.y + p.y)][static_cast<size_t>(d.anchor.x + p.x)] = '#';

    // The save: exactly the accepted shapes' cells.
    kb::PrefsInfo profile = kbtest::ReadProfile(data);
    ASSERT_TRUE(profile.mGameData && profile.mGameData->gameDataDic);
    auto game = (*profile.mGameData->gameDataDic)[type];
    ASSERT_TRUE(game && game->puzzlePanelLst);
    std::vector<std::string> saved(10, std::string(10, '.'));
    for (size_t y = 0; y < std::min<size_t>(10, game->puzzlePanelLst->size()); ++y)
        for (size_t x = 0; x < std::min<size_t>(10, (*game->puzzlePanelLst)[y].size()); ++x)
            if ((*game->puzzlePanelLst)[y][x].type == kb::BlockType::normal)
                saved[y][x] = '#';
    EXPECT_EQ(BoardText(saved), BoardText(want)) << "saved board";

    // The screen: a filled cell where the save has one, the empty well everywhere else.
    Picture shot(after.string());
    ASSERT_TRUE(shot.ok());
    std::vector<std::string> seen(10, std::string(10, '.'));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (!Near(shot.At(layout.CellX(static_cast<float>(x)), layout.CellY(static_cast<float>(y))), well,
                      10))
                seen[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    EXPECT_EQ(BoardText(seen), BoardText(want)) << "board on screen";
}

// A new player's first tutorial step (the bar of three into the gap of the bottom row, columns 3 to 5)
// on the default window with the banner: a drop 0.45 of a cell off the answer is taken and the next
// step's board comes up; 0.55 below it is past the board's edge and refused.
struct TutorialDrop {
    const char* name;
    Offset offset;
    bool taken;
};
const TutorialDrop kTutorialDrops[] = {{"RightAndUp045", {0.45f, -0.45f}, true},
                                       {"LeftAndDown045", {-0.45f, 0.45f}, true},
                                       {"Down055", {0, 0.55f}, false}};

class DragSnapTutorial : public ::testing::TestWithParam<TutorialDrop> {};

TEST_P(DragSnapTutorial, TheFirstStepTakesADropNearItsAnswer) {
    const Layout l(kScreens[0].logicalHeight);
    const TutorialDrop& c = GetParam();
    TempDir data;
    std::ofstream(data.path() / "localAdNetwork.json") << "{}";
    const auto shot = data.path() / "step.png";
    Shape bar3{3, false, {{0, 0}, {1, 0}, {2, 0}}, 0, 2, 0, 0};
    const Drop d{0, 0, {3, 9}, c.offset};
    const std::string script =
        "wait 4.5\n" + DropLines(l, bar3, d) + "wait 2.5\nshot " + shot.string() + "\nwindows\nquit\n";
    const auto file = data.path() / "tutorial.script";
    std::ofstream(file) << script;
    auto result = kbtest::RunApp(data, "--frames 100000 --window 540x960 --script " + file.string());
    ASSERT_EQ(result.exitCode, 0) << result.log;
    ASSERT_EQ(result.Windows(), "GAME");
    Picture p(shot.string());
    ASSERT_TRUE(p.ok());
    // Step 1's two bottom rows are ##......## over ###...####, step 2's #...#....# over
    // #..###...# (the answer's cells are highlighted, so cells off them are compared).
    const auto well = p.At(l.CellX(4), l.CellY(0));
    const bool sixFree = Near(p.At(l.CellX(6), l.CellY(9)), well, 10);
    const bool fourFree = Near(p.At(l.CellX(4), l.CellY(8)), well, 10);
    EXPECT_EQ(sixFree, c.taken) << "step 2's board is up";
    EXPECT_EQ(fourFree, !c.taken) << "step 1's board is still there";
}

// Numbered cases: ctest names each after its group and run (the printed parameter).
INSTANTIATE_TEST_SUITE_P(Catalogue, DragSnap, ::testing::ValuesIn(RunCases()));
INSTANTIATE_TEST_SUITE_P(FirstStep, DragSnapTutorial, ::testing::ValuesIn(kTutorialDrops),
                         [](const ::testing::TestParamInfo<TutorialDrop>& info) { return info.param.name; });

} // namespace
