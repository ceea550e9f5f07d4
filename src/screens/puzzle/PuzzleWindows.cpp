/*
 * Runs the windows of the puzzle mode: the offer list, the push window, the level itself, the hint
 * offer, the results and the reward boxes. PuzzleMgr supplies the offer items and keeps their
 * progress; the level window plays an item through a GameSession on its own board. A decided goal
 * leads to the success window, whose closing opens the rewards, or to the failure window, which
 * talks back to the level window by messages. Delayed steps check a life token or an object
 * reference, because a window can close before they are due. RegisterPuzzleWindows has to run
 * before these windows are opened by id.
 */
#include "screens/puzzle/PuzzleWindows.h"

#include <algorithm>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "defs/WindowArgs.h"
#include "defs/platform/PuzzleEntry.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/RewardUtils.h"
#include "rules/player/UserDataMgr.h"
#include "screens/player/FlyObjMgr.h"
#include "screens/player/PlayerUI.h"
#include "shell/ExtendGObject.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"
#include "util/Random.h"
#include "util/StringUtils.h"

namespace kb {
namespace {

// Accepts null, so a lookup that found no child can be passed straight in; a child of another type
// gives null as well.
ui::GComponent* AsCom(ui::GObject* o) {
    return o ? o->As<ui::GComponent>() : nullptr;
}

void SetPage(ui::GComponent* c, const char* controller, int page) {
    if (!c)
        return;
    // A missing controller is ignored, and a page that is already selected is not selected again.
    if (ui::Controller* ctl = c->GetController(controller); ctl && ctl->selectedIndex() != page)
        ctl->SetSelectedIndex(page);
}

ui::Vec2 CenterOf(ui::GObject* obj) {
    // The centre in global coordinates, so points from different parents can be compared; the
    // caller converts them to its own parent. A null object gives the default point.
    return obj ? obj->LocalToGlobal({obj->width() / 2, obj->height() / 2}) : ui::Vec2{};
}

std::string Text(const std::string& key) {
    return Kestro::app().Get<LangProxy>().getText(key);
}

// A delayed call that outlives nothing: it runs only while `alive` does.
void After(const Kestro::LifeToken& alive, float seconds, std::function<void()> fn) {
    // The tween is not owned by the window and may fire after it is gone, so the callback holds a
    // handle that expires with the token and checks it first.
    Kestro::OwnerRef w = alive.alive();
    ui::GTween::DelayedCall(seconds).OnComplete([w, fn = std::move(fn)] {
        if (!w.expired() && fn)
            fn();
    });
}

// The home screen and the game screen reach the mode through this.
class PuzzleEntryImpl : public platform::IPuzzleEntry {
public:
    // Keeps no state: PuzzleMgr is fetched from the app on every call.
    bool IsUnlock() override { return Kestro::app().Get<PuzzleMgr>().IsUnlock(); }
    std::string GetLeftTime() override { return Kestro::app().Get<PuzzleMgr>().GetLeftTime(); }
    int GetNewPuzzleCnt() override { return Kestro::app().Get<PuzzleMgr>().GetNewPuzzleCnt(); }
    bool CheckOpenUI() override { return Kestro::app().Get<PuzzleMgr>().CheckOpenUI(); }
    void OpenPuzzleDialog() override { Kestro::app().Get<PuzzleMgr>().OpenPuzzleDialog(); }
};

} // namespace

// ---- PuzzleGameWindow ---------------------------------------------------------------------------------

PuzzleGameWindow::PuzzleGameWindow(const WinArgs& values) {
    fitType = FitType::FullScreen;
    item_ = values.Get<PuzzleGameArgs>().item;
}

PuzzleGameWindow::~PuzzleGameWindow() {
    // The hand's tween repeats without end, so it is killed here before its object goes away with
    // the window.
    HideHand();
}

ui::GObject* PuzzleGameWindow::Child(const char* name) const {
    return uiPanel ? uiPanel->GetChild(name) : nullptr;
}

int PuzzleGameWindow::Type() const {
    // Without an item the clear-all type stands in, so callers always get a usable type.
    return item_ ? Kestro::app().Get<PuzzleMgr>().OfferType(*item_) : puzzle::kTypeClearAll;
}

void PuzzleGameWindow::Delay(float seconds, std::function<void()> fn) {
    After(life_, seconds, std::move(fn));
}

void PuzzleGameWindow::OnInit() {
    BaseWindow::OnInit();
    info_ = item_ ? Kestro::app().Get<PuzzleMgr>().LevelOf(*item_) : nullptr;
    // Returning here leaves board_, session_, the click handlers and the message listeners unset.
    // Methods that can still be called must therefore allow for a null board or session.
    if (!uiPanel || !info_) {
        // Nothing to play: back to the endless game rather than an empty screen.
        Kestro::LogUtil::LogError("PuzzleGameWindow: opened without a playable level");
        Kestro::app().Get<BlockGameMgr>().StartGame();
        Close();
        return;
    }
    // Opening: the board over the level's fresh records, the slots and the holder.
    SetPage(uiPanel, "type", Type());
    SetText(Child("txtType"), "LB_PUZZLE_TYPE" + std::to_string(Type()));
    Kestro::app().Get<BlockFactory>().SetGameType(GameType::Hell);
    // The shapes are views of this screen too (the level may open before any game screen did).
    Kestro::app().Get<BlockFactory>().SetShapeCreator(
        [](BlockShapeInfo& record) -> BlockShapePtr { return UIBlockShape::CreateBlock(record); });
    if (ui::GRoot* r = ui::GRoot::inst())
        r->multiTouchEnabled = false;
    auto* prepare = AsCom(Child("gamePrepare"));
    // The board comes first, because the session is built on its panel.
    board_ = std::make_unique<UIGamePanel>(AsCom(Child("gamePanel")));
    session_ = std::make_unique<GameSession>(board_->panel);
    Kestro::OwnerRef alive = life_.alive();
    // One touch entry is shared by the three slots and the holder, so a drag from any of them
    // reports to OnTurn.
    ShapeTouchEntry entry = BoardTouchEntry(alive, board_, session_,
                                            [this](BlockAction a, const SessionResult* r) { OnTurn(a, r); });
    for (int i = 0; i < 3; ++i)
        creaters_[static_cast<size_t>(i)] = std::make_unique<UIBlockCreater>(
            prepare ? AsCom(prepare->GetChild("blockCreater" + std::to_string(i))) : nullptr, entry);
    holder_ = std::make_unique<UIBlockTemp>(prepare ? AsCom(prepare->GetChild("blockTemp")) : nullptr, entry);
    if (prepare)
        if (ui::GObject* arrow = prepare->GetChild("guideArrow"))
            arrow->SetVisible(false);
    board_->SetHolderView(holder_->view());
    board_->SetComboView(Child("comboUI"));
    // Reset comes before StartPuzzle, which is handed the board and shapes of this same level
    // record; the views are refreshed once the session has taken them.
    info_->Reset();
    session_->StartPuzzle({creaters_[0].get(), creaters_[1].get(), creaters_[2].get()}, holder_.get(),
                          info_->board, info_->shapes, Type());
    board_->RefreshAll();
    ResetScore();

    // The view: back, restart and hint.
    ExtendGObject::SetOnClick(Child("btnBack"), page, [this] {
        const bool claimed = Kestro::app().Get<PuzzleMgr>().HasPuzzleRwGet(item_->infoId);
        WinTool::ShowDialog(
            claimed ? "func_txt_info" : "INFO_PUZZLE_TITLE_HAS_RW", "INFO_PUZZLE_EXIT", DialogType::YesNo,
            "confirm", [this] { BackToHome(false); }, "cancel", {}, "PUZZLE_HOME_HINT");
    });
    ExtendGObject::SetOnClick(Child("btnRestart"), page, [this] { ResetGame(); });
    ExtendGObject::SetOnClick(Child("btnHint"), page, [this] {
        // The state is read at the tap, so a hint unlocked during the level is shown without
        // another offer.
        if (item_->hintType == HintType::Unlocked)
            ShowHint();
        else
            OpenHintOffer();
    });
    RefreshHintButton();
    HideHand();

    AddMessageListener<MsgType::FlyPuzzleTarget>([this](const MsgFlyPuzzleTarget& m) { OnFlyTarget(m); });
    AddMessageListener<MsgType::GAME_RESTART>([this] { ResetGame(); });
    AddMessageListener<MsgType::Back2Home>([this](bool fromPuzzle) { BackToHome(fromPuzzle); });
    // At the first opening nothing follows the banner; after a restart ResetGame passes a
    // follow-up that deals with the hint.
    ShowTarget({});

    FitTopSafeArea(Child("topGroup"));
}

void PuzzleGameWindow::RefreshHintButton() {
    ui::GObject* btn = Child("btnHint");
    if (!btn)
        return;
    // The button needs both a stored answer and a hint state other than None. Page 1 of "hasAD"
    // marks a hint that is still locked.
    btn->SetVisible(!info_->answer.empty() && item_->hintType != HintType::None);
    SetPage(AsCom(btn), "hasAD", item_->hintType == HintType::Locked ? 1 : 0);
}

void PuzzleGameWindow::ResetScore() {
    // Cleared before RefreshTarget, which would otherwise go on showing the goal as fully met.
    solvedShown_ = false;
    RefreshTarget();
}

void PuzzleGameWindow::RefreshTarget() {
    if (!session_)
        return;
    const PuzzleGoal& goal = session_->Goal();
    // With 3 shown of 5 needed the text is "3/5"; once solvedShown_ is set it is "5/5", whatever
    // Shown returns.
    if (ui::GObject* t = Child("txtTarget"))
        t->SetText(std::to_string(solvedShown_ ? goal.Need() : goal.Shown()) + "/" +
                   std::to_string(goal.Need()));
}

// Shows the goal banner and then runs onFinish, which may be empty. With no banner onFinish runs
// at once; with a banner but no transition it runs after two seconds; otherwise it runs when the
// transition has played in and back out.
void PuzzleGameWindow::ShowTarget(std::function<void()> onFinish) {
    auto* banner = AsCom(Child("targetHint"));
    if (!banner) {
        if (onFinish)
            onFinish();
        return;
    }
    banner->SetVisible(true);
    // The number put into the text is the count of targets in the level record, so four targets
    // give "4".
    if (ui::GObject* title = banner->GetChild("title"))
        title->SetText(Kestro::StringUtils::Format(Text("LB_PUZZLE_TARGET" + std::to_string(info_->type())),
                                                   {std::to_string(info_->targets.size())}));
    ui::Transition* show = banner->GetTransition("show");
    if (!show) {
        Delay(2, [banner, onFinish] {
            banner->SetVisible(false);
            if (onFinish)
                onFinish();
        });
        return;
    }
    Kestro::OwnerRef alive = life_.alive();
    show->Play([this, alive, banner, show, onFinish] {
        // Both callbacks check the token before they touch the banner or the transition, which
        // belong to this window's panel.
        if (alive.expired())
            return;
        show->PlayReverse(
            [alive, banner, onFinish] {
                if (alive.expired())
                    return;
                banner->SetVisible(false);
                if (onFinish)
                    onFinish();
            },
            1, 2.0f);
    });
}

void PuzzleGameWindow::OnFlyTarget(const MsgFlyPuzzleTarget& message) {
    ui::GObject* target = Child("iconTarget");
    const auto* msg = &message;
    if (!target)
        return;
    // A flower flies from the cleared cell to the goal icon; on arrival the sound and the icon's pulse.
    auto* icon = AsCom(ui::UIPackage::CreateObject("Common", "FlyIcon"));
    if (!icon)
        return;
    if (ui::GObject* loader = icon->GetChild("icon"))
        loader->SetIcon(puzzle::kTargetBlockIcon);
    const ui::Vec2 to = target->LocalToGlobal({0, 0});
    Kestro::OwnerRef alive = life_.alive();
    // The destination is the middle of the icon: a corner at (100, 50) and a size of 40 by 40 give
    // (120, 70).
    Kestro::app().Get<FlyObjMgr>().FlyFGObj(
        {icon}, msg->fromPos, Kestro::Vector3(to.x + target->width() / 2, to.y + target->height() / 2), 1.0f,
        0.0f, [this, alive] {
            // The flight can outlast the window, so the token is checked before any member is
            // used.
            if (alive.expired() || !uiPanel)
                return;
            if (board_)
                board_->PlaySound("get_flower");
            if (ui::Transition* t = uiPanel->GetTransition("iconFade"))
                t->Play();
        });
}

// Receives the drag events of the board. The hand disappears while a shape is being dragged; the
// goal, the hint and the result are dealt with only at the end of a drag that carries a session
// result.
void PuzzleGameWindow::OnTurn(BlockAction action, const SessionResult* result) {
    if (action == BlockAction::Begin) {
        HideHand();
        return;
    }
    if (action != BlockAction::End || !result)
        return;
    RefreshTarget();
    // In hint mode the next step of the answer is worked out again after each turn.
    if (isHintMode_)
        ShowHint();
    if (result->goal && result->goal->decided)
        CheckGameResult();
}

void PuzzleGameWindow::ShowHint() {
    if (!board_ || !session_ || info_->answer.empty())
        return;
    // The marks of the previous hint are removed first, or they would stay lit next to the new
    // ones.
    board_->panel.RemoveHighlight();
    HideHand();
    std::vector<Answer> answers;
    // Converts the level's answer records to the type the session expects, keeping their order.
    for (const puzzle::Answer& a : info_->answer)
        answers.push_back({a.sid, a.x, a.y});
    // The session may have no hint for the present position; then no cell is lit and the hand
    // stays hidden.
    if (auto hint = session_->PuzzleHint(answers)) {
        for (CellPos c : hint->cells)
            board_->panel.Cell(c.x, c.y).SetHighlight(true);
        // The hand points from the slot that holds the shape to the first of its target cells.
        // This needs a hint with at least one cell.
        const CellPos first = hint->cells.front();
        ShowHand(CenterOf(creaters_[static_cast<size_t>(hint->slot)]->view()),
                 CenterOf(board_->CellObject(first.x, first.y)));
    }
    // Set even when no hint was found, so OnTurn tries again after the next turn. ResetGame leaves
    // it on, and the hint then returns after a restart.
    isHintMode_ = true;
}

void PuzzleGameWindow::ShowHand(ui::Vec2 from, ui::Vec2 to) {
    auto* hand = AsCom(Child("guideHint"));
    if (!hand)
        return;
    // Stops the previous movement, which would otherwise go on pulling the hand towards its old
    // target.
    ui::GTween::Kill(hand);
    if (uiPanel) // the top of this screen, above the slots
        uiPanel->AddChild(hand);
    hand->SetVisible(true);
    // Read after AddChild, because the global points have to be converted for the parent the hand
    // has now.
    ui::GComponent* parent = hand->parent();
    hand->SetPosition(parent ? parent->GlobalToLocal(from) : from);
    // Repeats the two-second stroke until HideHand or the next ShowHand kills the tween.
    hand->TweenMove(parent ? parent->GlobalToLocal(to) : to, 2.0f).SetRepeat(-1);
}

void PuzzleGameWindow::HideHand() {
    if (ui::GObject* hand = Child("guideHint")) {
        ui::GTween::Kill(hand);
        hand->SetVisible(false);
    }
}

bool PuzzleGameWindow::handShown() const {
    ui::GObject* hand = Child("guideHint");
    return hand && hand->visible();
}

void PuzzleGameWindow::OpenHintOffer() {
    Kestro::OwnerRef alive = life_.alive();
    // The offer window reports once, whichever way it closes. The token is checked because that
    // report can come after this window has gone.
    std::function<void(bool)> done = [this, alive](bool success) {
        if (alive.expired())
            return;
        // A refusal is stored as Locked and a watched video as Unlocked. The state sits on the
        // offer item and is saved at once, so it is not tied to this window.
        item_->hintType = success ? HintType::Unlocked : HintType::Locked;
        Kestro::app().Get<PuzzleMgr>().Save();
        if (ui::GObject* btn = Child("btnHint"))
            SetPage(AsCom(btn), "hasAD", item_->hintType == HintType::Locked ? 1 : 0);
        if (success)
            ShowHint();
    };
    WinTool::OpenWindow(PuzzleHintAdArgs{done});
}

void PuzzleGameWindow::ResetGame() {
    // Without a board OnInit stopped early, and there is no session to restart.
    if (!board_)
        return;
    // Lets CheckGameResult judge the new attempt; left set, it would make that method return at
    // once.
    resultShown_ = false;
    HideHand();
    // The order matters: the level record is reset, the session restarts from it, the board is
    // redrawn, and then the counter reads the new goal.
    info_->Reset();
    session_->RestartPuzzle(info_->board, info_->shapes);
    board_->RefreshAll();
    ResetScore();
    Kestro::OwnerRef alive = life_.alive();
    ShowTarget([this, alive] {
        if (alive.expired())
            return;
        // After the banner a player in hint mode gets the hint again. Otherwise the hint is
        // offered, provided the level has an answer and its hint is not unlocked yet.
        if (isHintMode_)
            ShowHint();
        else if (item_->hintType != HintType::Unlocked && !info_->answer.empty())
            OpenHintOffer();
    });
    Kestro::app().Get<GameAnalyticsManager>().SendEventPuzzleRestart(item_->cfgId, item_->infoId);
}

void PuzzleGameWindow::BackToHome(bool fromPuzzle) {
    if (!fromPuzzle)
        return; // the settings' way home is not meant for this screen
    Kestro::app().Get<BlockGameMgr>().StartGame();
    // Uses the tween directly and not Delay: this window closes on the next line, and a call tied
    // to its life token would be dropped.
    ui::GTween::DelayedCall(1.0f).OnComplete([] { Kestro::app().Get<PuzzleMgr>().OpenPuzzleDialog(); });
    WinTool::CloseWindow(WindowId::PuzzleGame);
}

void PuzzleGameWindow::CheckGameResult() {
    // resultShown_ limits an attempt to one result, so the analytics event and FinishPuzzle are
    // not repeated for it.
    if (!board_ || !session_ || resultShown_)
        return;
    // The verdict is taken from the session afresh, and an undecided goal ends the method before
    // anything is marked as shown.
    const SessionResult verdict = session_->Judge();
    if (!verdict.goal || !verdict.goal->decided)
        return;
    resultShown_ = true;
    // Input is masked for the second before the result window opens, so no further move can be
    // made on the decided board.
    WinTool::ShowInputMask();
    const bool success = verdict.goal->solved;
    Kestro::app().Get<GameAnalyticsManager>().SendEventPuzzleFinish(item_->cfgId, item_->infoId, success);
    if (success) {
        // The offer is finished before the result window opens, and the reward window is reached
        // later from that window's close callback.
        Kestro::app().Get<PuzzleMgr>().FinishPuzzle(item_);
        solvedShown_ = true;
        RefreshTarget();
    }
    const PuzzleGoal& goal = session_->Goal();
    const int shown = solvedShown_ ? goal.Need() : goal.Shown();
    auto item = item_;
    // The type is appended to the text key: type 2 gives "LB_PUZZLE_SUCCESS2" or
    // "LB_PUZZLE_FAIL2".
    const std::string title =
        std::string(success ? "LB_PUZZLE_SUCCESS" : "LB_PUZZLE_FAIL") + std::to_string(Type());
    const std::string info = "<img src='" + Kestro::app().Get<PuzzleMgr>().GetTargetIconUrl(*item_) +
                             "' width='72' height='72'> " + std::to_string(shown) + "/" +
                             std::to_string(goal.Need());
    // Copies are captured, among them the item, which the success window's callback needs after
    // this window may have closed.
    Delay(1.0f, [item, title, info, success] {
        WinTool::HideInputMask();
        if (success)
            WinTool::OpenWindow(PuzzleSuccessArgs{
                title, info, [item] { Kestro::app().Get<PuzzleMgr>().OpenPuzzleReward(item); }});
        else
            WinTool::OpenWindow(PuzzleFailedArgs{title, info});
    });
}

// ---- PuzzlePromoteWindow --------------------------------------------------------------------------------

PuzzlePromoteWindow::PuzzlePromoteWindow(const WinArgs&) {
    fitType = FitType::Center;
    modal = true;
    fadeWhenShow = true;
    fadeWhenHide = true;
}

PuzzlePromoteWindow::~PuzzlePromoteWindow() {
    // The ticker's callback uses this window, so it must not outlive it.
    if (ticker_)
        ui::UITime::RemoveTicker(ticker_);
}

void PuzzlePromoteWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    auto& mgr = Kestro::app().Get<PuzzleMgr>();
    auto* list = uiPanel->GetChild("puzzleList") ? uiPanel->GetChild("puzzleList")->As<ui::GList>() : nullptr;
    if (list)
        for (const auto& offer : mgr.mPuzzleData().PuzzleInfos) {
            auto* row = AsCom(list->AddItemFromPool());
            if (!row || !offer)
                continue;
            // An offer has three looks: locked (shown, but its button takes no touches), open, and
            // done (the button is hidden).
            const bool locked = !mgr.IsItemUnlock(*offer);
            auto level = mgr.LevelOf(*offer);
            // The type comes from the level record when there is one, and otherwise from the
            // offer.
            SetPage(row, "puzzleType", level ? level->type() : mgr.OfferType(*offer));
            SetPage(row, "isLocked", locked ? 1 : 0);
            const bool done = mgr.HasPuzzleRwGet(offer->infoId);
            SetPage(row, "rwGet", done ? 1 : 0);
            if (ui::GObject* hint = row->GetChild("txtUnlockHint"))
                hint->SetText(mgr.UnlockHint(*offer));
            SetText(row->GetChild("txtType"), "LB_PUZZLE_TYPE" + std::to_string(mgr.OfferType(*offer)));
            SetText(row->GetChild("txtDone"), "LB_COMPLETED");
            if (ui::GObject* btn = row->GetChild("btn")) {
                btn->SetName("PuzzleStar_" + std::to_string(offer->cfgId));
                SetText(btn, "LB_GO");
                btn->SetTouchable(!locked); // a locked offer cannot be started
                btn->SetVisible(!done);     // a finished one shows "Completed" in its place
                // The list closes first and the offer starts afterwards; the handler holds its own
                // copy of the offer for that.
                ExtendGObject::SetOnClick(btn, page, [this, offer] {
                    Close();
                    Kestro::app().Get<PuzzleMgr>().StartOffer(offer);
                });
            }
        }
    auto refresh = [this] {
        if (uiPanel)
            if (ui::GObject* t = uiPanel->GetChild("txtLeftTime"))
                t->SetText(Kestro::app().Get<PuzzleMgr>().GetLeftTime());
    };
    // Called once directly, so the remaining time is there before the first tick.
    refresh();
    ticker_ = ui::UITime::AddTicker([refresh](float) { refresh(); });
}

