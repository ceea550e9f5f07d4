/*
 * Turns the text columns of a tutorial row into a board, shape ids and expected placements, and
 * points the player at the next placement. Parsing logs faulty text and falls back to empty cells
 * or lists instead of throwing. During play the caller keeps an answer index: NextAnswer picks the
 * answer and moves the index on, and ShowGuideAnswer finds that answer's shape and lights its
 * cells on the panel. A null or nullopt from either of them means the step has nothing more to
 * show.
 */
#include "rules/game/GuideInfo.h"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb {
namespace {

using nlohmann::json;

// Guards the later get<int>(), which would narrow silently: 3000000000 is refused here, and so are
// fractions such as 1.5 and numbers in quotes.
bool IsInt32(const json& v) {
    if (!v.is_number_integer())
        return false;
    const auto n = v.get<int64_t>();
    return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

// The json exception ends here, so a malformed row costs one step its data and not the whole game.
std::optional<json> ParseJson(std::string_view text, std::string_view what, int guideId) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        Kestro::LogUtil::LogErrorFormat("guide {0}: {1} \"{2}\" is not JSON: {3}", guideId, what, text,
                                        e.what());
        return std::nullopt;
    }
}

} // namespace

GuideInfo::GuideInfo(kestro::GameConfigGuide row) : cfg(std::move(row)) {
    Reset();
}

// The vectors are replaced as a whole, so a panel that was playing on the old rows must be given
// the new ones.
void GuideInfo::Reset() {
    board = ParseBoard(cfg.board(), cfg.id());
    shapes = ParseShapes(cfg.shapes(), cfg.id());
    answer = ParseAnswer(cfg.answer(), cfg.id());
}

GamePanel::Rows GuideInfo::ParseBoard(std::string_view text, int guideId) {
    constexpr int n = GamePanel::kSize;
    GamePanel::Rows rows(n, std::vector<BlockInfo>(n));
    if (text.size() != static_cast<size_t>(n * n))
        Kestro::LogUtil::LogErrorFormat("guide {0}: the board has {1} digits, not {2}; the rest stays empty",
                                        guideId, text.size(), n * n);
    bool badDigit = false;
    for (size_t i = 0; i < text.size() && i < static_cast<size_t>(n * n); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            badDigit = true;
            continue;
        }
        // Characters run row by row: with ten columns, index 37 is row 3, column 7. Characters
        // past the last cell are never read.
        BlockInfo& cell = rows[i / n][i % n];
        cell.life = c - '0';
        cell.type = cell.life == 0 ? BlockType::empty : BlockType::normal;
    }
    if (badDigit)
        Kestro::LogUtil::LogErrorFormat(
            "guide {0}: the board holds characters other than digits; those cells "
            "stay empty",
            guideId);
    return rows;
}

// An id's position decides its slot, so one bad entry drops the whole list; skipping it would
// shift the later shapes into the wrong slots. A list that is merely short is kept with a warning.
std::vector<int> GuideInfo::ParseShapes(std::string_view text, int guideId) {
    std::vector<int> list;
    auto j = ParseJson(text, "shapes", guideId);
    if (!j)
        return list;
    if (!j->is_array()) {
        Kestro::LogUtil::LogErrorFormat("guide {0}: shapes \"{1}\" is not a list of shape ids", guideId,
                                        text);
        return list;
    }
    for (const auto& e : *j) {
        if (!IsInt32(e)) {
            Kestro::LogUtil::LogErrorFormat("guide {0}: shapes \"{1}\" holds {2}, not a shape id", guideId,
                                            text, e.dump());
            return {};
        }
        list.push_back(e.get<int>());
    }
    if (list.size() < 3)
        Kestro::LogUtil::LogWarningFormat("guide {0}: shapes \"{1}\" fills fewer than the three slots",
                                          guideId, text);
    return list;
}

