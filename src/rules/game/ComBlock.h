#pragma once
// One board cell (the rules of UIComBlock): the saved record it refers to, its position, the shape
// cell previewed over it and the highlight flag. What it shows goes to an optional view.
#include <memory>
#include <string>

#include "defs/GameTypes.h"
#include "rules/game/BlockShape.h"
#include "rules/game/BlockShapeInfo.h"
#include "rules/game/BoardGeometry.h"

namespace kb {

// What a cell shows; the game screen implements it. Every call has a do-nothing default.
class IComBlockView {
public:
    virtual ~IComBlockView() = default;
    virtual void ShowType(BlockType /*t*/) {}  // controller "status"
    virtual void ShowColor(int /*color*/) {}   // 1..8; 0 when the record does not know it
    virtual void ShowHighlight(bool /*on*/) {} // controller "isHighlight"
    virtual void ShowLifePage(int /*page*/) {} // controller "life"
    virtual void ShowBan(bool /*visible*/) {}  // overlay "blockBan", cracks reset
    virtual void ShowIcon(const std::string& /*picture*/, bool /*visible*/) {} // loader "blockIcon"
    virtual void HideIcon() {}
    // The clear effect after `delay` seconds with a colour index (0, 1 tinted; 2+ the coloured pictures).
    virtual void PlayRemoveEff(float /*delay*/, int /*colorIndex*/) {}
};

// The shape cell previewed over a board cell.
struct ShapeCellRef {
    std::weak_ptr<BlockShape> shape;
    int index = -1;
    BlockShape* Get() const {
        auto s = shape.lock();
        return (s && !s->IsDisposed()) ? s.get() : nullptr;
    }
    void Reset() {
        shape.reset();
        index = -1;
    }
};

// The colour a shape's cells show: one of eight, by the id of its unrotated record.
int ShapeColor(const BlockShapeInfo& oriInfo);

class ComBlock {
public:
    // Attaches the saved record (kept by reference: the record lives in the game data).
    void SetInfo(BlockInfo* info);
    BlockInfo* blockInfo() const { return info_; }
    void SetPos(CellPos p) { pos_ = p; }
    CellPos posIndex() const { return pos_; }

    BlockType curType() const { return info_ ? info_->type : type_; }
    void SetType(BlockType t);
    int LeftLife() const { return info_ ? info_->life : 0; }
    void SetLeftLife(int life);
    // Fills the cell (one life more).
    void Put();
    // One life less; free when no life is left.
    void Remove();
    void UpdateBan();
    // The colour of the shape that filled the cell (kept in the record, so a restored board looks
    // as it was left); 0 when not known.
    int Color() const { return info_ ? info_->color : 0; }
    void SetColor(int color);
    // Shows the record again (type, life page, ban overlay, colour, icon).
    void Refresh();

    bool IsHighlight() const { return highlight_; }
    void SetHighlight(bool on);

    ShapeCellRef& blockOnMe() { return blockOnMe_; }
    const ShapeCellRef& blockOnMe() const { return blockOnMe_; }

    // Starts the clear effect unless the cell survived (life still above 0). Reports whether it played.
    bool ShowRemoveEff(float delay, int colorIndex);

    void SetView(IComBlockView* view) { view_ = view; }
    IComBlockView* View() const { return view_; }

private:
    BlockInfo* info_ = nullptr;
    BlockType type_ = BlockType::empty;
    CellPos pos_;
    ShapeCellRef blockOnMe_;
    bool highlight_ = false;
    IComBlockView* view_ = nullptr;
};

} // namespace kb