// ---- PuzzlePushWindow -----------------------------------------------------------------------------------

PuzzlePushWindow::PuzzlePushWindow(const WinArgs& values) {
    fitType = FitType::Center;
    modal = true;
    fadeWhenShow = true;
    fadeWhenHide = true;
    item_ = values.Get<PuzzlePushArgs>().item;
}

void PuzzlePushWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    // The page numbers run against the name: 0 is used when there is an item, 1 when there is
    // none.
    SetPage(uiPanel, "hasOffer", item_ ? 0 : 1);
    if (!item_) {
        // Nothing playable yet: say what opens the first offer; the button just closes.
        auto& mgr = Kestro::app().Get<PuzzleMgr>();
        std::string info;
        // Takes the unlock hint of the first offer in list order that has no history yet.
        for (const auto& o : mgr.mPuzzleData().PuzzleInfos)
            if (o && !mgr.GetPuzzleHistory(o->infoId)) {
                info = mgr.UnlockHint(*o);
                break;
            }
        // Reached when every offer has a history, or when the hint found is empty: the text then
        // tells the time left until the refresh.
        if (info.empty())
            info = Text("LB_PUZZLE_REFRESH") + " " + mgr.GetLeftTime();
        if (ui::GObject* t = uiPanel->GetChild("txtInfo"))
            t->SetText(info);
        if (ui::GObject* ok = uiPanel->GetChild("btnOK"))
            SetText(ok, "confirm");
    }
    ExtendGObject::SetOnClick(uiPanel->GetChild("btnOK"), page, [this] {
        // Copied to a local before Close, since the window and its item_ may be gone afterwards.
        // Without an item the button does no more than close.
        auto item = item_;
        Close();
        if (item)
            Kestro::app().Get<PuzzleMgr>().StartPuzzle(item);
    });
    ExtendGObject::SetOnClick(uiPanel->GetChild("btnLater"), page, [this] { Close(); });
}

