/*
 * Draws the board cells, the draggable shapes, the slots and holder they wait in, and the item
 * buttons. A slot or the holder gets a shape from its base class, binds the touch callback with
 * OnCreate and places the view with PutOnParent, in that order. A touch then runs through
 * StartBlockDrag, which lifts the view to the top layer, and OnDragEnd, which brings it back and
 * lets the callback judge the drop. In rotate mode a short tap turns the shape instead. Views are
 * held by references that can go empty, so they are checked before use.
 */
#include "screens/game/GameBlocks.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "defs/App.h"
#include "platform/ui/Controller.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/Snap.h"
#include "shell/WindowExtend.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

constexpr const char* kPkg = "Game";

// The result is never null: a missing item, or one of another kind (which is disposed first), is
// logged and replaced by an empty component. That one may have no width, hence the 96 fallbacks
// where cells are measured.
ui::GComponent* CreateCom(const char* item) {
    ui::GObject* o = ui::UIPackage::CreateObject(kPkg, item);
    auto* c = o ? o->As<ui::GComponent>() : nullptr;
    if (!c) {
        Kestro::LogUtil::LogErrorFormat("Game UI: the component {0} of the Game package is missing", item);
        if (o)
            o->Dispose();
        c = new ui::GComponent();
        c->SetName(item);
    }
    return c;
}

void SetPage(ui::GComponent* c, const char* controller, int page) {
    if (!c)
        return;
    if (ui::Controller* ctl = c->GetController(controller); ctl && ctl->selectedIndex() != page)
        ctl->SetSelectedIndex(page);
}

} // namespace

void ReparentKeepPlace(ui::GObject* obj, ui::GComponent* parent) {
    if (!obj || !parent || obj->parent() == parent)
        return;
    // The screen position is taken before AddChild changes the parent, since the local coordinates
    // mean another place afterwards. Only the position is carried over: under a parent of another
    // scale the object looks larger or smaller.
    ui::Vec2 g = obj->parent() ? obj->parent()->LocalToGlobal(obj->position()) : obj->position();
    parent->AddChild(obj);
    obj->SetPosition(parent->GlobalToLocal(g));
}

// ---- UIComBlock -------------------------------------------------------------------------------------

UIComBlock::UIComBlock(ui::GComponent* view, bool onBoard) : view_(view), onBoard_(onBoard) {
    Refresh();
}

void UIComBlock::SetColor(int color) {
    color_ = std::clamp(color, 1, 8);
    Refresh();
}

// An empty board cell keeps its background picture, while an empty cell of a shape gives an empty
// string and so shows no icon. Colour 3 gives Game_image_Block03 for both normal and hint.
std::string UIComBlock::PictureFor(BlockType t, int color, bool onBoard) {
    switch (t) {
    case BlockType::normal:
        return "ui://Game/Game_image_Block0" + std::to_string(std::clamp(color, 1, 8));
    case BlockType::hint:
        // The colour stays; the glow on top (gear of "status") marks the line about to clear.
        return "ui://Game/Game_image_Block0" + std::to_string(std::clamp(color, 1, 8));
    case BlockType::disable:
        return "ui://Game/Game_block_disable";
    case BlockType::shadow:
        return "ui://Game/Game_block_shadow";
    case BlockType::empty:
        break;
    }
    return onBoard ? "ui://Game/Game_cell_empty" : "";
}

ui::GObject* UIComBlock::picture() const {
    ui::GComponent* v = view();
    return v ? v->GetChild("img") : nullptr;
}

void UIComBlock::Refresh() {
    ui::GComponent* v = view();
    if (!v)
        return;
    SetPage(v, "status", static_cast<int>(type_));
    if (ui::GObject* img = v->GetChild("img"))
        img->SetIcon(PictureFor(type_, color_, onBoard_));
}

void UIComBlock::ShowType(BlockType t) {
    // A board cell previewed under a shape or hinted for a clear shows the dragged shape's colour, and a
    // filled preview keeps it.
    if (dragColor_ && onBoard_ &&
        (t == BlockType::hint || (t == BlockType::normal && type_ == BlockType::shadow))) {
        // Example: a filled cell of colour 2 is hinted while a shape of colour 5 is dragged.
        // ownColor_ keeps 2 and the cell shows 5; when it goes back to normal, the branch below
        // restores 2. A hint repeated on a hinted cell does not save again, as type_ is then no
        // longer normal, so 5 cannot overwrite 2.
        if (t == BlockType::hint && type_ == BlockType::normal)
            ownColor_ = color_;
        color_ = *dragColor_;
    } else if (onBoard_ && t == BlockType::normal && type_ == BlockType::hint && ownColor_ > 0) {
        color_ = ownColor_;
    }
    // The saved colour lasts through the hint and the step out of it; the next call between two
    // other types drops it, so an old colour cannot return later.
    if (t != BlockType::hint && type_ != BlockType::hint)
        ownColor_ = 0;
    const bool landed = onBoard_ && t == BlockType::normal && type_ == BlockType::shadow;
    type_ = t;
    Refresh();
    if (landed)
        Bounce();
}

