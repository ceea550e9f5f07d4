/*
 * Keeps a shape's per-cell display states in step with the record that currently describes it, and
 * works out where those cells are on screen. Both setters that can switch the record end in
 * SyncCells, so a cell index matches an offset index.
 */
#include "rules/game/BlockShape.h"

namespace kb {

void BlockShape::SyncCells() {
    const size_t n = info().shapePosList().size();
    // With an equal cell count the old states stay, so a greyed shape remains greyed after a turn
    // until it is judged again.
    if (cells_.size() != n)
        cells_.assign(n, BlockType::normal);
}

void BlockShape::SetRotateInfo(BlockShapeInfo* info) {
    rotateInfo_ = info;
    SyncCells();
}

void BlockShape::SetShowRotate(bool on) {
    showRotate_ = on;
    SyncCells();
}

void BlockShape::SetCellType(int i, BlockType t) {
    if (i < 0 || i >= CellCount())
        return;
    cells_[static_cast<size_t>(i)] = t;
    OnCellType(i, t);
}

void BlockShape::SetAllCells(BlockType t) {
    for (int i = 0; i < CellCount(); ++i)
        SetCellType(i, t);
}

bool BlockShape::IsEnable() const {
    for (BlockType t : cells_)
        if (t == BlockType::disable)
            return false;
    return true;
}

Vec2 BlockShape::CellScreenCenter(int i) const {
    const auto& p = info().shapePosList()[static_cast<size_t>(i)];
    return {origin_.x + (static_cast<float>(p.x) + 0.5f) * cellSize_,
            origin_.y + (static_cast<float>(p.y) + 0.5f) * cellSize_};
}

void BlockTemp::PutBlock(BlockShapePtr shape, bool rotateMode) {
    // Putting back the shape already held must not dispose it.
    if (shape_ && shape_ != shape)
        shape_->Dispose();
    shape_ = std::move(shape);
    highlight_ = false;
    if (shape_) {
        shape_->SetDragging(false);
        shape_->SetRotateMode(rotateMode);
    }
}

} // namespace kb