// ---- PuzzleHintAdWindow -----------------------------------------------------------------------------------

PuzzleHintAdWindow::PuzzleHintAdWindow(const WinArgs& values) {
    fitType = FitType::Center;
    modal = true;
    fadeWhenShow = true;
    fadeWhenHide = true;
    onFinish_ = values.Get<PuzzleHintAdArgs>().onFinish;
}

PuzzleHintAdWindow::~PuzzleHintAdWindow() {
    // The last chance to report: a window destroyed without being hidden still answers its opener.
    Report();
}

void PuzzleHintAdWindow::Report() {
    if (reported_)
        return;
    // Set before the callback runs, so a callback that leads back here cannot report a second
    // time.
    reported_ = true;
    if (onFinish_)
        onFinish_(success_);
}

void PuzzleHintAdWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    // A rewarded video first; the hint only when it was watched (not on the tap). Without a video the tip
    // says so; a window gone meanwhile reports nothing more.
    ui::ObjRef self(this);
    ExtendGObject::SetOnClick(uiPanel->GetChild("btnOK"), page, nullptr, AD_TYPE::Reward, [this, self] {
        if (!self.get())
            return;
        // success_ has to be set before Report passes it on. Close then reaches OnHide, whose own
        // Report finds the answer already given.
        success_ = true;
        Report();
        Close();
    });
}

