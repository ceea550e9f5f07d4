/*
 * Connects the home, settings and IDFA layouts to typed fields and drives the red badge used on
 * the home cards. Each OnConstruct finds its parts by name, so the strings here must match the
 * names in the layout. The binders tie the classes to their URLs and must run before such
 * components are created. The badge learns its kind from its own text, then Tick polls a count and
 * updates the view when it changes.
 */
#include "screens/home/HomeUI.h"

#include "defs/App.h"
#include "defs/platform/PuzzleEntry.h"
#include "platform/ui/Binding.h"
#include "platform/ui/UIPackage.h"
#include "rules/player/UserDataMgr.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
using ui::Child;
using ui::Ctrl;
} // namespace

// The match is exact and case-sensitive: "starbox" falls through to None, whose count stays 0.
RedType ParseRedType(const std::string& text) {
    if (text == "None")
        return RedType::None;
    if (text == "Puzzle")
        return RedType::Puzzle;
    if (text == "StarBox")
        return RedType::StarBox;
    return RedType::None;
}

void UIComRedHint::OnConstruct() {
    redShow = Ctrl(this, "redShow");
    txtRed = Child<ui::GObject>(this, "txtRed");
    redGroup = Child<ui::GObject>(this, "redGroup");
    txtType = Child<ui::GObject>(this, "txtType");
}

std::string UIComRedHint::text() const {
    return txtType ? txtType->text() : std::string();
}

// Text set before the first Tick decides the badge's kind; set later, it changes only what txtType
// holds.
void UIComRedHint::SetText(const std::string& t) {
    if (txtType)
        txtType->SetText(t);
}

int UIComRedHint::ComputeValue(RedType kind) {
    switch (kind) {
    case RedType::Puzzle:
        return Kestro::app().puzzleEntry.Get().GetNewPuzzleCnt();
    case RedType::StarBox: {
        auto& user = Kestro::app().Get<UserDataMgr>();
        const float need = user.StarNeed();
        // A need of -1 means there is no star goal; without that test, a player with 0 stars would
        // pass 0 >= -1 and light the badge. With a need of 20, 19 stars give 0 and 20 give 1.
        return need != -1 && user.Star() >= need ? 1 : 0;
    }
    case RedType::None:
        break;
    }
    return 0;
}

void UIComRedHint::Tick() {
    // The kind is read on the first tick, not in OnConstruct, so the text can still be set in
    // between.
    if (!inited_) {
        inited_ = true;
        kind_ = ParseRedType(txtType ? txtType->text() : std::string());
    }
    const int v = ComputeValue(kind_);
    // An unchanged count leaves the text and controller untouched, which keeps repeated ticks
    // cheap. Going from 0 to 3 writes "3" and selects page 1; falling back to 0 selects page 0.
    if (v == value_)
        return;
    value_ = v;
    if (txtRed)
        txtRed->SetText(std::to_string(v));
    if (redShow)
        redShow->SetSelectedIndex(v > 0 ? 1 : 0);
}

void UIHomeActiveItem::OnConstruct() {
    redShow = Ctrl(this, "redShow");
    info = Child<ui::GObject>(this, "info");
    redCheck = Child<UIComRedHint>(this, "redCheck");
}

void UIhome_select_mode::OnConstruct() {
    mode = Ctrl(this, "mode");
    btnNormal = Child<ui::GButton>(this, "btnNormal");
    btnHell = Child<ui::GButton>(this, "btnHell");
}

void UIHomeFrame::OnConstruct() {
    HasSelectMode = Ctrl(this, "HasSelectMode");
    BtnPlay = Child<ui::GButton>(this, "BtnPlay");
    BtnSetting = Child<ui::GButton>(this, "BtnSetting");
    BtnShop = Child<ui::GButton>(this, "BtnShop");
    BtnRank = Child<ui::GButton>(this, "BtnRank");
    BtnSelectMode = Child<UIhome_select_mode>(this, "BtnSelectMode");
    centerGroup = Child<ui::GObject>(this, "centerGroup");
    bottomGroup = Child<ui::GObject>(this, "bottomGroup");
    // The two cards are optional: a layout without them simply has no star box or puzzle entry.
    ItemChest = Child<UIHomeActiveItem>(this, "ItemChest", false);
    // Either card pointer can be null, so check it before use.
    ItemChalleng = Child<UIHomeActiveItem>(this, "ItemChalleng", false);
}

void UISettingSwitchRow::OnConstruct() {
    btn = Child<ui::GButton>(this, "btn");
}

void UISettingLangRow::OnConstruct() {
    langSelector = Child<ui::GComboBox>(this, "langSelector");
}

void UISettingFrame::OnConstruct() {
    InGame = Ctrl(this, "InGame");
    btnRank = Child<ui::GButton>(this, "btnRank");
    btnHome = Child<ui::GButton>(this, "btnHome");
    btnRestart = Child<ui::GButton>(this, "btnRestart");
    shakeSetting = Child<UISettingSwitchRow>(this, "shakeSetting");
    soundSetting = Child<UISettingSwitchRow>(this, "soundSetting");
    langSetting = Child<UISettingLangRow>(this, "langSetting");
    btnTerms = Child<ui::GButton>(this, "btnTerms");
    btnPrivacy = Child<ui::GButton>(this, "btnPrivacy");
    txtVersion = Child<ui::GObject>(this, "txtVersion");
}

void UIIDFAFrame::OnConstruct() {
    bgContent = Child<ui::GObject>(this, "bgContent");
    txtContent = Child<ui::GObject>(this, "txtContent");
    btnCenter = Child<ui::GButton>(this, "btnCenter");
    btnNo = Child<ui::GButton>(this, "btnNo");
}

// UIHomeFrame asks for its mode selector and cards by these types, so they need registering along
// with the frame. The cards' redCheck also relies on HomeCommonBinder.
void HomeBinder::BindAll() {
    ui::UIObjectFactory::SetExtension<UIHomeFrame>(UIHomeFrame::URL);
    ui::UIObjectFactory::SetExtension<UIhome_select_mode>(UIhome_select_mode::URL);
    ui::UIObjectFactory::SetExtension<UIHomeActiveItem>(UIHomeActiveItem::URL);
}

void HomeCommonBinder::BindAll() {
    ui::UIObjectFactory::SetExtension<UIComRedHint>(UIComRedHint::URL);
    ui::UIObjectFactory::SetExtension<UISettingSwitchRow>(UISettingSwitchRow::URL);
    ui::UIObjectFactory::SetExtension<UISettingLangRow>(UISettingLangRow::URL);
    ui::UIObjectFactory::SetExtension<UISettingFrame>(UISettingFrame::URL);
    ui::UIObjectFactory::SetExtension<UIIDFAFrame>(UIIDFAFrame::URL);
}

} // namespace kb
