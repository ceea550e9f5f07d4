/*
 * Turns shape text into cell offsets and caches the result in the record. Malformed cells still
 * yield an entry, so the cell count follows the commas.
 */
#include "rules/game/BlockShapeInfo.h"

#include <charconv>

#include "util/LogUtil.h"

namespace kb {
namespace {

// Whole-token integer with optional sign and surrounding spaces; anything else (including a value
// outside 32 bits) reads as 0.
int ParseCoordinate(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    // from_chars accepts a minus sign but no plus.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Stopping early means trailing characters: "3a" gives 0, not 3.
    if (ec != std::errc() || p != s.data() + s.size())
        return 0;
    return v;
}

} // namespace

std::vector<ShapePos> BlockShapeInfo::ParseShape(std::string_view text) {
    std::vector<ShapePos> cells;
    if (text.empty())
        return cells;
    size_t start = 0;
    // The <= lets a trailing comma yield one last empty cell: "0:0," reaches start 4, equal to its
    // size, and gives a second 0:0 after logging.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string_view cell =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        size_t colon = cell.find(':');
        if (colon == std::string_view::npos) {
            Kestro::LogUtil::LogErrorFormat("shape text \"{0}\": cell \"{1}\" has no ':'", text, cell);
            cells.push_back({ParseCoordinate(cell), 0});
        } else {
            cells.push_back(
                {ParseCoordinate(cell.substr(0, colon)), ParseCoordinate(cell.substr(colon + 1))});
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return cells;
}

const std::vector<ShapePos>& BlockShapeInfo::shapePosList() const {
    // A later change to `shape` is not noticed once a non-empty list is cached.
    if (shapePosList_.empty())
        shapePosList_ = ParseShape(shape);
    return shapePosList_;
}

} // namespace kb