void PuzzleHintAdWindow::OnHide() {
    Report(); // however the window closes, the level screen hears once
    BaseWindow::OnHide();
}

// ---- PuzzleSuccessWindow ----------------------------------------------------------------------------------

PuzzleSuccessWindow::PuzzleSuccessWindow(const WinArgs& values) {
    fitType = FitType::FullScreen;
    auto args = values.Get<PuzzleSuccessArgs>();
    title_ = std::move(args.title);
    info_ = std::move(args.info);
    onClose_ = std::move(args.onClose);
}

PuzzleSuccessWindow::~PuzzleSuccessWindow() = default;

void PuzzleSuccessWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    SetText(uiPanel->GetChild("txtTitle"), title_);
    if (ui::GObject* t = uiPanel->GetChild("txtInfo"))
        t->SetText(info_);
    auto finish = [this] {
        // The callback is taken out of the member before Close, because it runs afterwards, when
        // the window may be gone. Clearing the member keeps it from running twice.
        auto next = onClose_;
        onClose_ = nullptr;
        Close();
        if (next)
            next();
    };
    Kestro::OwnerRef alive = life_.alive();
    auto fadeOut = [this, alive, finish] {
        // After the show transition the result stays for two seconds and fades for one, and then
        // finish closes the window. The token is checked again before each of these steps.
        After(life_, 2.0f, [this, alive, finish] {
            if (alive.expired() || !uiPanel)
                return;
            uiPanel->TweenFade(0, 1.0f).OnComplete([alive, finish] {
                if (!alive.expired())
                    finish();
            });
        });
    };
    // Without a transition the same sequence starts at once, so the window still closes by itself.
    if (ui::Transition* show = uiPanel->GetTransition("show"))
        show->Play(fadeOut);
    else
        fadeOut();
}

