#pragma once
// A waiting or dragged shape as the board rules see it: its records, the display state of its cells
// and where its cells are on screen. The shape view (game screen) derives from it and overrides the
// view hooks; headless, the cells sit on a square grid from a settable origin.
#include <memory>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/game/BlockShapeInfo.h"
#include "rules/game/BoardGeometry.h"

namespace kb {

class BlockShape {
public:
    explicit BlockShape(BlockShapeInfo& oriInfo) : oriInfo_(&oriInfo) { SyncCells(); }
    virtual ~BlockShape() = default;
    BlockShape(const BlockShape&) = delete;
    BlockShape& operator=(const BlockShape&) = delete;

    // The unrotated record and the rotated one (absent until the shape is turned).
    BlockShapeInfo& oriInfo() const { return *oriInfo_; }
    BlockShapeInfo* rotateInfo() const { return rotateInfo_; }
    void SetRotateInfo(BlockShapeInfo* info);
    // While the rotate icon shows, the shape is described by its rotated record.
    bool ShowRotate() const { return showRotate_; }
    void SetShowRotate(bool on);
    // The current record: rotateInfo while the rotate icon shows, else oriInfo.
    BlockShapeInfo& info() const { return (showRotate_ && rotateInfo_) ? *rotateInfo_ : *oriInfo_; }

    bool IsRotateMode() const { return rotateMode_; }
    virtual void SetRotateMode(bool on) { rotateMode_ = on; }
    float CreateDelay() const { return createDelay_; }
    void SetCreateDelay(float seconds) { createDelay_ = seconds; }

    int CellCount() const { return static_cast<int>(cells_.size()); }
    BlockType CellType(int i) const { return cells_[static_cast<size_t>(i)]; }
    void SetCellType(int i, BlockType t);
    void SetAllCells(BlockType t);
    // Enabled when no cell is greyed.
    bool IsEnable() const;

    // Screen centre of cell i. Headless: origin + (offset + 0.5) * cell size.
    virtual Vec2 CellScreenCenter(int i) const;
    // Screen centre of the reference cell (offset 0:0 of the current record): a drag snaps the whole
    // shape by this one point. Headless: origin + half a cell.
    virtual Vec2 ReferenceScreenCenter() const {
        return {origin_.x + 0.5f * cellSize_, origin_.y + 0.5f * cellSize_};
    }
    void SetScreenOrigin(Vec2 origin, float cellSize) {
        origin_ = origin;
        cellSize_ = cellSize;
    }
    // Places the shape so that its anchor cell's centre is at `p`.
    void MoveAnchorTo(Vec2 p) { origin_ = {p.x - cellSize_ * 0.5f, p.y - cellSize_ * 0.5f}; }

    // Being dragged: its slot or holder counts as empty meanwhile.
    bool IsDragging() const { return dragging_; }
    void SetDragging(bool on) { dragging_ = on; }

    bool IsDisposed() const { return disposed_; }
    virtual void Dispose() { disposed_ = true; }

protected:
    // A cell's display state changed; the view shows it.
    virtual void OnCellType(int /*i*/, BlockType /*t*/) {}

private:
    void SyncCells();

    BlockShapeInfo* oriInfo_;
    BlockShapeInfo* rotateInfo_ = nullptr;
    bool showRotate_ = false;
    bool rotateMode_ = false;
    bool dragging_ = false;
    bool disposed_ = false;
    float createDelay_ = 0;
    std::vector<BlockType> cells_;
    Vec2 origin_;
    float cellSize_ = 1;
};

using BlockShapePtr = std::shared_ptr<BlockShape>;

// A place that holds at most one shape: a slot (UIBlockCreater) or the holder (UIBlockTemp).
class IBlockHolder {
public:
    virtual ~IBlockHolder() = default;
    // The shape it holds, also while that shape is being dragged.
    virtual const BlockShapePtr& Shape() const = 0;
    // Holds its shape here (present, not disposed, not being dragged).
    bool HasShape() const {
        const auto& s = Shape();
        return s && !s->IsDisposed() && !s->IsDragging();
    }
    // Creates a shape from a slot code: -1 none, -2 a random draw, else that shape id. Returns it
    // (nullptr when none was made; the place then stays empty).
    virtual BlockShapePtr CreateShape(int code, float delay, bool rotateMode) = 0;
    // Takes the shape out without disposing it.
    virtual BlockShapePtr Release() = 0;
    // Takes the shape out and disposes it.
    void Clear() {
        if (auto s = Release())
            s->Dispose();
    }
};

// The holder additionally takes a parked shape and shows whether a dragged shape is over it.
class IBlockTemp : public IBlockHolder {
public:
    virtual void PutBlock(BlockShapePtr shape, bool rotateMode) = 0;
    virtual void SetHighlight(bool over) = 0;
    virtual bool IsHighlight() const = 0;
};

// The headless slot: shapes come from BlockFactory (which implements CreateShape).
class BlockCreater : public IBlockHolder {
public:
    const BlockShapePtr& Shape() const override { return shape_; }
    BlockShapePtr CreateShape(int code, float delay, bool rotateMode) override;
    BlockShapePtr Release() override { return std::move(shape_); }

protected:
    BlockShapePtr shape_;
};

class BlockTemp : public IBlockTemp {
public:
    const BlockShapePtr& Shape() const override { return shape_; }
    BlockShapePtr CreateShape(int code, float delay, bool rotateMode) override;
    BlockShapePtr Release() override { return std::move(shape_); }
    void PutBlock(BlockShapePtr shape, bool rotateMode) override;
    void SetHighlight(bool over) override { highlight_ = over; }
    bool IsHighlight() const override { return highlight_; }

protected:
    BlockShapePtr shape_;
    bool highlight_ = false;
};

} // namespace kb
