/*
 * Wires the main menu's panel to the player data, the game and the puzzle entry. OnInit fills the
 * cards and attaches the click handlers and message listeners. After that ITEM_CHANGE redraws the
 * star box, while a ticker started in OnShown drives Tick for the countdown and the red dots. The
 * ticker's id is shared by showing, hiding and disposal, so it is released through one method.
 * Starting a game, a shop that did open and PuzzleStart each close the window.
 */
#include "screens/home/HomeWindow.h"

#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "defs/platform/GamesServices.h"
#include "defs/platform/PuzzleEntry.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Text.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/UserDataMgr.h"
#include "rules/shop/ShopMgr.h"
#include "shell/EffectTools.h"
#include "shell/ExtendGObject.h"
#include "util/StringUtils.h"

namespace kb {

HomeWindow::HomeWindow(const WinArgs&) {
    fitType = FitType::FullScreen;
    modal = false;
    playOpenSound = false;
    isAdBanner = true;
}

// The ticker's callbacks hold a raw this, so the ticker must be gone before the object is.
HomeWindow::~HomeWindow() {
    StopTicker();
}

std::string HomeWindow::StarBoxLabel(int stars, int need) {
    if (need < 0) // every box opened: the stock alone, nothing more to reach
        return std::string(kStarImage) + "[color=" + kNormalColor + "]" + std::to_string(stars) + "[/color]";
    // Reaching the need exactly counts as ready: 7 stars of 10 give "7/10" in kNormalColor, while
    // 10 or 12 of 10 give "10/10" or "12/10" in kReadyColor.
    const bool ready = stars >= need;
    return std::string(kStarImage) + "[color=" + (ready ? kReadyColor : kNormalColor) + "]" +
           std::to_string(stars) + "/" + std::to_string(need) + "[/color]";
}

void HomeWindow::RefreshStarBox() {
    if (!uiPanel || !uiPanel->ItemChest)
        return;
    auto& user = Kestro::app().Get<UserDataMgr>();
    // A need of -1 is passed on unchanged and picks both the label without a target and the "done"
    // chest icon. Any other need loses its fraction in the cast, as the stock does.
    const float need = user.StarNeed();
    const int stars = static_cast<int>(user.Star());
    if (uiPanel->ItemChest->info)
        uiPanel->ItemChest->info->SetText(StarBoxLabel(stars, need == -1 ? -1 : static_cast<int>(need)));
    uiPanel->ItemChest->SetIcon(need == -1 ? "ui://Home/Home_icon_chest_done" : "ui://Home/Home_icon_chest");
}

void HomeWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    UIHomeFrame& ui = *uiPanel;

    if (ui.ItemChest) {
        RefreshStarBox();
        ExtendGObject::SetOnClick(ui.ItemChest, page, [] {
            Kestro::app().Get<UserDataMgr>().OpenStarBox(std::string(ToString(WindowId::HOME)), nullptr);
        });
    }
    if (ui.ItemChalleng) {
        // Placeholder that stays until Tick finds the puzzles unlocked and writes the real time
        // left.
        if (ui.ItemChalleng->info)
            ui.ItemChalleng->info->SetText("--:--:--");
        ExtendGObject::SetOnClick(ui.ItemChalleng, page,
                                  [] { Kestro::app().puzzleEntry.Get().OpenPuzzleDialog(); });
    }

    if (ui.BtnPlay)
        for (ui::GObject* child : ui.BtnPlay->children())
            if (auto* image = child->As<ui::GImage>()) {
                // Only the first image among the button's children gets the effect; the loop stops
                // there.
                EffectTools::AddShinyEffect(image);
                break;
            }

    auto& game = Kestro::app().Get<BlockGameMgr>();
    if (ui.HasSelectMode)
        ui.HasSelectMode->SetSelectedIndex(Kestro::app().Get<UserDataMgr>().Prefs().EnableSelectMode ? 1 : 0);
    if (UIhome_select_mode* sel = ui.BtnSelectMode; sel && sel->mode) {
        // Any game type other than Normal and Hell has no page here, so the controller then keeps
        // the page it has.
        const GameType current = game.gameType();
        // Set before listening, so showing the saved mode does not write it back.
        if (current == GameType::Normal || current == GameType::Hell)
            sel->mode->SetSelectedIndex(static_cast<int>(current));
        // The page change is the one place that stores the mode, so the two buttons below only
        // turn the page. The cast relies on the pages being numbered like GameType.
        sel->mode->OnChanged([](ui::Controller& c) {
            Kestro::app().Get<BlockGameMgr>().SetgameType(static_cast<GameType>(c.selectedIndex()));
        });
        ui::Controller* mode = sel->mode;
        ExtendGObject::SetOnClick(sel->btnNormal, page, [mode] { mode->SetSelectedIndex(0); });
        ExtendGObject::SetOnClick(sel->btnHell, page, [mode] { mode->SetSelectedIndex(1); });
    }

    ExtendGObject::SetOnClick(ui.BtnPlay, page, [this] {
        Kestro::app().Get<BlockGameMgr>().StartGame();
        Close();
    });
    ExtendGObject::SetOnClick(ui.BtnSetting, page, {}, AD_TYPE::Interstitial,
                              [] { WinTool::OpenWindow(SettingArgs{false}); });
    ExtendGObject::SetOnClick(ui.BtnShop, page, [this] {
        // The shop's opener: the window switch into the "Shop" package, not from a game.
        // Home stays open when the shop cannot be shown (the framework says so to the player).
        if (Kestro::app().Get<ShopMgr>().OpenShopMain(false))
            Close();
    });
    ExtendGObject::SetOnClick(ui.BtnRank, page, [] {
        platform::GamesServices::OpenRankUI(Kestro::app().Get<ScoreMgr>().LifeHighScore());
    });

    AddMessageListener<MsgType::ITEM_CHANGE>([this] { RefreshStarBox(); });
    AddMessageListener<MsgType::PuzzleStart>([this] { Close(); });
}

void HomeWindow::OnShown() {
    BaseWindow::OnShown();
    Kestro::app().puzzleEntry.Get().CheckOpenUI();
    // A second ticker would overwrite the first one's id, and the first could then no longer be
    // removed.
    if (!ticker_)
        ticker_ = ui::UITime::AddTicker([this](float) { Tick(); }, false,
                                        [this] { return covered() ? -1.0 : 0.0; }); // no clock unseen
}

void HomeWindow::OnHide() {
    StopTicker();
    BaseWindow::OnHide();
}

void HomeWindow::Dispose() {
    StopTicker();
    BaseWindow::Dispose();
}

// Clearing the id turns a repeated call into a no-op, which matters because hiding, disposal and
// the destructor all come here. It also lets the next OnShown start a new ticker.
void HomeWindow::StopTicker() {
    if (ticker_)
        ui::UITime::RemoveTicker(ticker_);
    ticker_ = 0;
}

void HomeWindow::Tick() {
    if (!uiPanel)
        return;
    auto& puzzle = Kestro::app().puzzleEntry.Get();
    if (uiPanel->ItemChalleng) {
        // The time is written only once the puzzles are unlocked, but the red dot below is updated
        // either way.
        if (puzzle.IsUnlock() && uiPanel->ItemChalleng->info)
            uiPanel->ItemChalleng->info->SetText(puzzle.GetLeftTime());
        if (uiPanel->ItemChalleng->redCheck)
            uiPanel->ItemChalleng->redCheck->Tick();
    }
    if (uiPanel->ItemChest && uiPanel->ItemChest->redCheck)
        uiPanel->ItemChest->redCheck->Tick();
}

} // namespace kb