// ---- PuzzleFaliedWindow -----------------------------------------------------------------------------------

PuzzleFaliedWindow::PuzzleFaliedWindow(const WinArgs& values) {
    fitType = FitType::FullScreen;
    auto args = values.Get<PuzzleFailedArgs>();
    title_ = std::move(args.title);
    info_ = std::move(args.info);
}

void PuzzleFaliedWindow::SetLook(bool looking) {
    // Only the alpha changes. The panel is not hidden or removed, so the button being held can
    // still receive the release that brings it back.
    if (uiPanel)
        uiPanel->SetAlpha(looking ? 0 : 1);
}

// Plays the window out and then runs followUp, or does so directly when there is no transition.
// closing_ makes a second tap, or a tap on the other button, do nothing.
void PuzzleFaliedWindow::CloseThen(std::function<void()> followUp) {
    if (closing_)
        return;
    closing_ = true;
    WinTool::ShowInputMask();
    auto done = [this, followUp] {
        // The mask is lifted before followUp, so whatever that opens can be used. followUp runs
        // before Close, so the level window has handled its message while this window is still
        // there.
        WinTool::HideInputMask();
        if (followUp)
            followUp();
        Close();
    };
    if (ui::Transition* show = uiPanel ? uiPanel->GetTransition("show") : nullptr)
        show->PlayReverse(done);
    else
        done();
}

void PuzzleFaliedWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    SetText(uiPanel->GetChild("txtTitle"), title_);
    if (ui::GObject* t = uiPanel->GetChild("txtInfo"))
        t->SetText(info_);
    if (ui::Transition* show = uiPanel->GetTransition("show"))
        show->Play();
    if (ui::GObject* look = uiPanel->GetChild("btnLook")) {
        // The board can be looked at for as long as the button is held.
        look->On(ui::EventType::TouchBegin, [this](ui::EventContext&) { SetLook(true); });
        look->On(ui::EventType::TouchEnd, [this](ui::EventContext&) { SetLook(false); });
    }
    // The level window listens for GAME_RESTART and answers it with ResetGame.
    ExtendGObject::SetOnClick(uiPanel->GetChild("btnRestart"), page,
                              [this] { CloseThen([] { Kestro::Message::Send<MsgType::GAME_RESTART>(); }); });
    // Sent with true, the value BackToHome in the level window requires before it leaves.
    ExtendGObject::SetOnClick(uiPanel->GetChild("btnBack"), page,
                              [this] { CloseThen([] { Kestro::Message::Send<MsgType::Back2Home>(true); }); });
}

// ---- PuzzleRewardWindow -----------------------------------------------------------------------------------

namespace {
constexpr float kPreviewSeconds = 1.0f; // how long the boxes show what the level may give
} // namespace

