#pragma once
// One shape record of the catalogue and the shape text format "x:y,x:y,..." (x right, y down; the
// first cell is the anchor 0:0).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

// A cell offset of a shape. Whole numbers: the text format holds integers only.
struct ShapePos {
    int x = 0;
    int y = 0;
    bool operator==(const ShapePos&) const = default;
};

class BlockShapeInfo {
public:
    int32_t id = 0;
    std::string shape;
    int32_t value = 0;
    int32_t block_rotate = 0;
    bool onlyHell = false;

    // The parsed cells of `shape`, parsed on first read and kept (an empty result is parsed again).
    const std::vector<ShapePos>& shapePosList() const;
    // False for a record that rotates into itself.
    bool CanRotate() const { return id != block_rotate; }

    // Parses the text format. A coordinate that is not a 32-bit integer reads as 0; a cell without
    // its ':' is logged and read as x:0.
    static std::vector<ShapePos> ParseShape(std::string_view text);

private:
    mutable std::vector<ShapePos> shapePosList_;
};

} // namespace kb
