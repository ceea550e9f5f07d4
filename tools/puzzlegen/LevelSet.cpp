/*
 * Connects the solver and the generator to the game's configuration and shape catalogue. Levels
 * come in from the configured rows or from Generator::Try, are measured by a Solver, and leave as
 * checks, JSON rows or drag script lines. Shape ids are resolved through one catalogue lookup
 * throughout, so generating, checking and replaying agree on the geometry. The checks run in
 * parallel, while generation runs on the calling thread.
 */
#include "LevelSet.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <thread>

#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"

namespace kb::puzzlegen {

// Searches the list on each call and returns null for an unknown id, which callers have to handle.
ShapeLookup FullCatalogue() {
    return [](int id) -> const BlockShapeInfo* {
        for (const BlockShapeInfo* r : Kestro::app().Get<BlockFactory>().List(GameType::Hell))
            if (r->id == id)
                return r;
        return nullptr;
    };
}

std::vector<int> CatalogueIds() {
    std::vector<int> ids;
    for (const BlockShapeInfo* r : Kestro::app().Get<BlockFactory>().List(GameType::Hell))
        ids.push_back(r->id);
    return ids;
}

// Workers share nothing they write except the counter: each claims an index and fills that element
// of out, which is sized beforehand and does not move. That keeps the results in level order
// without a lock.
std::vector<LevelCheck> CheckLevels(const std::vector<Level>& levels, unsigned jobs) {
    std::vector<LevelCheck> out(levels.size());
    // The records parse their cells on first read: parsed here, before any thread reads them.
    for (const BlockShapeInfo* r : Kestro::app().Get<BlockFactory>().List(GameType::Hell))
        r->shapePosList();
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    if (jobs == 0)
        jobs = std::max(1u, std::thread::hardware_concurrency());
    // More workers than levels would have nothing to do. An empty list still gives one worker,
    // which finds no index and ends.
    jobs = std::min<unsigned>(jobs, std::max<size_t>(1, levels.size()));
    std::atomic<size_t> next{0};
    auto work = [&] {
        Solver solver(FullCatalogue());
        // The atomic increment hands each index to one worker. A worker stops at its first index
        // past the end.
        for (size_t i = next++; i < levels.size(); i = next++) {
            LevelCheck& c = out[i];
            c.measure = solver.Count(levels[i]);
            c.replays = solver.Replays(levels[i], levels[i].answer);
            c.grade = Grade(c.measure);
        }
    };
    std::vector<std::thread> threads;
    // The calling thread is a worker as well, so counting starts at 1: jobs = 4 starts three
    // threads.
    for (unsigned t = 1; t < jobs; ++t)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    return out;
}

// Gives an empty list when no configuration is loaded; otherwise the levels keep the order of the
// rows.
std::vector<Level> ConfiguredLevels() {
    std::vector<Level> out;
    if (!GameConfig::HasConfig())
        return out;
    for (const auto& row : GameConfig::getConfig().puzzles()) {
        Level l;
        l.id = row.id();
        l.type = row.type();
        l.difficulty = row.difficulty();
        l.board = row.board();
        l.shapes = puzzle::ParseShapes(row.shapes());
        l.targets = puzzle::ParseTargets(row.targets());
        l.answer = puzzle::ParseAnswer(row.answer());
        out.push_back(std::move(l));
    }
    return out;
}

// A level is filed under the grade it was measured at, so a group fills by chance and maxAttempts
// is what bounds the loop. When it runs out, the report holds fewer levels than asked for.
SetReport GenerateSet(uint64_t seed, int perGroup, int maxAttempts) {
    Generator gen(FullCatalogue(), CatalogueIds(), seed);
    SetReport report;
    std::map<std::pair<int, int>, int> have;
    auto full = [&] {
        for (int t = 1; t <= 2; ++t)
            for (int d = 1; d <= 5; ++d)
                if (have[{t, d}] < perGroup)
                    return false;
        return true;
    };
    while (!full() && report.attempts < maxAttempts) {
        // Types alternate by attempt, 1 on even counts and 2 on odd ones, whether or not the
        // attempt succeeds.
        const int type = 1 + report.attempts % 2;
        ++report.attempts;
        auto c = gen.Try(type);
        if (!c)
            continue;
        // A group seen for the first time starts at 0. The reference lets the increment below
        // update the map.
        int& n = have[{type, c->level.difficulty}];
        if (n >= perGroup)
            continue;
        ++n;
        // The fourth level of type 2 and difficulty 3 gets 2000 + 300 + 4 = 2304. Ids stay
        // distinct for up to 100 levels per group.
        c->level.id = 1000 * type + 100 * c->level.difficulty + n;
        report.accepted.push_back(std::move(*c));
    }
    std::sort(report.accepted.begin(), report.accepted.end(),
              [](const Candidate& a, const Candidate& b) { return a.level.id < b.level.id; });
    return report;
}

std::vector<std::string> AnswerDrags(const Level& level) {
    // The level screen's layout: board cells of 96 from (60, 430), slots 256 apart centred at
    // (144, 1570); a dragged shape floats 300 above the finger.
    constexpr float kCell = 96, kLeft = 60, kTop = 430, kLift = 300;
    std::vector<std::string> out;
    std::array<int, 3> slots{-1, -1, -1};
    for (size_t i = 0; i < 3 && i < level.shapes.size(); ++i)
        slots[i] = level.shapes[i];
    const ShapeLookup lookup = FullCatalogue();
    for (const auto& a : level.answer) {
        // Takes the first slot still holding the shape; it is emptied afterwards, so a second copy
        // of the same shape is dragged from its own slot. A step that matches no slot ends the
        // script, keeping the drags before it.
        const auto slot = std::find(slots.begin(), slots.end(), a.sid);
        const BlockShapeInfo* info = lookup(a.sid);
        if (slot == slots.end() || !info)
            break;
        *slot = -1;
        // Bounds of the covered cells, started outside the board so the first cell replaces them.
        // Their middle is the aim: columns 3 and 4 give 60 + 96 * 4 = 444.
        int minX = 99, maxX = -99, minY = 99, maxY = -99;
        for (const ShapePos& p : info->shapePosList()) {
            minX = std::min(minX, p.x + a.y);
            maxX = std::max(maxX, p.x + a.y);
            minY = std::min(minY, p.y + a.x);
            maxY = std::max(maxY, p.y + a.x);
        }
        const float x = kLeft + kCell * (static_cast<float>(minX + maxX) / 2 + 0.5f);
        const float y = kTop + kCell * (static_cast<float>(minY + maxY) / 2 + 0.5f) + kLift;
        const int fromX = 144 + 256 * static_cast<int>(slot - slots.begin());
        out.push_back("drag " + std::to_string(fromX) + " 1570 " + std::to_string(static_cast<int>(x)) + " " +
                      std::to_string(static_cast<int>(y)) + " 0.5");
    }
    return out;
}

// Writes the level's own fields and leaves the measure out. The ordered type keeps the columns in
// the order given here.
nlohmann::ordered_json PuzzleRows(const std::vector<Candidate>& levels) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Candidate& c : levels) {
        const Level& l = c.level;
        rows.push_back({{"id", l.id},
                        {"type", l.type},
                        {"difficulty", l.difficulty},
                        {"board", l.board},
                        {"shapes", puzzle::ShapesText(l.shapes)},
                        {"targets", puzzle::TargetsText(l.targets)},
                        {"answer", puzzle::AnswerText(l.answer)}});
    }
    return rows;
}

nlohmann::ordered_json OfferRows() {
    struct Offer {
        int id, type, scoreNeed;
        const char* rwCnt;
        bool isFirst;
    };
    static const Offer kOffers[] = {
        {1, 1, 10, "1:2:3", true},     {2, 2, 100, "1:2:3", true},    {3, 1, 300, "2:3:4", true},
        {11, 1, 150, "2:3:4", false},  {12, 2, 400, "2:3:4", false},  {13, 1, 800, "2:4:6", false},
        {14, 2, 1400, "3:4:6", false}, {15, 1, 2200, "3:5:8", false}, {16, 2, 3200, "4:6:10", false},
    };
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const Offer& o : kOffers)
        rows.push_back({{"id", o.id},
                        {"type", o.type},
                        {"scoreNeed", o.scoreNeed},
                        {"rwCnt", o.rwCnt},
                        {"rwRate", ""},
                        {"isFirst", o.isFirst}});
    return rows;
}

} // namespace kb::puzzlegen