void UIComBlock::Bounce() {
    ui::GObject* img = picture();
    if (!img)
        return;
    // A small bump on landing, on the picture only: the cell and its timings stay as they are.
    ui::GTween::Kill(img, true, ui::TweenProp::Scale);
    img->SetScale(1);
    img->TweenScale({1.12f, 1.12f}, 0.07f).SetEase(ui::EaseType::QuadOut).OnComplete([ref = ui::ObjRef(img)] {
        if (ui::GObject* i = ref.get())
            i->TweenScale({1, 1}, 0.1f).SetEase(ui::EaseType::QuadIn);
    });
}

// Zero or a negative colour leaves the cell as it is. Clearing ownColor_ keeps a hint that ends
// later from bringing back the colour the cell had before this call.
void UIComBlock::ShowColor(int color) {
    if (color <= 0)
        return;
    ownColor_ = 0;
    SetColor(color);
}

void UIComBlock::ShowHighlight(bool on) {
    SetPage(view(), "isHighlight", on ? 1 : 0);
}

// Pages 2 and 3 show blockBan_life1 and blockBan_life2; pages 0 and 1 clear the icon. That also
// wipes the crack picture ShowBan sets, so ShowBan has to come after this call when both are used.
void UIComBlock::ShowLifePage(int page) {
    life_ = std::clamp(page, 0, 3);
    ui::GComponent* v = view();
    SetPage(v, "life", life_);
    if (!v)
        return;
    if (ui::GObject* ban = v->GetChild("blockBan")) {
        ban->SetIcon(life_ >= 2 ? "ui://Game/blockBan_life" + std::to_string(life_ - 1) : std::string());
    }
}

void UIComBlock::ShowBan(bool visible) {
    ui::GComponent* v = view();
    if (!v)
        return;
    if (ui::GObject* ban = v->GetChild("blockBan")) {
        ban->SetVisible(visible);
        if (visible && life_ >= 2)
            ban->SetIcon("ui://Game/blockBan_life" + std::to_string(std::min(life_ - 1, 3)));
        else if (visible)
            ban->SetIcon("ui://Game/blockBan_crack1");
    }
}

void UIComBlock::ShowIcon(const std::string& picture, bool visible) {
    ui::GComponent* v = view();
    if (ui::GObject* icon = v ? v->GetChild("blockIcon") : nullptr) {
        icon->SetIcon(picture.empty() || picture.rfind("ui://", 0) == 0 ? picture : "ui://Game/" + picture);
        icon->SetVisible(visible);
    }
}

void UIComBlock::HideIcon() {
    ui::GComponent* v = view();
    if (ui::GObject* icon = v ? v->GetChild("blockIcon") : nullptr)
        icon->SetVisible(false);
}

ui::Color UIComBlock::RemoveTint(int colorIndex) {
    ui::Color c;
    if (colorIndex == 0)
        ui::Color::Parse("#ffc000", c);
    else if (colorIndex == 1)
        ui::Color::Parse("#ff9000", c);
    return c; // white: untinted
}

// One flash on the cell: fade in over 0.08 s after the delay, then fade out and grow over 0.3 s.
// The star grows for 0.38 s, the sum of both, and is hidden when the flash ends. Running tweens
// are killed first, so a repeated call starts anew. Index 5 shows block_color5, and 12 is held to
// block_color9.
void UIComBlock::PlayRemoveEff(float delay, int colorIndex) {
    ui::GComponent* v = view();
    ui::GObject* eff = v ? v->GetChild("removeEff") : nullptr;
    if (!eff)
        return;
    // Indices 0 and 1: the plain flash tinted; 2 and above: the coloured pictures untinted, with a star.
    const bool colourful = colorIndex >= 2;
    eff->SetIcon(colourful ? "ui://Game/block_color" + std::to_string(std::min(colorIndex, 9))
                           : "ui://Game/block_color");
    eff->SetColor(RemoveTint(colorIndex));
    ui::GTween::Kill(eff);
    eff->SetAlpha(0);
    eff->SetScale(1);
    ui::GObject* star = colourful ? v->GetChild("removeStar") : nullptr;
    if (star) {
        ui::GTween::Kill(star);
        star->SetVisible(false);
        star->SetScale(0.4f);
        star->TweenScale({1.2f, 1.2f}, 0.38f)
            .SetDelay(delay)
            .OnStart([ref = ui::ObjRef(star)](ui::GTweener&) {
                if (ui::GObject* s = ref.get())
                    s->SetVisible(true);
            });
    }
    eff->TweenFade(1, 0.08f).SetDelay(delay).OnComplete([ref = ui::ObjRef(eff), sref = ui::ObjRef(star)] {
        if (ui::GObject* e = ref.get()) {
            e->TweenFade(0, 0.3f);
            e->TweenScale({1.4f, 1.4f}, 0.3f).OnComplete([sref] {
                if (ui::GObject* s = sref.get())
                    s->SetVisible(false);
            });
        }
    });
}