PuzzleRewardWindow::PuzzleRewardWindow(const WinArgs& values) {
    fitType = FitType::FullScreen;
    modal = true;
    item_ = values.Get<PuzzleRewardArgs>().item;
}

// Used for the preview and again when a box opens. A box without the expected group or list is
// left as it is.
void PuzzleRewardWindow::ShowGroup(ui::GComponent* box, const std::vector<RewardInfo>& group) {
    auto* rwGroup = box ? AsCom(box->GetChild("rwGroup")) : nullptr;
    ui::GObject* listObj = rwGroup ? rwGroup->GetChild("list") : nullptr;
    auto* list = listObj ? listObj->As<ui::GList>() : nullptr;
    if (!list)
        return;
    // HideContents has faded the group to 0 and hidden it, so both are undone before an opened box
    // shows its reward.
    rwGroup->SetAlpha(1);
    rwGroup->SetVisible(true);
    // Returns the preview's labels to the pool first; the new group would otherwise be added below
    // them.
    list->RemoveChildrenToPool();
    for (const RewardInfo& r : group)
        if (ui::GObject* label = list->AddItemFromPool()) {
            label->SetIcon(GetItemIconUIUrl(r.type, false));
            // A value of 3 is shown as "x 3".
            label->SetText(Kestro::StringUtils::Format("x {0}", {std::to_string(r.val)}));
        }
}

void PuzzleRewardWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel || !item_)
        return;
    const auto* row = Kestro::app().Get<PuzzleMgr>().OfferRow(*item_);
    // Without an offer row the reward string "1" is used.
    puzzleRwList_ = rwStr2List(row ? row->rwcnt() : std::string("1"));
    const int n = static_cast<int>(puzzleRwList_.size());
    // Mixes the groups so that the preview order differs between openings. The random index must
    // stay below n: with three groups it is 0, 1 or 2.
    for (int i = 0; i < n; ++i)
        std::swap(puzzleRwList_[static_cast<size_t>(i)],
                  puzzleRwList_[static_cast<size_t>(Kestro::Random::Range(0, n))]);
    auto* row3 = AsCom(uiPanel->GetChild("rwBoxList"));
    // Boxes that are not found are left out, so boxes_ has no gaps. boxOpened_ is sized to match
    // and uses the same index.
    for (const char* name : {"boxL", "boxC", "boxR"})
        if (auto* box = row3 ? AsCom(row3->GetChild(name)) : nullptr)
            boxes_.push_back(box);
    boxOpened_.assign(boxes_.size(), false);
    for (size_t g = 0; g < boxes_.size(); ++g) {
        ui::GComponent* box = boxes_[g];
        if (g >= puzzleRwList_.size()) {
            box->SetVisible(false); // one box per reward group
            continue;
        }
        ShowGroup(box, puzzleRwList_[g]);
        // The index is captured by value, so each handler keeps the number of its own box.
        ExtendGObject::SetOnClick(box->GetChild("btnNoAd"), page, [this, g] { OpenBox(g); });
        // Opened when the video was watched, not on the tap; a window gone meanwhile opens nothing.
        ui::ObjRef self(this);
        ExtendGObject::SetOnClick(box->GetChild("btnAd"), page, nullptr, AD_TYPE::Reward, [this, self, g] {
            if (self.get())
                OpenBox(g);
        });
    }
    if (ui::GObject* cont = uiPanel->GetChild("btnContinue")) {
        // Hidden until OpenBox has opened a box, so the player cannot continue without a reward.
        cont->SetVisible(false);
        ExtendGObject::SetOnClick(cont, page, [this] {
            if (continued_)
                return;
            // A second tap while the window closes must not send the message again.
            continued_ = true;
            Kestro::Message::Send<MsgType::Back2Home>(true);
            Close();
        });
    }
    // The boxes first show what the level may give, then close over it and change places; a pick then
    // opens a box on one of the groups still to be had, so what a box shows before the shuffle is only a
    // preview and what it shows when opened is what is paid.
    for (ui::GComponent* box : boxes_)
        for (const char* btn : {"btnNoAd", "btnAd"})
            if (ui::GObject* b = box->GetChild(btn))
                b->SetVisible(false);
    if (ui::Transition* rowShow = row3 ? row3->GetTransition("show") : nullptr)
        rowShow->Play();
    for (ui::GComponent* box : boxes_)
        if (ui::Transition* t = box->GetTransition("show"))
            t->Play();
    if (ui::Transition* show = uiPanel->GetTransition("show"))
        show->Play();
    // The preview is timed with the life token, so nothing further happens if the window closes
    // during it.
    After(life_, kPreviewSeconds, [this] { HideContents(); });
}

void PuzzleRewardWindow::HideContents() {
    // Boxes beyond the number of groups were hidden in OnInit and need no fade.
    for (size_t g = 0; g < boxes_.size() && g < puzzleRwList_.size(); ++g)
        if (ui::GObject* rw = boxes_[g]->GetChild("rwGroup"))
            ui::GTween::To(1.0f, 0.0f, 0.25f)
                .SetTarget(rw)
                .OnUpdate([rw](ui::GTweener& t) { rw->SetAlpha(t.value().x); })
                .OnComplete([rw] { rw->SetVisible(false); });
    // The fade takes 0.25 seconds and the shuffle starts at 0.3, so the contents are out of sight
    // before the boxes move.
    After(life_, 0.3f, [this] { Shuffle(); });
}

