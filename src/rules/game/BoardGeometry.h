#pragma once
// Screen geometry the board rules need from whoever draws the board: its rectangle, the holder's
// rectangle and the point-to-cell hit test. GridGeometry is the plain square grid used headless (and
// by views whose board is such a grid).
#include <cmath>
#include <optional>

namespace kb {

struct Vec2 {
    float x = 0;
    float y = 0;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

struct CellPos {
    int x = 0;
    int y = 0;
    bool operator==(const CellPos&) const = default;
};

class IBoardGeometry {
public:
    virtual ~IBoardGeometry() = default;
    virtual Rect BoardRect() const = 0;
    virtual Rect HolderRect() const = 0;
    // The board cell whose rectangle contains the point, if any.
    virtual std::optional<CellPos> CellAt(Vec2 p) const = 0;
    virtual Vec2 CellCenter(CellPos c) const = 0;
};

class GridGeometry : public IBoardGeometry {
public:
    GridGeometry(Vec2 origin, float cellSize, Rect holder)
        : origin_(origin), cell_(cellSize), holder_(holder) {}
    Rect BoardRect() const override { return {origin_.x, origin_.y, cell_ * 10, cell_ * 10}; }
    Rect HolderRect() const override { return holder_; }
    std::optional<CellPos> CellAt(Vec2 p) const override {
        if (!BoardRect().Contains(p))
            return std::nullopt;
        int x = static_cast<int>(std::floor((p.x - origin_.x) / cell_));
        int y = static_cast<int>(std::floor((p.y - origin_.y) / cell_));
        if (x < 0 || x > 9 || y < 0 || y > 9)
            return std::nullopt;
        return CellPos{x, y};
    }
    Vec2 CellCenter(CellPos c) const override {
        return {origin_.x + (static_cast<float>(c.x) + 0.5f) * cell_,
                origin_.y + (static_cast<float>(c.y) + 0.5f) * cell_};
    }
    float CellSize() const { return cell_; }
    Vec2 Origin() const { return origin_; }

private:
    Vec2 origin_;
    float cell_;
    Rect holder_;
};

} // namespace kb