// ---- UIBlockShape -----------------------------------------------------------------------------------

float UIBlockShape::BlockMaxSize() {
    // Measured once on a throwaway cell and kept: the side of a square that holds five cells, or
    // 480 when the cell has no width of its own and 96 is taken.
    if (blockMaxSize_ <= 0) {
        ui::GComponent* cell = CreateCom("ComBlock");
        float w = cell->width() > 0 ? cell->width() : 96.0f;
        cell->Dispose();
        blockMaxSize_ = 5 * w;
    }
    return blockMaxSize_;
}

UIBlockShape::UIBlockShape(BlockShapeInfo& record) : BlockShape(record) {}

UIBlockShape::~UIBlockShape() {
    if (ui::GObject* v = view_.get())
        v->Dispose();
}

// Builds the view in three layers: a square of BlockMaxSize, inside it shapeRoot, the part that
// turns, and inside that one ComBlock per cell. The cells go into blocks_ in the order of
// shapePosList; index i must stay the same cell for the rules and the view, since OnCellType and
// CellScreenCenter rely on it.
std::shared_ptr<UIBlockShape> UIBlockShape::CreateBlock(BlockShapeInfo& record) {
    auto shape = std::make_shared<UIBlockShape>(record);
    const float maxSize = BlockMaxSize();
    ui::GComponent* view = CreateCom("BlockShape");
    auto* root = new ui::GComponent();
    root->SetName("shapeRoot");
    const int color = ShapeColor(record);
    float w = 0, h = 0;
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (const ShapePos& p : record.shapePosList()) {
        ui::GComponent* cell = CreateCom("ComBlock");
        if (w <= 0) {
            w = cell->width() > 0 ? cell->width() : 96.0f;
            h = cell->height() > 0 ? cell->height() : 96.0f;
        }
        root->AddChild(cell);
        cell->SetPosition(w * static_cast<float>(p.x), h * static_cast<float>(p.y));
        cell->SetName(std::to_string(p.x) + "_" + std::to_string(p.y));
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        auto block = std::make_unique<UIComBlock>(cell, false);
        block->SetColor(color);
        block->ShowType(BlockType::normal);
        shape->blocks_.push_back(std::move(block));
    }
    if (shape->blocks_.empty()) {
        minX = minY = maxX = maxY = 0;
        w = h = 96;
    }
    // Offsets may be negative. With x from -1 to 1 and cells 96 wide, the first lands at -96;
    // adding 96 to each moves them to 0, 96 and 192, and the root becomes 96 + 2 * 96 = 288 wide.
    if (minX < 0 || minY < 0)
        for (ui::GObject* c : root->children())
            c->SetPosition(c->x() + (minX < 0 ? -static_cast<float>(minX) * w : 0),
                           c->y() + (minY < 0 ? -static_cast<float>(minY) * h : 0));
    root->SetSize(w + static_cast<float>(maxX - minX) * w, h + static_cast<float>(maxY - minY) * h);
    // The pivot is the anchor as well, so the position set below is the shape's centre, and
    // HandleRotate turns it about that centre.
    root->SetPivot(0.5f, 0.5f, true);

    view->SetName(std::to_string(record.id));
    if (ui::GObject* bg = view->GetChild("bg"))
        bg->SetPosition(0, 0);
    view->AddChild(root);
    view->SetSize(maxSize, maxSize);
    root->SetPosition(maxSize / 2, maxSize / 2);
    shape->view_ = ui::ObjRef(view);
    shape->shapeRoot_ = ui::ObjRef(root);
    shape->SetInfo(record);
    // Cells already carry the types the board rules gave them at construction.
    for (int i = 0; i < shape->CellCount(); ++i)
        shape->OnCellType(i, shape->CellType(i));
    return shape;
}