// Moves the boxes for show; puzzleRwList_ and boxes_ keep their order.
void PuzzleRewardWindow::Shuffle() {
    auto* row3 = AsCom(uiPanel->GetChild("rwBoxList"));
    for (ui::GComponent* box : boxes_)
        if (ui::Transition* t = box->GetTransition("boxShuffle"))
            t->Play({}, 2);
    ui::Transition* shuffle = row3 ? row3->GetTransition("shulff") : nullptr;
    Kestro::OwnerRef alive = life_.alive();
    // With a single group there is nothing to change places with. That case, and a missing
    // transition, go straight to MakeReady, which must run or no box could be opened.
    if (shuffle && puzzleRwList_.size() > 1)
        shuffle->Play([this, alive] {
            if (!alive.expired())
                MakeReady();
        });
    else
        MakeReady();
}

void PuzzleRewardWindow::MakeReady() {
    // From here on OpenBox accepts picks. No group has been taken yet, so the size of
    // puzzleRwList_ still equals the number of groups the window opened with.
    ready_ = true;
    for (size_t g = 0; g < boxes_.size() && g < puzzleRwList_.size(); ++g) {
        ui::GComponent* box = boxes_[g];
        // Sets the box upright, whatever rotation the animations left on it.
        box->SetRotation(0);
        for (const char* btn : {"btnNoAd", "btnAd"})
            if (ui::GObject* b = box->GetChild(btn))
                b->SetVisible(true);
        if (ui::Transition* t = box->GetTransition("showBtn"))
            t->Play();
        // A short float, not an endless one: the window rests once the boxes wait for a pick.
        if (ui::Transition* t = box->GetTransition("boxFloat"))
            t->Play({}, 3);
    }
}

void PuzzleRewardWindow::OpenBox(size_t index) {
    if (!ready_)
        return; // the contents are still on show
    // The list shrinks with every pick, so an empty list means that all groups have been given
    // out.
    if (index >= boxes_.size() || boxOpened_[index] || puzzleRwList_.empty())
        return; // a box opens once
    boxOpened_[index] = true;
    // Drawn from the groups that are left, not by box number: with A, B and C left, a pick of 1
    // gives B, whichever box was tapped.
    const size_t pick = static_cast<size_t>(Kestro::Random::Range(0, static_cast<int>(puzzleRwList_.size())));
    // A copy, because the erase on the next line removes the entry. Erasing it keeps two boxes
    // from giving the same group.
    const std::vector<RewardInfo> group = puzzleRwList_[pick];
    puzzleRwList_.erase(puzzleRwList_.begin() + static_cast<std::ptrdiff_t>(pick));
    ui::GComponent* box = boxes_[index];
    ShowGroup(box, group);
    std::string shown;
    for (const RewardInfo& r : group)
        shown += (shown.empty() ? "" : ", ") + std::to_string(r.type) + " x" + std::to_string(r.val);
    Kestro::LogUtil::LogFormat("PuzzleRewardWindow: box {0} opens on {1}", index, shown);
    // Pays the same group that ShowGroup has just put into the box.
    Kestro::app().Get<PuzzleMgr>().ClaimReward(*item_, group);
    ++opened_;
    if (ui::Transition* open = box->GetTransition("open"))
        open->Play();
    // The opened box takes no more taps on either button, in addition to the check on boxOpened_.
    for (const char* btn : {"btnNoAd", "btnAd"})
        if (ui::GObject* b = box->GetChild(btn))
            b->SetTouchable(false);
    if (ui::GObject* cont = uiPanel->GetChild("btnContinue"))
        cont->SetVisible(true);
    // From the first pick on, all boxes are on page 1 of "hasAd"; later picks change nothing here,
    // because SetPage skips a page that is already selected.
    for (ui::GComponent* b : boxes_)
        SetPage(b, "hasAd", 1);
}

// ---- registration
// ---------------------------------------------------------------------------------------------

void RegisterPuzzleWindows() {
    auto& wm = Kestro::app().Get<WindowManager>();
    wm.SetWindowClass<PuzzleGameWindow>(WindowId::PuzzleGame);
    wm.SetWindowClass<PuzzlePromoteWindow>(WindowId::PuzzlePromote);
    wm.SetWindowClass<PuzzlePushWindow>(WindowId::PuzzlePush);
    wm.SetWindowClass<PuzzleHintAdWindow>(WindowId::PuzzleHintAd);
    wm.SetWindowClass<PuzzleSuccessWindow>(WindowId::PuzzleSuccess);
    wm.SetWindowClass<PuzzleFaliedWindow>(WindowId::PuzzleFailed);
    wm.SetWindowClass<PuzzleRewardWindow>(WindowId::PuzzleReward);
    // Gives the home and game screens their way into the mode through the interface, with no need
    // to know PuzzleMgr.
    Kestro::app().puzzleEntry.Set(std::make_shared<PuzzleEntryImpl>());
    GameWindow::SetPuzzleDialogOpener([] { Kestro::app().Get<PuzzleMgr>().OpenPuzzleDialog(); });
}

} // namespace kb
