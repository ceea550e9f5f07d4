/*
 * Applies filling, wearing and recolouring of one cell straight to its attached record and passes
 * each change on to the view, if there is one. Without a record only the type is kept locally.
 */
#include "rules/game/ComBlock.h"

#include <algorithm>

namespace kb {

int ShapeColor(const BlockShapeInfo& oriInfo) {
    // The second modulo keeps negative ids in 1..8: -3 leaves -3, then 5, and gives colour 6.
    return ((oriInfo.id % 8) + 8) % 8 + 1;
}

void ComBlock::SetInfo(BlockInfo* info) {
    info_ = info;
    Refresh();
}

void ComBlock::Refresh() {
    if (!info_)
        return;
    SetLeftLife(info_->life);
    if (view_) {
        view_->ShowBan(info_->life > 1);
        view_->ShowColor(info_->color);
    }
    SetType(info_->type);
}

void ComBlock::SetColor(int color) {
    if (info_)
        info_->color = color;
    if (view_)
        view_->ShowColor(color);
}

void ComBlock::SetType(BlockType t) {
    if (info_)
        info_->type = t;
    else
        type_ = t;
    if (view_)
        view_->ShowType(t);
    UpdateBan();
}

void ComBlock::SetLeftLife(int life) {
    if (info_)
        info_->life = life;
    // Lives 0 and 1 both show page 0; life 3 shows page 2.
    if (view_)
        view_->ShowLifePage(std::max(life - 1, 0));
}

void ComBlock::Put() {
    SetLeftLife(LeftLife() + 1);
    SetType(BlockType::normal);
}

void ComBlock::Remove() {
    SetLeftLife(LeftLife() - 1);
    const bool freed = LeftLife() <= 0;
    if (freed && info_)
        info_->color = 0;
    SetType(freed ? BlockType::empty : BlockType::normal);
    UpdateBan();
}

void ComBlock::UpdateBan() {
    if (!view_)
        return;
    if (!info_ || info_->icon.empty()) {
        view_->HideIcon();
        return;
    }
    // The icon depends on both type and life, so life must be set before this runs.
    view_->ShowIcon(curType() == BlockType::hint ? info_->icon + "_l" : info_->icon, info_->life > 0);
}

void ComBlock::SetHighlight(bool on) {
    highlight_ = on;
    if (view_)
        view_->ShowHighlight(on);
}

bool ComBlock::ShowRemoveEff(float delay, int colorIndex) {
    // Expects the life to be lowered already.
    if (LeftLife() > 0)
        return false;
    if (view_)
        view_->PlayRemoveEff(delay, colorIndex);
    return true;
}

} // namespace kb