std::vector<Answer> GuideInfo::ParseAnswer(std::string_view text, int guideId) {
    std::vector<Answer> list;
    if (text.empty())
        return list; // a step without placements: it completes as soon as it shows
    auto j = ParseJson(text, "answer", guideId);
    if (!j)
        return list;
    if (!j->is_array()) {
        Kestro::LogUtil::LogErrorFormat("guide {0}: answer \"{1}\" is not a list", guideId, text);
        return list;
    }
    for (const auto& e : *j) {
        // Half an answer list would walk the player into moves the board was not made for, so a
        // broken entry drops the list: the step then simply completes.
        if (!e.is_object() || !e.contains("sid") || !e.contains("x") || !e.contains("y") ||
            !IsInt32(e["sid"]) || !IsInt32(e["x"]) || !IsInt32(e["y"])) {
            Kestro::LogUtil::LogErrorFormat(
                "guide {0}: answer entry {1} needs whole numbers sid, x and y; the "
                "step shows no hint",
                guideId, e.dump());
            return {};
        }
        list.push_back({e["sid"].get<int>(), e["x"].get<int>(), e["y"].get<int>()});
    }
    return list;
}

// The index is the caller's and always points one past the answer last shown, which is why
// repeating an answer means stepping back first.
const Answer* GuideInfo::NextAnswer(int& answerIndex, bool showNext) const {
    // Never before the first answer: a drop refused before any hint was shown (a tap on the shape as
    // the screen opens) shows the first answer, and must not read as a step with nothing left to do.
    if (!showNext && answerIndex > 0)
        --answerIndex;
    if (answer.empty())
        return nullptr;
    // With two answers and index 0, the first call gives answer 0 and leaves 1; a refused drop
    // steps back to 0 and gives answer 0 again; the next two advances give answer 1 and then
    // nullptr.
    const int i = answerIndex++;
    if (i < 0 || static_cast<size_t>(i) >= answer.size())
        return nullptr;
    return &answer[static_cast<size_t>(i)];
}

std::optional<GuideHint> ShowGuideAnswer(GamePanel& panel, const std::array<IBlockHolder*, 4>& places,
                                         const Answer& answer) {
    // Done before anything can fail, so an answer that cannot be shown leaves no old cells lit.
    panel.RemoveHighlight();
    GuideHint hint;
    // Entries may be null or empty. If two places hold the same shape, the earlier one in the
    // array is used.
    for (IBlockHolder* place : places) {
        if (place && place->HasShape() && place->Shape()->info().id == answer.sid) {
            hint.from = place;
            hint.shape = place->Shape();
            break;
        }
    }
    if (!hint.shape) {
        Kestro::LogUtil::LogWarningFormat("guide answer: shape {0} is not waiting; the step ends here",
                                          answer.sid);
        return std::nullopt;
    }
    // Parking needs no board cells, so the hint carries none and Target() gives a default cell.
    if (answer.x == -1) {
        hint.toHolder = true;
        return hint;
    }
    // All cells are checked before any is lit, so a failure halfway leaves no partial highlight.
    // An answer at x=7, y=3 with offset (0, 1) needs column 3, row 8.
    for (const ShapePos& p : hint.shape->info().shapePosList()) {
        const int col = answer.y + p.x;
        const int row = answer.x + p.y;
        const ComBlock* cell = panel.GetCell(col, row);
        if (!cell || cell->curType() != BlockType::empty) {
            Kestro::LogUtil::LogWarningFormat("guide answer: shape {0} at row {1}, column {2} needs cell "
                                              "(column {3}, row {4}), which is {5}; "
                                              "the step ends here",
                                              answer.sid, answer.x, answer.y, col, row,
                                              cell ? "taken" : "off the board");
            return std::nullopt;
        }
        hint.cells.push_back({col, row});
    }
    for (const CellPos& c : hint.cells)
        panel.Cell(c.x, c.y).SetHighlight(true);
    return hint;
}

} // namespace kb