ui::GComponent* UIBlockShape::view() const {
    ui::GObject* o = view_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
ui::GComponent* UIBlockShape::shapeRoot() const {
    ui::GObject* o = shapeRoot_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
ui::GComponent* UIBlockShape::rotateIcon() const {
    ui::GObject* o = rotateIcon_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
bool UIBlockShape::IsRotateModeShown() const {
    ui::GComponent* icon = rotateIcon();
    return icon && icon->visible();
}

void UIBlockShape::SetInfo(BlockShapeInfo& record) {
    // The board rules keep the records; the view only restarts its turn from the new record.
    SetRotateInfo(&record);
}

ui::GComponent* UIBlockShape::GetBloneParent() const {
    if (ui::GObject* p = preParent_.get())
        return p->As<ui::GComponent>();
    ui::GComponent* v = view();
    return v ? v->parent() : nullptr;
}

void UIBlockShape::OnCellType(int i, BlockType t) {
    if (i >= 0 && static_cast<size_t>(i) < blocks_.size())
        blocks_[static_cast<size_t>(i)]->ShowType(t);
}

Vec2 UIBlockShape::CellScreenCenter(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= blocks_.size())
        return BlockShape::CellScreenCenter(i);
    ui::GComponent* cell = blocks_[static_cast<size_t>(i)]->view();
    if (!cell || !cell->onStage())
        return BlockShape::CellScreenCenter(i);
    ui::Vec2 g = cell->LocalToGlobal({cell->width() / 2, cell->height() / 2});
    return {g.x, g.y};
}

// Every cell must be measurable: with one off the stage, or with a cell count that differs from
// the offsets, the base class answers instead of a centre worked out from part of the shape.
Vec2 UIBlockShape::ReferenceScreenCenter() const {
    const auto& offsets = info().shapePosList();
    if (blocks_.empty() || blocks_.size() != offsets.size())
        return BlockShape::ReferenceScreenCenter();
    std::vector<Vec2> centres;
    centres.reserve(blocks_.size());
    float pitch = 0;
    for (const auto& b : blocks_) {
        ui::GComponent* cell = b->view();
        if (!cell || !cell->onStage())
            return BlockShape::ReferenceScreenCenter();
        const ui::Vec2 g = cell->LocalToGlobal({cell->width() / 2, cell->height() / 2});
        centres.push_back({g.x, g.y});
        if (pitch <= 0) {
            const ui::Vec2 a = cell->LocalToGlobal({0, 0});
            const ui::Vec2 e = cell->LocalToGlobal({cell->width(), 0});
            // The length of the cell's top edge on screen. hypot keeps it right on a turned shape:
            // after a quarter turn the edge runs (0, 96) and still measures 96.
            pitch = std::hypot(e.x - a.x, e.y - a.y);
        }
    }
    return ReferenceCentre(centres, offsets, pitch);
}

// The scale at which a cell covers one board cell on screen. With a board cell of 80, a cell of 96
// and a parent shown at 1.25 it is 80 / (96 * 1.25), about 0.67. Without a known board size or a
// measurable parent it is 1.
float UIBlockShape::DragScale() const {
    ui::GComponent* v = view();
    ui::GComponent* cell = blocks_.empty() ? nullptr : blocks_.front()->view();
    if (boardCell_ <= 0 || !v || !v->parent() || !cell || cell->width() <= 0)
        return 1;
    // The cells are laid out at their own width inside the view; the view's parent may itself be
    // scaled on screen.
    const ui::Vec2 a = v->parent()->LocalToGlobal({0, 0});
    const ui::Vec2 e = v->parent()->LocalToGlobal({1, 0});
    const float parentScale = std::hypot(e.x - a.x, e.y - a.y);
    if (parentScale <= 0)
        return 1;
    return boardCell_ / (cell->width() * parentScale);
}

void UIBlockShape::SetBoardCellSize(float screenCell) {
    if (!(screenCell > 0) || std::fabs(screenCell - boardCell_) < 0.01f)
        return;
    boardCell_ = screenCell;
    ui::GComponent* v = view();
    // A board that moved under a running drag: the shape follows its new size at once (the pick-up's
    // own growth tween, when still running, already aims at the size it had).
    if (v && isDraging_ && !ui::GTween::IsTweening(v, ui::TweenProp::Scale)) {
        const float s = DragScale();
        v->SetScale(s);
    }
}

ui::Vec2 UIBlockShape::RestPosition() const {
    ui::GComponent* v = view();
    ui::GComponent* place = v ? v->parent() : nullptr;
    if (!place)
        return {};
    // The view's pivot is its anchor: the place's centre, whatever the padding around the shape.
    return {place->width() / 2, place->height() / 2};
}

bool UIBlockShape::Send(BlockAction action) {
    if (!callBackBlockTouchAction_)
        return false;
    // The board may drop the last reference of a placed shape; keep this one alive for the call.
    auto self = shared_from_this();
    return callBackBlockTouchAction_(action, self);
}

// Needs a shape already owned by a shared_ptr, as CreateBlock makes it. Earlier listeners are
// removed first, so binding again does not deliver each event twice. The listeners hold the shape
// weakly: the view they sit on belongs to the shape, and a strong reference would keep both alive.
void UIBlockShape::OnCreate(TouchCallback callback) {
    callBackBlockTouchAction_ = std::move(callback);
    ui::GComponent* v = view();
    if (!v)
        return;
    for (int h : handles_)
        v->Off(h);
    handles_.clear();
    v->SetDraggable(true);
    std::weak_ptr<UIBlockShape> weak = shared_from_this();
    auto bind = [&](ui::EventType type, void (UIBlockShape::*fn)(ui::EventContext&)) {
        handles_.push_back(v->On(type, [weak, fn](ui::EventContext& ctx) {
            if (auto s = weak.lock())
                ((*s).*fn)(ctx);
        }));
    };
    bind(ui::EventType::DragStart, &UIBlockShape::OnDragStart);
    bind(ui::EventType::DragMove, &UIBlockShape::OnDragMove);
    bind(ui::EventType::DragEnd, &UIBlockShape::OnDragEnd);
    bind(ui::EventType::TouchBegin, &UIBlockShape::OnTouchBegin);
    // A press released without a toolkit drag still has to end here. When both events arrive, the
    // second finds isDraging_ false and touchBeginTime_ at -1 and does nothing.
    bind(ui::EventType::TouchEnd, &UIBlockShape::OnDragEnd);
}

// Two ways in: a new shape grows from nothing at the centre after the delay; one that exists keeps
// its place on screen and glides to the centre from there. Both need blockScaleDt_, the waiting
// size, worked out first.
void UIBlockShape::PutOnParent(ui::GComponent* root, bool isCreate, bool IsRotateMode,
                               float createAnimDelayTime) {
    ui::GComponent* v = view();
    if (!v || !root)
        return;
    // The largest shape (five cells) keeps clear of the place's frame and the holder's badge.
    blockScaleDt_ =
        std::max(1.0f, std::min(root->width(), root->height()) - 2 * PLACE_PADDING) / BlockMaxSize();
    if (isCreate) {
        root->AddChild(v);
        v->SetPivot(0.5f, 0.5f, true);
        v->SetPosition(root->width() / 2, root->height() / 2);
        v->SetScale(0);
        // Untouchable until the fade has ended, so a shape still growing cannot be picked up.
        v->SetTouchable(false);
        ui::GTween::Kill(v);
        std::weak_ptr<UIBlockShape> weak = shared_from_this();
        const float scale = blockScaleDt_;
        ui::GTween::DelayedCall(createAnimDelayTime).SetTarget(v).OnComplete([weak, scale] {
            auto s = weak.lock();
            ui::GComponent* sv = s ? s->view() : nullptr;
            if (!sv)
                return;
            sv->SetAlpha(0);
            sv->TweenScale({scale, scale}, CREATE_ANIM_TIME);
            sv->TweenFade(1, CREATE_ANIM_TIME).OnComplete([weak] {
                if (auto s2 = weak.lock())
                    if (ui::GComponent* v2 = s2->view())
                        v2->SetTouchable(true);
            });
        });
    } else {
        ReparentKeepPlace(v, root);
        preParent_.reset();
        ResetPosition();
    }
    if (IsRotateMode)
        SetRoteteMode(true);
}

void UIBlockShape::SetRotateMode(bool on) {
    BlockShape::SetRotateMode(on);
    // Before the shape has a place the icon waits for PutOnParent, which knows the scale.
    if (ui::GComponent* v = view(); v && v->parent())
        SetRoteteMode(on);
}

// A shape that cannot turn loses its icon and its dragging is left as it was, so a touch on it
// starts a drag at once instead of waiting for a tap.
void UIBlockShape::SetRoteteMode(bool enable) {
    ui::GComponent* v = view();
    if (!v)
        return;
    if (!oriInfo().CanRotate()) {
        if (ui::GComponent* icon = rotateIcon())
            icon->Dispose();
        rotateIcon_.reset();
        SetShowRotate(false);
        return;
    }
    ui::GComponent* icon = rotateIcon();
    if (!icon) {
        icon = CreateCom("blockRotateIcon");
        icon->SetPivot(0.5f, 0.5f, true);
        // Undoes the view's waiting scale: in a view at 0.4 the icon gets 2.5 and appears at its
        // own size.
        const float s = blockScaleDt_ > 0 ? 1.0f / blockScaleDt_ : 1.0f;
        icon->SetScale(s);
        icon->SetTouchable(false);
        v->AddChild(icon);
        icon->SetPosition(v->width() / 2, v->height() / 2);
        rotateIcon_ = ui::ObjRef(icon);
    }
    icon->SetVisible(enable);
    if (ui::Transition* t = icon->GetTransition("showAnim")) {
        if (enable && !t->playing())
            t->Play({}, -1);
        else if (!enable)
            t->Stop();
    }
    // With the toolkit's own drag off, OnTouchBegin can tell a tap from a hold and start the drag
    // itself.
    v->SetDraggable(!enable);
    SetShowRotate(enable);
    // Leaving the mode undoes the turns, in the picture and in the record, and reports it because
    // the shape may now fit elsewhere.
    if (!enable) {
        if (ui::GComponent* root = shapeRoot()) {
            ui::GTween::Kill(root, false, ui::TweenProp::Rotation);
            root->SetRotation(0);
        }
        SetRotateInfo(&oriInfo());
        Send(BlockAction::Rotate);
    } else if (!rotateInfo()) {
        SetRotateInfo(&oriInfo());
    }
}

// The picture turns by 90 degrees over 0.3 s, while the record moves on at once to the shape named
// by block_rotate, so the callback can judge the new form without waiting for the animation.
void UIBlockShape::HandleRotate() {
    ui::GComponent* v = view();
    ui::GComponent* root = shapeRoot();
    if (!v || !root)
        return;
    WindowExtend::PlaySound("act_rotate");
    v->SetTouchable(false);
    // A turn still running finishes first, so quick taps always add whole quarter turns.
    ui::GTween::Kill(root, true, ui::TweenProp::Rotation);
    std::weak_ptr<UIBlockShape> weak = shared_from_this();
    root->TweenRotate(root->rotation() + 90, 0.3f).SetEase(ui::EaseType::BackOut).OnComplete([weak] {
        if (auto s = weak.lock())
            if (ui::GComponent* sv = s->view())
                sv->SetTouchable(true);
    });
    BlockShapeInfo& cur = rotateInfo() ? *rotateInfo() : oriInfo();
    if (BlockShapeInfo* next = Kestro::app().Get<BlockFactory>().GetShapeInfo(cur.block_rotate))
        SetRotateInfo(next);
    else
        Kestro::LogUtil::LogErrorFormat(
            "UIBlockShape: shape {0} turns into {1}, which is not in the catalogue", cur.id,
            cur.block_rotate);
    Send(BlockAction::Rotate);
}

// Without the icon the drag starts on the touch. With it the touch stays undecided for
// ClickCheckTime: a release within that time is a tap and turns the shape, a finger still down
// afterwards picks it up.
void UIBlockShape::OnTouchBegin(ui::EventContext& ctx) {
    isRotateClick_ = false;
    moved_ = false;
    touchId_ = ctx.input.touchId;
    if (ui::GComponent* v = view(); v && v->root())
        touchBeginPos_ = v->root()->pointerPosition(touchId_);
    if (!IsRotateModeShown()) {
        StartBlockDrag();
        return;
    }
    if (isDraging_)
        return;
    touchBeginTime_ = ui::UITime::Now();
    std::weak_ptr<UIBlockShape> weak = shared_from_this();
    ui::GTween::DelayedCall(ClickCheckTime).OnComplete([weak] {
        auto s = weak.lock();
        if (!s || s->isRotateClick_ || s->touchBeginTime_ < 0 || s->IsDisposed())
            return;
        // Only a touch that is still down becomes a drag.
        ui::GComponent* v = s->view();
        ui::GRoot* r = v ? v->root() : nullptr;
        if (!r || !r->isTouchDown(s->touchId_))
            return;
        s->StartBlockDrag();
    });
}

// Called from the touch, from the hold timer and from the toolkit's drag start; while a drag runs,
// isDraging_ makes further calls return.
void UIBlockShape::StartBlockDrag() {
    ui::GComponent* v = view();
    if (isDraging_ || isRotateClick_ || !v || IsDisposed())
        return;
    ui::GRoot* r = v->root();
    if (!r)
        return;
    isDraging_ = true;
    preParent_ = ui::ObjRef(v->parent());
    ReparentKeepPlace(v, r->topLayer());
    ui::GTween::Kill(v, true);
    v->SetTouchable(true);
    v->SetAlpha(1);
    const bool rotate = IsRotateModeShown();
    if (rotate) {
        // The drag starts at once, keeping the shape where it is now: the lift is in place before it.
        v->SetDraggable(true);
        ui::Vec2 at = r->topLayer()->GlobalToLocal(r->pointerPosition(touchId_));
        v->SetPosition(at.x, at.y - DRAG_LIFT);
    } else {
        v->TweenMoveY(v->y() - DRAG_LIFT, SELECT_ANIM_TIME);
    }
    // The board gives its cell size at the pick-up; the shape grows to it.
    Send(BlockAction::Begin);
    // Measured after the move to the top layer and after Begin, because both the parent's scale
    // and the board's cell size go into it.
    const float scale = DragScale();
    v->TweenScale({scale, scale}, SELECT_ANIM_TIME);
    if (rotate) {
        // Only the alpha changes: with visible off, IsRotateModeShown would turn false in
        // mid-drag.
        if (ui::GComponent* icon = rotateIcon())
            icon->SetAlpha(0);
        v->StartDrag(touchId_);
    }
    SetDragMode(true);
}

void UIBlockShape::OnDragStart(ui::EventContext&) {
    StartBlockDrag();
    if (ui::GComponent* v = view()) {
        // The lift and any sideways move jump to their end first, so the finger's travel is added
        // to the final position and no tween overwrites it.
        ui::GTween::Kill(v, true, ui::TweenProp::Y);
        ui::GTween::Kill(v, true, ui::TweenProp::XY);
        // The toolkit starts the drag only once the finger has travelled past its threshold, and a
        // fast finger is already far along by then: the shape catches up with it, so it keeps the
        // place under the finger it had at the touch.
        ui::GRoot* r = v->root();
        if (r && v->parent()) {
            ui::Vec2 now = v->parent()->GlobalToLocal(r->pointerPosition(touchId_));
            ui::Vec2 began = v->parent()->GlobalToLocal(touchBeginPos_);
            // Example: touched at (100, 400) and now at (130, 380), the shape moves by 30 and -20.
            v->SetPosition(v->x() + now.x - began.x, v->y() + now.y - began.y);
        }
    }
}

void UIBlockShape::OnDragMove(ui::EventContext&) {
    moved_ = true;
    if (isDraging_)
        Send(BlockAction::Move);
}

// Three outcomes: a quick release in rotate mode is a tap and turns the shape, a touch without a
// drag is ignored, and a drag is dropped. For the drop the view is settled first (tweens finished,
// back under its place with its screen position kept), because the callback may measure it during
// Send.
void UIBlockShape::OnDragEnd(ui::EventContext&) {
    if (IsRotateModeShown() && touchBeginTime_ >= 0 &&
        ui::UITime::Now() - touchBeginTime_ <= ClickCheckTime && !isDraging_) {
        touchBeginTime_ = -1;
        isRotateClick_ = true;
        HandleRotate();
        return;
    }
    touchBeginTime_ = -1;
    if (!isDraging_)
        return;
    // Cleared before the steps below, so a second end event of the same touch stops at the check
    // above and End is sent once.
    isDraging_ = false;
    ui::GComponent* v = view();
    if (v) {
        v->StopDrag();
        // A fast drag ends before the pick-up has finished growing the shape: the drop is judged
        // on the shape as the finger carries it, at full size.
        ui::GTween::Kill(v, true);
    }
    if (ui::GComponent* parent = GetBloneParent(); v && parent)
        ReparentKeepPlace(v, parent);
    // A press that never moved drops nothing: the shape is judged back at its place, at its waiting
    // size (lifted and grown, a long shape in the last slot would reach over the holder).
    if (v && !moved_) {
        v->SetPosition(RestPosition());
        v->SetScale(blockScaleDt_);
    }
    if (ui::GComponent* icon = rotateIcon(); icon && icon->visible())
        icon->SetAlpha(1);
    // A refused drop glides back to its place. After an accepted one the view is left alone: it
    // may already sit elsewhere or be gone.
    if (!Send(BlockAction::End))
        ResetPosition();
    preParent_.reset();
}

void UIBlockShape::ResetPosition() {
    ui::GComponent* v = view();
    if (!v || IsDisposed())
        return;
    ui::GTween::Kill(v);
    SetDragMode(false);
    v->TweenScale({blockScaleDt_, blockScaleDt_}, SELECT_ANIM_TIME);
    v->TweenMove(RestPosition(), SELECT_ANIM_TIME);
    // A drag in rotate mode turned dragging on; it goes off again so the next tap is read as a
    // turn.
    v->SetDraggable(!IsRotateModeShown());
}

// Shrinks the pictures to 0.9 to open gaps between the cells. The cells themselves keep their
// size, so the measured centres and pitch do not change.
void UIBlockShape::SetDragMode(bool isEnable) {
    for (auto& b : blocks_)
        if (ui::GObject* img = b->picture())
            img->TweenScale({isEnable ? 0.9f : 1.0f, isEnable ? 0.9f : 1.0f}, 0.1f);
}

// Only the view goes; the shape object lives on with its record, and methods that ask for the view
// get null and do without it.
void UIBlockShape::SetOnTable() {
    if (ui::GComponent* v = view()) {
        ui::GTween::Kill(v);
        v->Dispose();
    }
    view_.reset();
}

void UIBlockShape::Dispose() {
    BlockShape::Dispose();
    isDraging_ = false;
    SetOnTable();
}

// ---- slots and holder -------------------------------------------------------------------------------

UIBlockCreater::UIBlockCreater(ui::GComponent* view, ShapeTouchEntry entry)
    : view_(view), entry_(std::move(entry)) {}
ui::GComponent* UIBlockCreater::view() const {
    ui::GObject* o = view_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
// The shape counts only while its view hangs directly in this slot. During a drag it is in the top
// layer, so the slot reports empty until the shape returns.
std::shared_ptr<UIBlockShape> UIBlockCreater::GetBlockShape() const {
    auto s = std::dynamic_pointer_cast<UIBlockShape>(shape_);
    if (!s || s->IsDisposed() || !s->view() || s->view()->parent() != view())
        return nullptr;
    return s;
}
bool UIBlockCreater::IsEmpty() const {
    return GetBlockShape() == nullptr;
}

BlockShapePtr UIBlockCreater::CreateShape(int code, float delay, bool rotateMode) {
    if (ui::GComponent* v = view()) {
        // Everything but the plates goes: a stale shape view must not linger under a new one.
        for (int i = v->numChildren() - 1; i >= 0; --i) {
            ui::GObject* c = v->GetChildAt(i);
            if (c->name() != "bg" && c->name() != "bgRotate")
                v->RemoveChildAt(i, true);
        }
    }
    BlockShapePtr made = BlockCreater::CreateShape(code, delay, rotateMode);
    if (auto s = std::dynamic_pointer_cast<UIBlockShape>(made)) {
        // OnCreate turns dragging on and PutOnParent may turn it off for rotate mode, so the order
        // matters: the other way round a tap in rotate mode would meet a draggable view.
        s->OnCreate(entry_);
        s->PutOnParent(view(), true, rotateMode, delay);
    }
    return made;
}

void UIBlockCreater::SetRotateModeLook(bool on) {
    SetPage(view(), "rotateMode", on ? 1 : 0);
}

UIBlockTemp::UIBlockTemp(ui::GComponent* view, ShapeTouchEntry entry)
    : view_(view), entry_(std::move(entry)) {}
ui::GComponent* UIBlockTemp::view() const {
    ui::GObject* o = view_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
std::shared_ptr<UIBlockShape> UIBlockTemp::GetBlockShape() const {
    auto s = std::dynamic_pointer_cast<UIBlockShape>(shape_);
    if (!s || s->IsDisposed() || !s->view() || s->view()->parent() != view())
        return nullptr;
    return s;
}
bool UIBlockTemp::IsEmpty() const {
    return GetBlockShape() == nullptr;
}
bool UIBlockTemp::IsBlockDragOver() const {
    ui::GComponent* v = view();
    ui::Controller* c = v ? v->GetController("highlight") : nullptr;
    return c && c->selectedIndex() == 1;
}

// A negative code empties the holder and gives nullptr. Otherwise the shape appears without
// waiting, although the delay still goes to the base class.
BlockShapePtr UIBlockTemp::CreateShape(int code, float delay, bool rotateMode) {
    if (code < 0) {
        Clear();
        return nullptr;
    }
    BlockShapePtr made = BlockTemp::CreateShape(code, delay, rotateMode);
    if (auto s = std::dynamic_pointer_cast<UIBlockShape>(made)) {
        s->OnCreate(entry_);
        s->PutOnParent(view(), true, rotateMode, 0);
    }
    return made;
}

void UIBlockTemp::PutBlock(BlockShapePtr shape, bool rotateMode) {
    SetHighlight(false);
    // The base keeps the shape's rotate state; a turned shape stays turned in the holder.
    BlockTemp::PutBlock(shape, rotateMode);
    if (auto s = std::dynamic_pointer_cast<UIBlockShape>(shape))
        s->PutOnParent(view(), false, rotateMode, 0);
}

void UIBlockTemp::SetHighlight(bool over) {
    BlockTemp::SetHighlight(over);
    SetPage(view(), "highlight", over ? 1 : 0);
}

// ---- item buttons -----------------------------------------------------------------------------------

UIBtnRotate::UIBtnRotate(ui::GComponent* view) : view_(view) {}
ui::GComponent* UIBtnRotate::view() const {
    ui::GObject* o = view_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
ui::GButton* UIBtnRotate::btnUse() const {
    ui::GComponent* v = view();
    return v ? v->GetChildAs<ui::GButton>("btnUse") : nullptr;
}
ui::GButton* UIBtnRotate::btnBuy() const {
    ui::GComponent* v = view();
    return v ? v->GetChildAs<ui::GButton>("btnBuy") : nullptr;
}
void UIBtnRotate::SetCount(int count) {
    count_ = count;
    if (ui::GButton* b = btnUse())
        b->SetText(std::to_string(count));
    SetPage(view(), "empty", count > 0 ? 0 : 1);
}
bool UIBtnRotate::selected() const {
    ui::GButton* b = btnUse();
    return b && b->selected();
}
void UIBtnRotate::SetSelected(bool on) {
    if (ui::GButton* b = btnUse())
        b->SetSelected(on);
}
void UIBtnRotate::PlayIconFade() {
    ui::GComponent* v = view();
    if (ui::Transition* t = v ? v->GetTransition("iconFade") : nullptr)
        t->Play();
}
void UIBtnRotate::SetPulse(bool on) {
    // A repeated call would restart the endless tween from its beginning, so only a change goes
    // on.
    if (pulsing_ == on)
        return;
    pulsing_ = on;
    PulseItemFace(view(), on);
}

void PulseItemFace(ui::GComponent* itemButton, bool on) {
    ui::GObject* face = itemButton ? itemButton->GetChild("btnUse") : nullptr;
    if (!face)
        return;
    ui::GTween::Kill(face, false, ui::TweenProp::Scale);
    if (!on) {
        face->SetScale(1, 1);
        face->SetPivot(0, 0);
        return;
    }
    // About its centre: the face grows out of its place, not away to the lower right.
    face->SetPivot(0.5f, 0.5f);
    // Repeats without end and runs back each time: up to 1.14 in 0.4 s and back in 0.4 s, until a
    // call with on false kills it.
    face->TweenScale({1.14f, 1.14f}, 0.4f).SetEase(ui::EaseType::SineInOut).SetRepeat(-1, true);
}

} // namespace kb
