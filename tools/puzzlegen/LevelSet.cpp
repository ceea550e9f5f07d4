#include "LevelSet.h"

#include <algorithm>
#include <map>

#include "config/GameConfig.h"
#include "game/core/BlockFactory.h"

namespace kb::puzzlegen {

ShapeLookup FullCatalogue() {
    return [](int id) -> const BlockShapeInfo* {
        for (const BlockShapeInfo* r : BlockFactory::Instance().List(GameType::Hell))
            if (r->id == id)
                return r;
        return nullptr;
    };
}

std::vector<int> CatalogueIds() {
    std::vector<int> ids;
    for (const BlockShapeInfo* r : BlockFactory::Instance().List(GameType::Hell))
        ids.push_back(r->id);
    return ids;
}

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
        const int type = 1 + report.attempts % 2;
        ++report.attempts;
        auto c = gen.Try(type);
        if (!c)
            continue;
        int& n = have[{type, c->level.difficulty}];
        if (n >= perGroup)
            continue;
        ++n;
        c->level.id = 1000 * type + 100 * c->level.difficulty + n;
        report.accepted.push_back(std::move(*c));
    }
    std::sort(report.accepted.begin(), report.accepted.end(),
              [](const Candidate& a, const Candidate& b) { return a.level.id < b.level.id; });
    return report;
}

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
        {1, 1, 0, "1:2:3", true},      {2, 2, 100, "1:2:3", true},    {3, 1, 300, "2:3:4", true},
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
