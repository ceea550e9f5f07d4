/*
 * Turns the texts of a level row into a board, shape ids, target cells and answer steps, and
 * writes the same data back as text. The board is read digit by digit; the other three go through
 * one JSON helper that yields an empty array for bad text, so their loops need no case for it.
 * Malformed JSON is logged, not thrown, and each reader settles on its own fallback. StartBoard
 * lays the targets over a parsed board and is where their coordinates are checked against its
 * size.
 */
#include "rules/puzzle/PuzzleLevel.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb::puzzle {
namespace {

using nlohmann::json;

constexpr int kSize = 10;

// Parses with exceptions off, so malformed text comes back as a discarded value. Empty text gives
// the same empty array but no log line, so a blank column is accepted.
json ParseArray(std::string_view text, const char* what) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_array()) {
        if (!text.empty())
            Kestro::LogUtil::LogErrorFormat("PuzzleLevel: the {0} text is not a JSON array: {1}", what,
                                            std::string(text));
        return json::array();
    }
    return j;
}

// Writes out only on success: a missing member, or a number with a fraction part such as 1.0,
// leaves it untouched.
bool IntMember(const json& o, const char* name, int& out) {
    auto it = o.find(name);
    if (it == o.end() || !it->is_number_integer())
        return false;
    out = it->get<int>();
    return true;
}

} // namespace

Rows ParseBoard(std::string_view text) {
    Rows rows(kSize, std::vector<BlockInfo>(kSize));
    bool bad = text.size() < static_cast<size_t>(kSize * kSize);
    // The index runs row by row: i = 37 is row 3, column 7. Characters past the hundredth are
    // ignored without a log.
    for (int i = 0; i < kSize * kSize && static_cast<size_t>(i) < text.size(); ++i) {
        const char c = text[static_cast<size_t>(i)];
        BlockInfo& cell = rows[static_cast<size_t>(i / kSize)][static_cast<size_t>(i % kSize)];
        if (c < '0' || c > '9') {
            bad = true;
            continue;
        }
        cell.life = c - '0';
        cell.type = cell.life == 0 ? BlockType::empty : BlockType::normal;
    }
    if (bad)
        Kestro::LogUtil::LogErrorFormat("PuzzleLevel: the board text is not 100 digits: {0}",
                                        std::string(text));
    return rows;
}

std::vector<int> ParseShapes(std::string_view text) {
    std::vector<int> out;
    for (const auto& v : ParseArray(text, "shapes")) {
        // One bad entry empties the whole list, since dropping it alone would shift the later
        // shapes into other slots.
        if (!v.is_number_integer()) {
            Kestro::LogUtil::LogErrorFormat("PuzzleLevel: shape entry {0} is not an id", v.dump());
            return {};
        }
        out.push_back(v.get<int>());
    }
    return out;
}

std::vector<Target> ParseTargets(std::string_view text) {
    std::vector<Target> out;
    for (const auto& v : ParseArray(text, "targets")) {
        Target t;
        if (!v.is_object() || !IntMember(v, "x", t.x) || !IntMember(v, "y", t.y)) {
            Kestro::LogUtil::LogErrorFormat("PuzzleLevel: target {0} is skipped", v.dump());
            continue;
        }
        out.push_back(t);
    }
    return out;
}

std::vector<Answer> ParseAnswer(std::string_view text) {
    std::vector<Answer> out;
    for (const auto& v : ParseArray(text, "answer")) {
        Answer a;
        // The steps form one solution, so a single unreadable step voids them all, where
        // ParseTargets drops just the bad entry.
        if (!v.is_object() || !IntMember(v, "sid", a.sid) || !IntMember(v, "x", a.x) ||
            !IntMember(v, "y", a.y)) {
            Kestro::LogUtil::LogErrorFormat("PuzzleLevel: answer step {0} is not readable; no answer",
                                            v.dump());
            return {};
        }
        out.push_back(a);
    }
    return out;
}

// Writes exactly 100 digits whatever the size of rows: missing cells become 0 and a life above 9
// becomes 9.
std::string BoardText(const Rows& rows) {
    std::string s;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int life = 0;
            if (static_cast<size_t>(y) < rows.size() &&
                static_cast<size_t>(x) < rows[static_cast<size_t>(y)].size())
                life = rows[static_cast<size_t>(y)][static_cast<size_t>(x)].life;
            s.push_back(static_cast<char>('0' + std::clamp(life, 0, 9)));
        }
    return s;
}

std::string ShapesText(const std::vector<int>& shapes) {
    return json(shapes).dump();
}

std::string TargetsText(const std::vector<Target>& targets) {
    json a = json::array();
    for (const auto& t : targets)
        a.push_back({{"x", t.x}, {"y", t.y}});
    return a.dump();
}

std::string AnswerText(const std::vector<Answer>& answer) {
    json a = json::array();
    for (const auto& s : answer)
        a.push_back({{"sid", s.sid}, {"x", s.x}, {"y", s.y}});
    return a.dump();
}

Rows StartBoard(std::string_view boardText, const std::vector<Target>& targets) {
    Rows rows = ParseBoard(boardText);
    for (const Target& t : targets) {
        if (t.x < 0 || t.x >= kSize || t.y < 0 || t.y >= kSize) {
            Kestro::LogUtil::LogErrorFormat("PuzzleLevel: target ({0}, {1}) lies outside the board", t.x,
                                            t.y);
            continue;
        }
        BlockInfo& cell = rows[static_cast<size_t>(t.x)][static_cast<size_t>(t.y)];
        cell.icon = kTargetBlockIcon;
        // A filled cell keeps its life: digit 3 under a target stays at 3 and only gains the
        // picture.
        if (cell.life == 0) {
            cell.life = 1;
            cell.type = BlockType::normal;
        }
    }
    return rows;
}

} // namespace kb::puzzle
