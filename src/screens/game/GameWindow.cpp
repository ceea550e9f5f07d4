/*
 * Runs the endless game's screen and the window that shows its result. A GameSession decides each
 * turn; the code here builds the board view, the three slots and the holder around it, then
 * presents what the session reports. Gestures enter through BoardTouchEntry: a drop goes to the
 * session and comes back to OnTurn, which refreshes the tutorial, the score, the hints and the end
 * of the game in that order. Timed steps go through Delay, whose callbacks are dropped once life_
 * has ended. The experience bar queues gains and plays them one at a time. The board must exist
 * before the session, and the session before the slots are filled.
 */
#include "screens/game/GameWindow.h"

#include <algorithm>
#include <cmath>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "defs/WindowArgs.h"
#include "defs/platform/AdService.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/game/GuideInfo.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/UserDataMgr.h"
#include "rules/shop/ShopMgr.h"
#include "shell/ExtendGObject.h"
#include "shell/ReturnKeyControl.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace kb {
namespace {

// Kept in the app context: each context (each test) starts with it empty.
namespace {
// The wrapper gives the callable a type of its own, because the app context finds its entries by
// type. A bare std::function would share one entry with any other use of the same signature.
struct ComboSeam {
    UIGamePanel::ComboShower s;
};
} // namespace
UIGamePanel::ComboShower& ComboSlot() {
    return Kestro::app().Get<ComboSeam>().s;
}
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct FlyerSeam {
    GameWindow::RewardFlyer f;
};
} // namespace
GameWindow::RewardFlyer& FlyerSlot() {
    return Kestro::app().Get<FlyerSeam>().f;
}
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct StarBoxSeam {
    std::function<void(const std::string&)> f;
};
} // namespace
std::function<void(const std::string&)>& StarBoxSlot() {
    return Kestro::app().Get<StarBoxSeam>().f;
}
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct PuzzleDialogSeam {
    std::function<void()> f;
};
} // namespace
std::function<void()>& PuzzleDialogSlot() {
    return Kestro::app().Get<PuzzleDialogSeam>().f;
}

// Null comes back for no object as well as for an object that is not a component. Callers that
// have just created the object therefore still hold the original pointer and dispose it when the
// cast fails.
ui::GComponent* AsCom(ui::GObject* o) {
    return o ? o->As<ui::GComponent>() : nullptr;
}

// A missing component or controller is skipped quietly. Selecting the page that already shows is
// avoided too, so that the repeated refreshes do not set the controller off again.
void SetPage(ui::GComponent* c, const char* controller, int page) {
    if (!c)
        return;
    if (ui::Controller* ctl = c->GetController(controller); ctl && ctl->selectedIndex() != page)
        ctl->SetSelectedIndex(page);
}

// The result is the tail of a text key: Hell gives "LB_GAME_HELL" in the mode label. A value
// outside the listed ones falls through the switch and is shown as NORMAL.
std::string ModeName(GameType t) {
    switch (t) {
    case GameType::Normal:
        return "NORMAL";
    case GameType::Hell:
        return "HELL";
    case GameType::Guide:
        return "GUIDE";
    case GameType::Editor:
        return "EDITOR";
    }
    return "NORMAL";
}

// The shop, opened from a game: closing it comes back here.
void OpenShopMain() {
    Kestro::app().Get<ShopMgr>().OpenShopMain(true);
}

// Used for the star counts: 12 gives "12" and 2.5 goes from "2.500000" to "2.5".
std::string FloatText(float v) {
    // The default text of a float: whole numbers without a fraction.
    if (std::floor(v) == v && std::fabs(v) < 1e9f)
        return std::to_string(static_cast<long long>(v));
    std::string s = std::to_string(v);
    // Only text from std::to_string gets here, so zeros are cut from the fraction first and stop
    // at the point. A whole number of 1e9 or more also takes this way: "1000000000.000000" shrinks
    // to "1000000000." and the next step drops the point, leaving the zeros of the number itself
    // alone.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

} // namespace

// ---- UIGamePanel ------------------------------------------------------------------------------------

void UIGamePanel::SetComboShower(ComboShower shower) {
    ComboSlot() = std::move(shower);
}

// Builds the hundred cells row by row, so cell (x, y) sits at index y * 10 + x of cells_. Each
// view is tied to its record in the panel, and the panel learns its geometry and view only at the
// end, when all the cells are there to be drawn and measured.
UIGamePanel::UIGamePanel(ui::GComponent* view) : view_(view) {
    ui::GComponent* root = cellsRoot();
    ui::GObject* originMark = root ? root->GetChild("cells") : nullptr;
    const ui::Vec2 origin = originMark ? originMark->position() : ui::Vec2{0, 0};
    cells_.reserve(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            ui::GObject* o = ui::UIPackage::CreateObject("Game", "ComBlock");
            ui::GComponent* c = AsCom(o);
            // Without a usable package item a plain 96 x 96 component stands in, so the grid, its
            // names and its positions still work. An object of the wrong kind is disposed first,
            // or nobody would own it.
            if (!c) {
                if (o)
                    o->Dispose();
                c = new ui::GComponent();
                c->SetSize(96, 96);
            }
            // The measured width is the grid's step, used again for the board's rectangle and for
            // the points label. A width of zero would stack all the cells on one spot, hence the
            // fallback.
            cell_ = c->width() > 0 ? c->width() : 96;
            c->SetName(std::to_string(x) + "_" + std::to_string(y));
            c->SetTouchable(false);
            if (root) {
                root->AddChild(c);
                c->SetPosition(origin.x + cell_ * static_cast<float>(x),
                               origin.y + cell_ * static_cast<float>(y));
            }
            // The colour formula stays within 1..8: cell (2, 1) gives (6 + 5) % 8 + 1 = 4. A step
            // in x moves the colour by 3 and a step in y by 5, modulo 8, so direct neighbours
            // differ.
            auto v = std::make_unique<UIComBlock>(c, true);
            // The board's own spread colours, until a record says otherwise.
            v->SetColor((x * 3 + y * 5) % 8 + 1);
            // All cells read the same dragColor_ through this pointer, so a pick-up changes one
            // number and the whole board's previews follow. The pointer goes to a member, so the
            // cells must not outlive this object.
            v->SetDragColorSource(&dragColor_);
            panel.Cell(x, y).SetView(v.get());
            cells_.push_back(std::move(v));
        }
    panel.SetGeometry(this);
    panel.SetView(this);
}

// The records hold plain pointers to views that cells_ owns. They are cleared here so that no
// record is left with a destroyed view, whichever member goes first.
UIGamePanel::~UIGamePanel() {
    EndFalling();
    for (auto& c : panel.Cells())
        c.SetView(nullptr);
}

ui::GComponent* UIGamePanel::view() const {
    return AsCom(view_.get());
}

ui::GComponent* UIGamePanel::cellsRoot() const {
    ui::GComponent* v = view();
    if (!v)
        return nullptr;
    // The "cells" placeholder marks the wells' origin; the cells go into the panel itself at that offset.
    return v;
}

// Redraws the views from the records. It is also the way back after ShowFalling, which empties
// cell views without touching their records. The highlight is set separately after the cell's own
// refresh.
void UIGamePanel::RefreshAll() {
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            ComBlock& c = panel.Cell(x, y);
            c.Refresh();
            CellView(x, y).ShowHighlight(c.IsHighlight());
        }
}

// The board's rectangle on screen, worked out anew on each call because a banner or a resize can
// move the board. Two opposite corners are converted, so scaling is included: with 96 wide cells
// the corners are 960 apart locally, and a view drawn at half size gives a width of 480.
Rect UIGamePanel::BoardRect() const {
    ui::GComponent* v = view();
    if (!v)
        return {};
    ui::GObject* origin = v->GetChild("cells");
    ui::Vec2 o = origin ? origin->position() : ui::Vec2{0, 0};
    ui::Vec2 a = v->LocalToGlobal(o);
    ui::Vec2 b = v->LocalToGlobal({o.x + cell_ * 10, o.y + cell_ * 10});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// The holder's rectangle in the same screen coordinates as BoardRect. It is empty until
// SetHolderView has been called, or once that view is gone.
Rect UIGamePanel::HolderRect() const {
    ui::GObject* h = holder_.get();
    if (!h)
        return {};
    ui::Vec2 a = h->LocalToGlobal({0, 0});
    ui::Vec2 b = h->LocalToGlobal({h->width(), h->height()});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// Turns a screen point into a cell. With the board at x = 100 and 960 wide, a point at x = 400
// gives 300 / 96 = 3.125, so column 3. The width test also keeps an empty rectangle out of the
// divisions.
std::optional<CellPos> UIGamePanel::CellAt(Vec2 p) const {
    Rect r = BoardRect();
    if (!r.Contains(p) || r.w <= 0)
        return std::nullopt;
    int x = static_cast<int>(std::floor((p.x - r.x) / (r.w / 10)));
    int y = static_cast<int>(std::floor((p.y - r.y) / (r.h / 10)));
    // A point on the right or bottom edge, or rounding close to it, can give 10. Such a point
    // counts as off the board rather than as an index past the last cell.
    if (x < 0 || x > 9 || y < 0 || y > 9)
        return std::nullopt;
    return CellPos{x, y};
}

// The reverse of CellAt: on a board at x = 100 that is 960 wide, column 3 has its centre at 100 +
// 3.5 * 96 = 436. The tutorial hand is aimed with it.
Vec2 UIGamePanel::CellCenter(CellPos c) const {
    Rect r = BoardRect();
    return {r.x + (static_cast<float>(c.x) + 0.5f) * r.w / 10,
            r.y + (static_cast<float>(c.y) + 0.5f) * r.h / 10};
}

// Presents moves the records have already made. A fall still on screen is ended first, so copies
// of two falls never mix. The caller must call EndFalling and then RefreshAll when the time is up,
// because the cells touched here stay drawn as empty wells until then.
void UIGamePanel::ShowFalling(const std::vector<GamePanel::MagnetMove>& moves,
                              const std::vector<int>& colours, float seconds) {
    EndFalling();
    ui::GComponent* root = cellsRoot();
    if (!root)
        return;
    for (size_t i = 0; i < moves.size(); ++i) {
        const auto& m = moves[i];
        ui::GComponent* from = CellObject(m.from.x, m.from.y);
        ui::GComponent* to = CellObject(m.to.x, m.to.y);
        ui::GObject* o = ui::UIPackage::CreateObject("Game", "ComBlock");
        ui::GComponent* c = AsCom(o);
        if (!from || !to || !c) {
            if (o)
                o->Dispose();
            continue;
        }
        // A copy falls; the cells it leaves and lands on show their empty well meanwhile (the board
        // already holds the result), so the board has no holes and no cell shows twice.
        UIComBlock copy(c, true);
        // Colours pair with moves by index. When the list is shorter, the copy takes the colour of
        // the cell it lands on. The UIComBlock is only a helper for setting the look and ends with
        // this loop pass, while the component lives on in the panel.
        copy.SetColor(i < colours.size() ? colours[i] : CellView(m.to.x, m.to.y).colorIndex());
        copy.ShowType(BlockType::normal);
        c->SetTouchable(false);
        root->AddChild(c);
        // The copy and the cells share one parent, so positions can be passed over without
        // converting them.
        c->SetPosition(from->position());
        c->TweenMove(to->position(), seconds);
        CellView(m.from.x, m.from.y).ShowType(BlockType::empty);
        CellView(m.to.x, m.to.y).ShowType(BlockType::empty);
        falling_.emplace_back(c);
    }
}

// Removes the copies that still exist; references to copies already disposed come back null and
// are skipped. Calling it with no fall under way does nothing, which lets the destructor and
// ShowFalling call it freely.
void UIGamePanel::EndFalling() {
    for (auto& f : falling_)
        if (ui::GObject* o = f.get())
            o->Dispose();
    falling_.clear();
}

void UIGamePanel::ShowPoints(int points, CellPos at) {
    ui::GComponent* root = cellsRoot();
    // The position is clamped to the board, so a centre outside it still picks a border cell to
    // float from.
    ui::GComponent* cell = CellObject(std::clamp(at.x, 0, 9), std::clamp(at.y, 0, 9));
    if (!root || !cell || points <= 0)
        return;
    auto* txt = new ui::GTextField();
    txt->SetName("points");
    txt->SetSize(cell_ * 4, cell_);
    txt->SetFontSize(72);
    txt->SetAlign(ui::AlignType::Center);
    txt->SetVerticalAlign(ui::VertAlignType::Middle);
    txt->SetColor(ui::Color{255, 236, 120, 255});
    txt->SetTouchable(false);
    txt->SetText("+" + std::to_string(points));
    root->AddChild(txt);
    // Centres the label, four cells wide, on its cell: with a cell of 96 at x = 288 the label
    // starts at 288 + 48 - 192 = 144 and ends at 528, equally far out on both sides.
    txt->SetPosition(cell->x() + cell_ / 2 - txt->width() / 2, cell->y());
    txt->TweenMoveY(txt->y() - cell_, kPointsTime).SetEase(ui::EaseType::QuadOut);
    // The label rises for the whole time and fades only in the second half, then removes itself.
    // It is held by reference because the panel may have been disposed, and the label with it,
    // before the fade ends.
    txt->TweenFade(0, kPointsTime * 0.5f).SetDelay(kPointsTime * 0.5f).OnComplete([ref = ui::ObjRef(txt)] {
        if (ui::GObject* t = ref.get())
            t->Dispose();
    });
}

void UIGamePanel::PlaySound(std::string_view name) {
    WindowExtend::PlaySound(std::string(name));
}

// Without a registered shower onFinish runs at once, so whatever waits for the end of the combo
// still goes on. With one, calling onFinish is the shower's duty.
void UIGamePanel::ShowCombo(int lines, const std::function<void()>& onFinish) {
    if (ComboSlot())
        ComboSlot()(AsCom(combo_.get()), lines, onFinish);
    else if (onFinish)
        onFinish();
}

// ---- UIGameFrame ------------------------------------------------------------------------------------

void UIGameFrame::OnConstruct() {
    using ui::Child;
    // Containers are bound before the children looked up in them: topGroup, guideGorup and
    // gamePrepare must be set by the time their own parts are searched. The strings have to match
    // the names in the package, odd spellings included.
    HasSelectMode = ui::Ctrl(this, "HasSelectMode");
    GuideMode = ui::Ctrl(this, "GuideMode");
    topGroup = Child<ui::GComponent>(this, "topGroup");
    btnHome = Child<ui::GObject>(topGroup, "btnHome");
    btnSetting = Child<ui::GObject>(topGroup, "btnSetting");
    btnHighScore = Child<ui::GObject>(topGroup, "btnHighScore");
    txtScore = Child<ui::GObject>(topGroup, "txtScore");
    txtHighScore = Child<ui::GObject>(topGroup, "txtHighScore");
    txtMode = Child<ui::GObject>(this, "txtMode");
    modeGroup = Child<ui::GObject>(this, "modeGroup", false);
    gamePanel = Child<ui::GComponent>(this, "gamePanel");
    barLevel = Child<ui::GComponent>(this, "barLevel");
    btnGiftBox = Child<ui::GComponent>(this, "btnGiftBox");
    giftGroup = Child<ui::GObject>(this, "giftGroup", false);
    btnMagnet = Child<ui::GComponent>(this, "btnMagnet");
    btnRotate = Child<ui::GComponent>(this, "btnRotate");
    itemGroup = Child<ui::GObject>(this, "itemGroup", false);
    newRecordUI = Child<ui::GObject>(this, "newRecordUI", false);
    btnChalleng = Child<ui::GObject>(this, "btnChalleng");
    comboUI = Child<ui::GObject>(this, "comboUI");
    guideGorup = Child<ui::GComponent>(this, "guideGorup");
    guideTxtInfo = Child<ui::GObject>(guideGorup, "txtInfo");
    guideHint = Child<ui::GComponent>(guideGorup, "guideHint");
    gamePrepare = Child<ui::GComponent>(this, "gamePrepare");
    // The array's size decides how many slots are searched, under the names "blockCreater0",
    // "blockCreater1" and so on.
    for (size_t i = 0; i < blockCreater.size(); ++i)
        blockCreater[i] = Child<ui::GComponent>(gamePrepare, ("blockCreater" + std::to_string(i)).c_str());
    blockTemp = Child<ui::GComponent>(gamePrepare, "blockTemp");
    guideArrow = Child<ui::GObject>(gamePrepare, "guideArrow");
    holderHand = Child<ui::GObject>(gamePrepare, "guideHand");
}

void UIGameFailedFrame::OnConstruct() {
    using ui::Child;
    NewRecord = ui::Ctrl(this, "NewRecord");
    titleAnim = Child<ui::GComponent>(this, "titleAnim");
    txtScore = Child<ui::GObject>(this, "txtScore");
    txtWellDone = Child<ui::GObject>(this, "txtWellDone");
    txtNewRecord = Child<ui::GObject>(this, "txtNewRecord");
    barLevel = Child<ui::GComponent>(this, "barLevel");
    btnLook = Child<ui::GObject>(this, "btnLook");
    btnShop = Child<ui::GObject>(this, "btnShop");
    btnRestart = Child<ui::GObject>(this, "btnRestart");
    caidaiEff = Child<ui::GObject>(this, "caidaiEff");
    t0 = ui::Trans(this, "t0");
}

// ---- UIGameLvLoading --------------------------------------------------------------------------------

UIGameLvLoading::UIGameLvLoading(ui::GComponent* view) : view_(view) {
    // Several bars can listen at once, as the game and the result window each make one. The
    // running number gives each its own key ("lv1", "lv2"), also when a later bar gets the address
    // of an earlier one. The destructor must build the same key to unsubscribe.
    static int nextTag = 0;
    listenerTag_ = ++nextTag;
    Kestro::Message::AddListener<MsgType::ExpUpdate>(this, "lv" + std::to_string(listenerTag_),
                                                     [this](const MsgExpChange& m) { OnExpUpdate(m); });
    ShowCurrent();
}

// The bar's tween calls back into this object, so it is stopped together with the listener. The
// progress bar itself belongs to the window and may live longer.
UIGameLvLoading::~UIGameLvLoading() {
    Kestro::Message::RemoveListener<MsgType::ExpUpdate>(this, "lv" + std::to_string(listenerTag_));
    if (ui::GProgressBar* b = bar())
        ui::GTween::Kill(b);
}

ui::GProgressBar* UIGameLvLoading::bar() const {
    ui::GObject* o = view_.get();
    return o ? o->As<ui::GProgressBar>() : nullptr;
}

// Sets the bar to the stored level and experience without animation. It runs at the start and
// whenever the queue has run dry, so differences between the animated and the stored state do not
// stay.
void UIGameLvLoading::ShowCurrent() {
    ui::GProgressBar* b = bar();
    if (!b)
        return;
    auto& user = Kestro::app().Get<UserDataMgr>();
    level_ = user.Level();
    if (ui::GObject* t = b->GetChild("txtLv"))
        t->SetText(std::to_string(level_));
    float minE = static_cast<float>(user.MinExp()), maxE = static_cast<float>(user.MaxExp());
    // An empty range is widened by one, so 500..500 becomes 500..501 and the clamp and the
    // fraction in CheckRewards have a valid span to work on.
    if (maxE <= minE)
        maxE = minE + 1;
    b->SetMin(minE);
    b->SetMax(maxE);
    b->SetValue(std::clamp(static_cast<float>(user.Exp()), minE, maxE));
    // Opened boxes are recorded as "level_box", so "7_0" is the first box of level 7. A box whose
    // key is in the list shows as opened.
    const auto& got = user.Prefs().lvRwGets;
    for (int i = 0; i < 3; ++i) {
        std::string key = std::to_string(level_) + "_" + std::to_string(i);
        if (auto* g = b->GetChildAs<ui::GButton>("gift" + std::to_string(i)))
            g->SetSelected(std::find(got.begin(), got.end(), key) != got.end());
    }
}

// Gains are queued, not merged: one that arrives during an animation waits for StartNext, so its
// rewards open against its own target.
void UIGameLvLoading::OnExpUpdate(const MsgExpChange& msg) {
    const MsgExpChange* m = &msg;
    expAnimList.push_back({m->targetExp, m->expRewards});
    if (!running_)
        StartNext();
}

// Takes the next gain, or settles the bar when there is none. running_ goes up before Run, because
// it is what makes OnExpUpdate queue instead of starting a second animation on the same bar.
void UIGameLvLoading::StartNext() {
    if (expAnimList.empty()) {
        running_ = false;
        ShowCurrent();
        return;
    }
    ExpAnim a = std::move(expAnimList.front());
    expAnimList.pop_front();
    running_ = true;
    Run(std::move(a));
}

// Called on each step of the bar's tween and looks only at the first reward left, so at most one
// box opens per step. The others wait for later steps.
void UIGameLvLoading::CheckRewards(ExpAnim& anim) {
    ui::GProgressBar* b = bar();
    if (!b || anim.rewards.empty())
        return;
    auto it = anim.rewards.begin();
    const std::string& key = it->first;
    auto sep = key.find('_');
    // A key without a separator names no box. It is dropped, because only the first entry is
    // looked at and it would hold up the rewards behind it.
    if (sep == std::string::npos) {
        anim.rewards.erase(it);
        return;
    }
    int i = std::atoi(key.c_str() + sep + 1);
    float span = b->max() - b->min();
    float frac = span > 0 ? std::clamp((b->value() - b->min()) / span, 0.0f, 1.0f) : 1.0f;
    // Box 0 opens past one third and box 1 past two thirds: on a bar of 100..400 that is just
    // above 200 and just above 300. For box 2 the product rounds to 1.0, which the clamped
    // fraction cannot exceed, so the last box is left to the completion step in Run.
    if (frac > static_cast<float>(i + 1) * 0.33333334f) {
        // The reward is copied before the erase, since both the iterator and the key reference end
        // with the entry.
        RewardInfo r = it->second;
        anim.rewards.erase(it);
        OpenBox(i, r);
    }
}

// Plays one gain. A target inside the current level takes a single tween; otherwise the bar fills
// up, moves to the next level and Run calls itself with what is left. running_ stays set through
// the whole chain, and StartNext follows only after the last part.
void UIGameLvLoading::Run(ExpAnim anim) {
    ui::GProgressBar* b = bar();
    if (!b) {
        running_ = false;
        return;
    }
    // The update and completion callbacks share one copy, so a box opened while the bar moves is
    // no longer in the list when the bar arrives.
    auto shared = std::make_shared<ExpAnim>(std::move(anim));
    const float value = b->value();
    const float target = static_cast<float>(shared->target);
    ui::ObjRef ref(b);
    // A target equal to the maximum is not handled here: reaching the end exactly counts as a
    // level-up. A target behind the shown value gives a duration of zero rather than a negative
    // one.
    if (target < b->max()) {
        float d = std::max(0.0f, (target - value) / kExpSpeed);
        b->TweenValue(target, d)
            .SetEase(ui::EaseType::Linear)
            .OnUpdate([this, shared](ui::GTweener&) { CheckRewards(*shared); })
            .OnComplete([this] { StartNext(); });
        return;
    }
    // Halving the time makes a bar that runs to its end move twice as fast as one that stops
    // inside the level.
    float d = std::max(0.0f, (b->max() - value) / kExpSpeed / 2);
    b->TweenValue(b->max(), d)
        .SetEase(ui::EaseType::Linear)
        .OnUpdate([this, shared](ui::GTweener&) { CheckRewards(*shared); })
        .OnComplete([this, shared, ref] {
            auto* bb = ref.get() ? ref.get()->As<ui::GProgressBar>() : nullptr;
            if (!bb)
                return;
            // At the full bar one more reward is opened, which is how the last box gets its turn.
            // A key without a separator counts as box 2 here. Rewards still left travel on to the
            // next level's run.
            if (!shared->rewards.empty()) {
                auto it = shared->rewards.begin();
                auto sep = it->first.find('_');
                int i = sep == std::string::npos ? 2 : std::atoi(it->first.c_str() + sep + 1);
                RewardInfo r = it->second;
                shared->rewards.erase(it);
                OpenBox(i, r);
            }
            // The next level: its span from the level table.
            ++level_;
            float oldMax = bb->max();
            float span = 0;
            if (const auto* cfg = Kestro::app().Get<UserDataMgr>().getLevelCfg(level_))
                span = static_cast<float>(cfg->exp());
            // Without a usable level entry the previous span is repeated, with a minimum of 1. A
            // span of zero would leave the maximum where it is, and Run would climb levels without
            // ever getting past the target.
            if (span <= 0)
                span = std::max(1.0f, oldMax - bb->min());
            // The new range begins where the old one ended. A bar at 100..400 whose next level
            // needs 500 becomes 400..900 with the value at 400, so it looks empty while the
            // experience count stays continuous.
            bb->SetMin(oldMax);
            bb->SetValue(oldMax);
            bb->SetMax(oldMax + span);
            if (ui::GObject* t = bb->GetChild("txtLv"))
                t->SetText(std::to_string(level_));
            for (int i = 0; i < 3; ++i)
                if (auto* g = bb->GetChildAs<ui::GButton>("gift" + std::to_string(i)))
                    g->SetSelected(false);
            if (ui::Transition* t = bb->GetTransition("levelUp"))
                t->Play();
            // The target is unchanged, only the range has moved. With 1000 as the target the bar
            // fills 400..900 next and climbs another level before it comes to rest.
            Run(std::move(*shared));
        });
}

// Shows a box as opened and sends its reward flying. The index is clamped to 0..2, so an odd key
// still lands on an existing box.
void UIGameLvLoading::OpenBox(int index, const RewardInfo& reward) {
    ui::GProgressBar* b = bar();
    auto* g = b ? b->GetChildAs<ui::GButton>("gift" + std::to_string(std::clamp(index, 0, 2))) : nullptr;
    if (!g)
        return;
    g->SetSelected(true);
    // The start point is taken now, in screen coordinates, and captured by value together with the
    // reward. The flight can then begin later without asking the button for its place.
    ui::Vec2 from = g->LocalToGlobal({g->width() / 2, g->height() / 2});
    auto fly = [reward, from] {
        WindowExtend::PlaySound("star_get");
        MsgFlyReward::inst().Send(reward.type, static_cast<float>(reward.val),
                                  Kestro::Vector3{from.x, from.y, 0}, {});
    };
    // The opening item is a skeletal animation of the animation package; without it the reward flies
    // at once and the pictures stay.
    ui::GObject* animObj = ui::UIPackage::CreateObject("Anim", "comGiftBox");
    auto* anim = animObj ? animObj->As<ui::UISkeletalAnim>() : nullptr;
    if (!anim) {
        if (animObj)
            animObj->Dispose();
        fly();
        return;
    }
    g->AddChild(anim);
    anim->SetPivot(0.5f, 0.5f, true);
    anim->SetPosition(g->width() / 2, g->height() / 2);
    // A wide animation is scaled down to one and a half times the box: 300 wide over a box of 100
    // gets the scale 0.5 and is drawn 150 wide. A smaller one keeps its size.
    if (anim->width() > g->width() * 1.5f)
        anim->SetScale(1.5f * g->width() / anim->width());
    // The still pictures would show behind the animation, so they are hidden until its callback
    // brings them back.
    for (const char* n : {"bg0", "bg1"})
        if (ui::GObject* p = g->GetChild(n))
            p->SetVisible(false);
    // The window may close while the lid is still opening, so the end callback holds both objects
    // by reference and checks each before use.
    ui::ObjRef gref(g), aref(anim);
    auto names = anim->AnimationNames();
    anim->Play(names.empty() ? std::string() : names.front(), false, 2.0f, [gref, aref] {
        if (ui::GObject* a = aref.get())
            a->Dispose();
        if (auto* gg = gref.get() ? gref.get()->As<ui::GComponent>() : nullptr)
            for (const char* n : {"bg0", "bg1"})
                if (ui::GObject* p = gg->GetChild(n))
                    p->SetVisible(true);
        if (auto* btn = gref.get() ? gref.get()->As<ui::GButton>() : nullptr)
            btn->SetSelected(true); // the gear shows the opened picture again
    });
    // The reward leaves 0.9 s after the opening begins, on its own timer, so it does not depend on
    // the animation's length or its end callback.
    ui::GTween::DelayedCall(0.9f).SetTarget(g).OnComplete(fly);
}

// ---- GameWindow -------------------------------------------------------------------------------------

void GameWindow::SetRewardFlyer(RewardFlyer flyer) {
    FlyerSlot() = std::move(flyer);
}
void GameWindow::SetStarBoxOpener(std::function<void(const std::string&)> opener) {
    StarBoxSlot() = std::move(opener);
}
void GameWindow::SetPuzzleDialogOpener(std::function<void()> opener) {
    PuzzleDialogSlot() = std::move(opener);
}

GameWindow::GameWindow(const WinArgs&) {
    fitType = FitType::FullScreen;
    isAdBanner = true;
}

GameWindow::~GameWindow() {
    life_.End(); // the callbacks stop before the members they use go
    // Shapes hold views inside this window; they go first, then the board.
    for (auto& c : creaters_)
        if (c)
            c->Clear();
    if (holder_)
        holder_->Clear();
    // The hands may hang in the root's top layer instead of in this window, so closing the window
    // does not take them along. They are stopped and disposed by hand.
    HideHand();
    if (ui::GObject* h = guideHand_.get())
        h->Dispose();
    if (ui::GObject* h = holderHand_.get())
        h->Dispose();
    if (handWatch_)
        ui::UITime::RemoveTicker(handWatch_);
}

ui::Vec2 GameWindow::ParkingFinger() const {
    // The hand leads the shape, not the finger: it points at the holder, as a board hint points at
    // its cells (a hand DRAG_LIFT lower ended on the banner, out of the player's sight).
    return CenterOf(holder_ ? holder_->view() : nullptr);
}

// Called when either hand is put into the top layer. One ticker serves both, and a nonzero
// handWatch_ means it is already running.
void GameWindow::WatchHands() {
    if (handWatch_)
        return;
    // A ticker that does not animate: it runs with the frames drawn anyway (a hand moving, a dialog
    // growing in) and keeps no frame loop awake at rest.
    Kestro::OwnerRef alive = life_.alive();
    handWatch_ = ui::UITime::AddTicker([this, alive](float) {
        if (!alive.expired())
            KeepHandsUnderDialogs();
    });
}

// Hands in the top layer would cover a dialog opened over the game. They are faded by alpha, not
// by visibility, because handShown and the hint code read visible() as whether a hint is active,
// and a dialog must not change that.
void GameWindow::KeepHandsUnderDialogs() {
    const bool onTop = ReturnKeyControl::TopWindow() == this;
    for (ui::GObject* h : {guideHand_.get(), holderHand_.get()})
        if (h)
            h->SetAlpha(onTop ? 1.0f : 0.0f);
}

void GameWindow::OnRootResized() {
    BaseWindow::OnRootResized();
    PlaceLastChancePrompt();
    // The hand's path was taken from the old layout: the same answer is shown again from the new one.
    if (handShown() && !Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide)
        Delay(0, [this] {
            if (handShown())
                ShowHint(false);
        });
}

// The centre in screen coordinates, or (0, 0) for a null object. Results must go through
// GlobalToLocal before they are used as a child's position.
ui::Vec2 GameWindow::CenterOf(ui::GObject* obj) {
    if (!obj)
        return {};
    return obj->LocalToGlobal({obj->width() / 2, obj->height() / 2});
}

// Runs fn later unless the window has ended by then, so callers may capture this without a check
// of their own. There is no way to cancel a call; code that needs one compares a state or a run
// number inside fn.
void GameWindow::Delay(float seconds, std::function<void()> fn) {
    // Own timers, not the window's: the window's show and hide animations stop the window's tweens.
    Kestro::OwnerRef alive = life_.alive();
    ui::GTween::DelayedCall(seconds).OnComplete([alive, fn = std::move(fn)] {
        if (!alive.expired() && fn)
            fn();
    });
}

ui::GComponent* GameWindow::GuideHand() const {
    return AsCom(guideHand_.get());
}

bool GameWindow::handShown() const {
    ui::GComponent* h = GuideHand();
    return h && h->visible();
}

bool GameWindow::holderHintShown() const {
    ui::GObject* h = uiPanel ? uiPanel->holderHand : nullptr;
    return h && h->visible();
}

void GameWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel) {
        Kestro::LogUtil::LogError("GameWindow: no GameFrame content; the Game package is not loaded");
        return;
    }
    // With a single touch at a time, a second finger cannot pick up another shape while one is
    // being dragged.
    if (ui::GRoot* r = ui::GRoot::inst())
        r->multiTouchEnabled = false;
    // Set before InitGame starts the session, so shapes the factory makes from then on come with a
    // view.
    Kestro::app().Get<BlockFactory>().SetShapeCreator(
        [](BlockShapeInfo& record) -> BlockShapePtr { return UIBlockShape::CreateBlock(record); });
    InitGame();
    InitView();
    // A saved game that is already stuck ends at once, or waits on its last chance (the buttons are
    // there by now).
    if (startedStuck_)
        CheckGameResult();
    Kestro::app().adService.Get().showInterstitial(page, {}, [](const std::string&) {});
}

void GameWindow::OnShown() {
    BaseWindow::OnShown();
    Delay(0.1f, [this] { CheckGuide(true); });
}

void GameWindow::OnHide() {
    BaseWindow::OnHide();
}

// The order matters to whoever takes a place by index: slots 0 to 2 first, the holder last at 3.
std::array<IBlockHolder*, 4> GameWindow::Places() {
    return {creaters_[0].get(), creaters_[1].get(), creaters_[2].get(), holder_.get()};
}

// Makes the function that shapes call with their gestures. It keeps references to the owner's two
// pointers, not to the objects, so it can be made before they are filled and follows them if they
// are replaced. The owner must not move those pointers, and alive is tested first because the
// references are only good while the owner lives.
ShapeTouchEntry BoardTouchEntry(Kestro::OwnerRef alive, const std::unique_ptr<UIGamePanel>& board,
                                const std::unique_ptr<GameSession>& session, TurnPresenter present) {
    return [alive, &board, &session, present](BlockAction a, const BlockShapePtr& s) {
        if (alive.expired() || !board || !session || !s)
            return false;
        // A held shape is drawn at the board's cell size (the board may move under a drag).
        if (a == BlockAction::Begin || a == BlockAction::Move)
            if (auto held = std::dynamic_pointer_cast<UIBlockShape>(s))
                held->SetBoardCellSize(board->BoardRect().w / 10);
        // The colour is set before the panel hears of the pick-up, so that the first preview
        // already uses it.
        if (a == BlockAction::Begin)
            if (auto ui = std::dynamic_pointer_cast<UIBlockShape>(s); ui && !ui->blocks().empty())
                board->SetDragColor(ui->blocks().front()->colorIndex());
        if (a == BlockAction::End) {
            // A drop is a whole turn, so it goes to the session and not straight to the panel. The
            // shape learns from the return value whether it was accepted.
            const SessionResult r = session->Drop(s);
            // The turn can set off messages that end the owner, so alive is asked again before the
            // presenter runs. The result is a local value and stays usable for the return.
            if (present && !alive.expired())
                present(a, &r);
            return r.turn.Accepted();
        }
        const bool handled = board->panel.OnBlockTouch(a, s);
        if (present && a == BlockAction::Begin)
            present(a, nullptr);
        return handled;
    };
}

// Builds from the inside out: the session works on the board's panel, and the slots and the holder
// get the touch entry before the session fills them. Nothing here may use the item buttons, which
// InitView makes later; that is why a stuck start is only noted in startedStuck_.
void GameWindow::InitGame() {
    auto* panelView = uiPanel->gamePanel;
    board_ = std::make_unique<UIGamePanel>(panelView);
    session_ = std::make_unique<GameSession>(board_->panel);
    Kestro::OwnerRef alive = life_.alive();
    ShapeTouchEntry entry = BoardTouchEntry(alive, board_, session_,
                                            [this](BlockAction a, const SessionResult* r) { OnTurn(a, r); });
    for (int i = 0; i < 3; ++i)
        creaters_[static_cast<size_t>(i)] =
            std::make_unique<UIBlockCreater>(uiPanel->blockCreater[static_cast<size_t>(i)], entry);
    holder_ = std::make_unique<UIBlockTemp>(uiPanel->blockTemp, entry);
    board_->SetHolderView(holder_->view());
    board_->SetComboView(uiPanel->comboUI);

    isFailed_ = false;
    const SessionResult r =
        session_->StartEndless({creaters_[0].get(), creaters_[1].get(), creaters_[2].get()}, holder_.get());
    board_->RefreshAll();
    CheckShowHint(true);
    startedStuck_ = r.stuck;
}

void GameWindow::InitView() {
    auto& user = Kestro::app().Get<UserDataMgr>();
    SetPage(uiPanel, "HasSelectMode", user.Prefs().EnableSelectMode ? 1 : 0);
    btnRotate_ = std::make_unique<UIBtnRotate>(uiPanel->btnRotate);
    btnMagnet_ = std::make_unique<UIBtnMagnet>(uiPanel->btnMagnet);
    if (uiPanel->barLevel)
        barLevel_ = std::make_unique<UIGameLvLoading>(uiPanel->barLevel);
    RefreshMagnetVisible();

    ExtendGObject::SetOnClick(btnRotate_->btnUse(), page, [this] { OnRotateClick(); });
    ExtendGObject::SetOnClick(btnRotate_->btnBuy(), page, [] { OpenShopMain(); });
    ExtendGObject::SetOnClick(btnMagnet_->btnUse(), page, [this] { UseMagent(); });
    ExtendGObject::SetOnClick(btnMagnet_->btnBuy(), page, [] { OpenShopMain(); });
    Kestro::OwnerRef alive = life_.alive();
    // The click is combined with an interstitial, so the handler may run later than the tap, when
    // the window has already gone. It checks alive for that reason.
    ExtendGObject::SetOnClick(uiPanel->btnHome, page, {}, AD_TYPE::Interstitial, [this, alive] {
        if (!alive.expired())
            BackToHome();
    });
    ExtendGObject::SetOnClick(uiPanel->btnHighScore, page, [] { WinTool::OpenWindow(WindowId::HIGH_SCORE); });
    ExtendGObject::SetOnClick(uiPanel->btnSetting, page, {}, AD_TYPE::Interstitial,
                              [] { WinTool::OpenWindow(SettingArgs{true}); });
    // A registered opener takes precedence; otherwise the user data opens the box directly. Both
    // are told that the request came from the game window.
    ExtendGObject::SetOnClick(uiPanel->btnGiftBox, page, [] {
        if (StarBoxSlot())
            StarBoxSlot()(std::string(ToString(WindowId::GAME)));
        else
            Kestro::app().Get<UserDataMgr>().OpenStarBox(std::string(ToString(WindowId::GAME)), {});
    });
    ExtendGObject::SetOnClick(uiPanel->btnChalleng, page, [] {
        if (PuzzleDialogSlot())
            PuzzleDialogSlot()();
        else
            Kestro::LogUtil::LogWarning("GameWindow: the puzzle dialog is not available in this build");
    });

    SetText(uiPanel->txtMode, "LB_GAME_" + ModeName(Kestro::app().Get<BlockGameMgr>().gameType()));
    RefreshScore(false);
    RefreshItem();
    RefreshHighScore();
    RefreshGiftBox();

    AddMessageListener<MsgType::Back2Home>([this] { BackToHome(); });
    AddMessageListener<MsgType::ITEM_CHANGE>([this] { RefreshItem(); });
    AddMessageListener<MsgType::HighScoreUpdate>([this] { RefreshHighScore(); });
    AddMessageListener<MsgType::GAME_RESTART>([this] { ResetGame(); });
    AddMessageListener<MsgType::FLY_REWARD>([this](const MsgFlyReward& m) { OnFlyReward(m); });
    AddMessageListener<MsgType::PuzzleStart>([this] { OnPuzzleStart(); });
    AddMessageListener<MsgType::OnLevelUp>([this] { RefreshMagnetVisible(); });
    FitTopSafeArea(uiPanel->topGroup);
}

// The limit is inclusive: with a limit of 5 the button appears at level 5. While it is hidden,
// OnFlyReward skips the flight of a magnet reward.
void GameWindow::RefreshMagnetVisible() {
    if (ui::GComponent* v = btnMagnet_ ? btnMagnet_->view() : nullptr) {
        auto& user = Kestro::app().Get<UserDataMgr>();
        v->SetVisible(user.Level() >= user.limits().UnlockMagnetLevelLimit);
    }
}

// Only a drop changes what is shown here. A refused drop repeats the current tutorial answer; an
// accepted one asks for the next. The end of the game is checked last, after the score and the
// hints show the new state.
void GameWindow::OnTurn(BlockAction action, const SessionResult* result) {
    if (action != BlockAction::End || !result)
        return;
    if (!result->turn.Accepted()) {
        CheckGuide(false);
        return;
    }
    CheckGuide(true);
    if (result->score.added > 0)
        RefreshScore(true);
    CheckShowHint(true);
    if (result->stuck)
        CheckGameResult();
}

// Hands the shapes now in the slots to the game manager, so they are kept when the player leaves
// for the home screen.
void GameWindow::SyncPrepareData() {
    if (session_)
        Kestro::app().Get<BlockGameMgr>().SyncPrepareBlock(session_->SlotIds());
}

// Tells whether the session wants a shape parked in the holder, and shows that with an arrow and a
// moving hand. With showHint false it starts nothing new, but it still clears an old hint once no
// slot is named, so it is more than a query.
bool GameWindow::CheckShowHint(bool showHint) {
    const Verdict verdict = session_->Judge().verdict;
    UIBlockCreater* stuck =
        verdict.hintSlot >= 0 ? creaters_[static_cast<size_t>(verdict.hintSlot)].get() : nullptr;
    ui::GObject* arrow = uiPanel->guideArrow;
    ui::GObject* hand = (uiPanel ? uiPanel->holderHand : nullptr);
    if (!stuck) {
        if (arrow)
            arrow->SetVisible(false);
        if (hand) {
            // The tween is stopped before hiding, since its completion would call this method
            // again and keep the loop going.
            ui::GTween::Kill(hand);
            hand->SetVisible(false);
        }
        return false;
    }
    if (!showHint)
        return true;
    if (arrow)
        arrow->SetVisible(true);
    // The hand moves to the top layer once, on first use. From then on the window no longer owns
    // it as a child, so the reference is kept for the destructor to dispose.
    if (ui::GRoot* r = ui::GRoot::inst(); hand && r && hand->parent() != r->topLayer()) {
        // Above the banner, as the tutorial's hand.
        r->topLayer()->AddChild(hand);
        holderHand_ = ui::ObjRef(hand);
        WatchHands();
    }
    if (hand && hand->parent() && stuck && stuck->view() && holder_->view()) {
        ui::GComponent* parent = hand->parent();
        ui::Vec2 from = parent->GlobalToLocal(CenterOf(stuck->view()));
        ui::Vec2 to = parent->GlobalToLocal(ParkingFinger());
        // This method runs after each turn, so a hand already on its way is left alone and does
        // not jump back to the start.
        if (!ui::GTween::IsTweening(hand)) {
            hand->SetVisible(true);
            hand->SetPosition(from);
            Kestro::OwnerRef alive = life_.alive();
            // Each pass ends by asking again. The hand thus repeats its way from the slot to the
            // holder, after a pause of 0.5 s, until the verdict no longer names a slot.
            hand->TweenMove(to, 1.0f).SetDelay(0.5f).OnComplete([this, alive] {
                if (!alive.expired())
                    CheckShowHint(true);
            });
        }
    }
    return true;
}

// Plays the magnet. The session changes the records at once and the screen catches up in two
// delayed steps: first the fall ends and the true cells are drawn, then points, score and the
// checks follow. magnetRunning_ covers the time between.
void GameWindow::UseMagent() {
    // The button is a plain push: it never stays in the checked look.
    if (btnMagnet_)
        btnMagnet_->Release();
    // A second tap while the cells are still falling would show the fall twice.
    if (magnetRunning_ || isFailed_)
        return;
    const SessionResult r = session_->Magnet();
    if (r.noMagnet) {
        // The buy button's own click is fired, so an empty stock leads through the same path as a
        // tap on it.
        if (btnMagnet_ && btnMagnet_->btnBuy())
            btnMagnet_->btnBuy()->FireClick();
        else
            OpenShopMain();
        return;
    }
    // The magnet has nothing to move, so only a sound answers the tap and no fall is shown.
    if (r.magnetIdle) {
        WindowExtend::PlaySound("drop_fail");
        return;
    }
    magnetRunning_ = true;
    board_->ShowFalling(r.magnet, r.magnetColours, kMagnetFallTime);
    // The copies go and the cells are redrawn in one step, so the board does not flash its empty
    // wells in between.
    Delay(kMagnetFallTime, [this] {
        board_->EndFalling();
        board_->RefreshAll();
    });
    // The values needed later are copied, because the result ends with this method while the
    // callback runs after the fall.
    const int points = r.turn.board.clearPoints;
    const bool stuck = r.stuck;
    const bool scored = r.score.added > 0;
    Delay(kMagnetFallTime + 0.05f, [this, points, stuck, scored] {
        if (points > 0)
            board_->ShowPoints(points, board_->panel.LastClearCentre());
        if (scored)
            RefreshScore(true);
        magnetRunning_ = false;
        CheckShowHint(true);
        // The check also runs when the board is free again but an offer is still open, since that
        // is what takes the offer down.
        if (stuck || lastChance_ != LastChanceItem::None)
            CheckGameResult();
    });
    if (btnMagnet_)
        btnMagnet_->PlayIconFade();
}

void GameWindow::RefreshScore(bool isAnim) {
    ui::GObject* txt = uiPanel ? uiPanel->txtScore : nullptr;
    const int score = Kestro::app().Get<BlockGameMgr>().score();
    if (!txt)
        return;
    // A count still running is stopped where it is, without jumping to its end. The next one
    // starts from the number on screen: stopped at 130 on the way to 150, it goes on from 130 to a
    // new score of 180.
    ui::GTween::Kill(txt, false, ui::TweenProp::None);
    if (!isAnim) {
        shownScore_ = static_cast<float>(score);
        txt->SetText(std::to_string(score));
        return;
    }
    float from = static_cast<float>(std::atof(txt->text().c_str()));
    ui::ObjRef ref(txt);
    ui::GTween::To(from, static_cast<float>(score), 0.5f)
        .SetTarget(txt)
        .SetEase(ui::EaseType::Linear)
        .OnUpdate([ref](ui::GTweener& tw) {
            if (ui::GObject* t = ref.get())
                t->SetText(std::to_string(static_cast<int>(tw.value().x)));
        });
}

void GameWindow::RefreshItem() {
    auto& user = Kestro::app().Get<UserDataMgr>();
    const int rotate = static_cast<int>(user.BlockRotate());
    if (btnRotate_) {
        btnRotate_->SetCount(rotate);
        // When the last rotation is used up, the button must not stay pressed. Leaving rotate mode
        // can also make the board stuck, which SetRotateMode then follows up.
        if (btnRotate_->selected() && rotate <= 0) {
            btnRotate_->SetSelected(false);
            SetRotateMode(false);
        }
    }
    if (btnMagnet_)
        btnMagnet_->SetCount(static_cast<int>(user.Magnet()));
    RefreshGiftBox();
}

void GameWindow::RefreshHighScore() {
    if (uiPanel && uiPanel->txtHighScore)
        uiPanel->txtHighScore->SetText(std::to_string(Kestro::app().Get<ScoreMgr>().LifeHighScore()));
}

// With 12 stars and a need of 20 the button shows "12/20" in white; at 20 it turns green and
// starts to wiggle. A negative need means there is no further box, so the count stands alone.
void GameWindow::RefreshGiftBox() {
    auto* btn = uiPanel ? uiPanel->btnGiftBox : nullptr;
    if (!btn)
        return;
    auto& user = Kestro::app().Get<UserDataMgr>();
    const float stars = user.Star(), need = user.StarNeed();
    // Every box opened: the stars alone, and nothing to open.
    const bool allOpened = need < 0;
    const bool ready = !allOpened && stars >= need;
    btn->SetText("[color=" + std::string(ready ? "#6ce65c" : "#ffffff") + "]" + FloatText(stars) +
                 (allOpened ? std::string() : "/" + FloatText(need)) + "[/color]");
    // The full box's wiggle loops for as long as the box waits: decorative, at a slow rate.
    btn->SetDecorative(ready, kGiftBoxGlowFps);
    // Refreshes come often, so the transition is only touched when its state has to change.
    // Playing it again each time would throw the loop back to its start.
    if (ui::Transition* t = btn->GetTransition("show")) {
        if (ready && !t->playing())
            t->Play({}, -1);
        else if (!ready && t->playing())
            t->Stop();
    }
}

// The button has toggled itself by the time this runs, so selected() is the state the player asked
// for. Without stock the toggle is undone and the click is passed to the buy button.
void GameWindow::OnRotateClick() {
    if (!btnRotate_)
        return;
    if (Kestro::app().Get<UserDataMgr>().BlockRotate() > 0) {
        SetRotateMode(btnRotate_->selected());
        return;
    }
    btnRotate_->SetSelected(false);
    SetRotateMode(false);
    if (ui::GButton* buy = btnRotate_->btnBuy())
        buy->FireClick();
}

void GameWindow::SetRotateMode(bool isEnable) {
    // The session switches first and judges the board under the new rule; only then do the slots,
    // the holder and their shapes take the new look. An empty slot has no shape to tell.
    const SessionResult r = session_->SetRotateMode(isEnable);
    for (auto& c : creaters_) {
        c->SetRotateModeLook(isEnable);
        if (auto s = c->GetBlockShape())
            s->SetRotateMode(isEnable);
    }
    if (auto s = holder_->GetBlockShape())
        s->SetRotateMode(isEnable);
    // A shape still being dragged keeps its mode until it lands.
    // Without turns a board may have no way out left; with them a last chance may be taken.
    if (r.stuck || lastChance_ != LastChanceItem::None)
        CheckGameResult();
}

// The slots are saved while the session still exists, and closing this window comes last.
void GameWindow::BackToHome() {
    WinTool::SwitchWindow("Home", WindowId::HOME);
    SyncPrepareData();
    WinTool::CloseWindow(WindowId::GAME);
}

void GameWindow::OnPuzzleStart() {
    WinTool::CloseWindow(WindowId::GAME);
}

// The offer goes first, so that its timer cannot end the new game. The mode label is read again
// after the restart, since the game may be of another type now, for instance after the tutorial.
void GameWindow::ResetGame() {
    EndLastChance();
    isFailed_ = false;
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    // -1 marks that no tutorial step has been finished, so the first step of the new game can
    // complete.
    completedGuideId_ = -1;
    session_->Restart();
    board_->RefreshAll();
    RefreshScore(false);
    SetText(uiPanel->txtMode, "LB_GAME_" + ModeName(mgr.gameType()));
    Kestro::app().adService.Get().showInterstitial("GameRestart", {}, [](const std::string&) {});
}

// ---- the magnet button ---------------------------------------------------------------------------------

ui::GComponent* UIBtnMagnet::view() const {
    ui::GObject* o = view_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}
ui::GButton* UIBtnMagnet::btnUse() const {
    ui::GComponent* v = view();
    return v ? v->GetChildAs<ui::GButton>("btnUse") : nullptr;
}
ui::GButton* UIBtnMagnet::btnBuy() const {
    ui::GComponent* v = view();
    return v ? v->GetChildAs<ui::GButton>("btnBuy") : nullptr;
}
// Page 1 of the "empty" controller is the look without stock, which also applies to a negative
// count.
void UIBtnMagnet::SetCount(int count) {
    count_ = count;
    if (ui::GButton* b = btnUse())
        b->SetText(std::to_string(count));
    SetPage(view(), "empty", count > 0 ? 0 : 1);
}
void UIBtnMagnet::Release() {
    if (ui::GButton* b = btnUse())
        b->SetSelected(false);
}
void UIBtnMagnet::PlayIconFade() {
    ui::GComponent* v = view();
    if (ui::Transition* t = v ? v->GetTransition("iconFade") : nullptr)
        t->Play();
}
// Repeated calls with the same state do nothing, so a pulse already running is not started on top
// of itself.
void UIBtnMagnet::SetPulse(bool on) {
    if (pulsing_ == on)
        return;
    pulsing_ = on;
    PulseItemFace(view(), on);
}

// ---- game over --------------------------------------------------------------------------------------

bool GameWindow::CheckBlockCanPutWithRotate() {
    // One shape that fits after a turn is enough; an empty list means none does.
    const Verdict verdict = session_->Judge().verdict;
    return std::find(verdict.fitsAfterTurn.begin(), verdict.fitsAfterTurn.end(), true) !=
           verdict.fitsAfterTurn.end();
}

// The single place where a stuck board is settled, with three ways out: the game goes on and an
// open offer ends, an item is offered, or the game is over. It judges afresh, because callers
// often arrive after a delay and the board may have changed.
void GameWindow::CheckGameResult() {
    if (isFailed_ || !session_)
        return;
    const SessionResult r = session_->Judge();
    CheckShowHint(false);
    if (!r.stuck) {
        EndLastChance(); // the item was used: the game goes on
        return;
    }
    if (const LastChance chance = session_->LastChanceNow()) {
        OfferLastChance(chance.offered);
        return;
    }
    EndGameNow();
}

// isFailed_ is set before the closing show begins, so checks that arrive during it return at once
// and the game ends only once. The analytics event goes out while the game data still holds the
// ended game.
void GameWindow::EndGameNow() {
    EndLastChance();
    isFailed_ = true;
    Kestro::app().Get<GameAnalyticsManager>().SendEventGameFinish();
    GameFailed();
}

// Does nothing when the offer has already ended, so a late tap on the button cannot end a game
// that goes on.
void GameWindow::DeclineLastChance() {
    if (lastChance_ == LastChanceItem::None || isFailed_)
        return;
    Kestro::LogUtil::LogFormat("GameWindow: the last chance ({0}) is not taken; the game ends",
                               LastChanceName(lastChance_));
    EndGameNow();
}

ui::GComponent* GameWindow::lastChancePrompt() const {
    return AsCom(lastChancePrompt_.get());
}

void GameWindow::OfferLastChance(LastChanceItem item) {
    if (item == lastChance_)
        return; // already waiting on it; its time runs on
    // An offer for the other item is replaced completely: its pulse, its prompt and its timer's
    // run number all go before the new one starts.
    EndLastChance();
    lastChance_ = item;
    // Timers cannot be cancelled, so each offer has a number. If offer 3 ends, the counter moves
    // to 4, and the timer started for 3 finds another number and does nothing.
    const int run = ++lastChanceRun_;
    Kestro::LogUtil::LogFormat(
        "GameWindow: the board is stuck and the {0} would free a shape; offered for {1} s",
        LastChanceName(item), kLastChanceSeconds);
    if (item == LastChanceItem::Magnet && btnMagnet_)
        btnMagnet_->SetPulse(true);
    if (item == LastChanceItem::Rotate && btnRotate_)
        btnRotate_->SetPulse(true);

    // The prompt beside the item buttons: the question and a plain way to say no.
    auto* box = new ui::GComponent();
    box->SetName("lastChance");
    auto* bg = new ui::GGraph();
    bg->SetName("bg");
    bg->SetTouchable(false);
    box->AddChild(bg);
    auto* txt = new ui::GTextField();
    txt->SetName("txtAsk");
    txt->SetFontSize(46);
    txt->SetColor(ui::Color{38, 46, 92, 255});
    txt->SetAlign(ui::AlignType::Center);
    txt->SetVerticalAlign(ui::VertAlignType::Middle);
    txt->SetSingleLine(true);
    txt->SetAutoSize(ui::AutoSizeType::Shrink);
    txt->SetTouchable(false);
    box->AddChild(txt);
    SetText(txt, item == LastChanceItem::Magnet ? "LB_LAST_CHANCE_MAGNET" : "LB_LAST_CHANCE_ROTATE");
    // If the package has no such button the prompt shows the question alone, and the offer ends by
    // its time or by the use of the item.
    ui::GObject* no = ui::UIPackage::CreateObject("Common", "BtnSecondary");
    if (no) {
        no->SetName("btnNo");
        box->AddChild(no);
        SetText(no, "LB_LAST_CHANCE_NO");
        Kestro::OwnerRef alive = life_.alive();
        ExtendGObject::SetOnClick(no, page, [this, alive] {
            if (!alive.expired())
                DeclineLastChance();
        });
    }
    uiPanel->AddChild(box);
    // The reference has to be stored before the layout runs, because PlaceLastChancePrompt finds
    // the box through it.
    lastChancePrompt_ = ui::ObjRef(box);
    PlaceLastChancePrompt();

    ArmLastChanceTimer(run);
}

// Ends the game when the offer's time is up. The three tests drop a timer whose offer has been
// replaced, taken or declined in the meantime.
void GameWindow::ArmLastChanceTimer(int run) {
    Delay(kLastChanceSeconds, [this, run] {
        if (run != lastChanceRun_ || lastChance_ == LastChanceItem::None || isFailed_)
            return;
        // A window over the game (settings, the shop) holds the offer: the time counts only while
        // the player can see it.
        if (ReturnKeyControl::TopWindow() != this) {
            // A new full period starts under the same run number, so the new timer still belongs
            // to this offer and lapses together with it.
            ArmLastChanceTimer(run);
            return;
        }
        Kestro::LogUtil::LogFormat("GameWindow: the last chance ({0}) timed out; the game ends",
                                   LastChanceName(lastChance_));
        EndGameNow();
    });
}

// Lays the prompt out from the item buttons' present place, when it is made and again after each
// resize. It does nothing without a prompt, so the resize handler can call it at any time.
void GameWindow::PlaceLastChancePrompt() {
    ui::GComponent* box = lastChancePrompt();
    ui::GObject* items = uiPanel ? uiPanel->itemGroup : nullptr;
    if (!box || !items)
        return;
    // To the right of the two item buttons, as tall as they are, over the mode's name.
    constexpr float kGap = 20, kRight = 40;
    const float x = items->x() + items->width() + kGap;
    // The box takes the width left over: buttons at x = 40 and 300 wide put it at 360, and on a
    // panel 1080 wide it gets 1080 - 40 - 360 = 680. On a narrow panel it keeps 200 and may reach
    // past the margin.
    const float w = std::max(200.0f, uiPanel->width() - kRight - x);
    const float h = items->height();
    box->SetPosition(x, items->y());
    box->SetSize(w, h);
    if (auto* bg = box->GetChildAs<ui::GGraph>("bg")) {
        bg->SetSize(w, h);
        bg->DrawRect(w, h, ui::Color{255, 246, 222, 255}, 36);
    }
    ui::GObject* no = box->GetChild("btnNo");
    const float noScale = 0.6f;
    const float noH = no ? no->height() * noScale : 0;
    if (ui::GObject* txt = box->GetChild("txtAsk")) {
        txt->SetPosition(24, 8);
        // The text gets what the button leaves. In a box 200 high with a button 100 high, drawn at
        // 60, the text runs from 8 to 132 and the button from 134 to 194.
        txt->SetSize(w - 48, h - noH - 16);
    }
    if (no) {
        no->SetScale(noScale, noScale);
        no->SetPosition((w - no->width() * noScale) / 2, h - noH - 6);
    }
}

// Takes down all signs of the offer and raises the run number, which is what disarms the waiting
// timer. Without an offer it returns at once, so each path that ends or restarts a game can call
// it.
void GameWindow::EndLastChance() {
    if (lastChance_ == LastChanceItem::None)
        return;
    lastChance_ = LastChanceItem::None;
    ++lastChanceRun_;
    if (btnMagnet_)
        btnMagnet_->SetPulse(false);
    if (btnRotate_)
        btnRotate_->SetPulse(false);
    if (ui::GObject* box = lastChancePrompt_.get())
        box->Dispose();
    lastChancePrompt_ = {};
}

// Greys the board row by row from the top, one row each 0.2 s. The last row turns at 1.8 s and
// onFinish comes at 2.0 s, just after it. The change goes through the records, not only the views,
// and leaves empty cells as they are.
void GameWindow::ShowGameFailedEff(std::function<void()> onFinish) {
    Kestro::OwnerRef alive = life_.alive();
    for (int y = 0; y < 10; ++y) {
        Delay(0.2f * static_cast<float>(y), [this, y] {
            for (int x = 0; x < 10; ++x) {
                ComBlock& c = board_->panel.Cell(x, y);
                if (c.curType() != BlockType::empty)
                    c.SetType(BlockType::disable);
            }
        });
    }
    if (onFinish)
        Delay(2.0f, std::move(onFinish));
}

// The input mask stays up through the whole show and is lifted by the result window when it hides.
// The tip appears after 2 s and the result window opens after 5 s.
void GameWindow::GameFailed() {
    WinTool::ShowInputMask();
    ShowGameFailedEff([this] {
        WinTool::ShowTips("NO_MORE_MOVES", 1.0f);
        Delay(3.0f, [this] {
            // The window gets the ended game's result; the saved game is reset at once.
            auto& mgr = Kestro::app().Get<BlockGameMgr>();
            // Score and record are read before the session's end resets the game, and travel to
            // the result window as arguments.
            const int score = mgr.score();
            const bool record = mgr.highScoreType == HighScoreType::LifeHighScore;
            WinTool::OpenWindow(GameFailedArgs{score, record});
            if (session_)
                session_->EndGame();
            else
                mgr.RestartGame();
        });
    });
}

// ---- tutorial ---------------------------------------------------------------------------------------

std::shared_ptr<GuideInfo> GameWindow::CurrentGuideInfo() const {
    auto step = Kestro::app().Get<BlockGameMgr>().CurrendGuide;
    if (!step)
        return nullptr;
    // The step is matched by its id. Null means that there is no current step or that none of the
    // loaded steps has that id, and callers then show nothing.
    for (auto& g : Kestro::app().Get<BlockGuideMgr>().GuideInfos)
        if (g && g->id() == step->id)
            return g;
    return nullptr;
}

// Brings the tutorial display up to date: showNext true asks for the next answer, false repeats
// the present one after a refused drop. When no answer can be shown, the step counts as done and
// the next one follows after the step's own pause.
void GameWindow::CheckGuide(bool showNext) {
    if (!board_)
        return;
    session_->SyncTutorialMode();
    const bool finished = !session_->TutorialRunning();
    SetPage(uiPanel, "GuideMode", finished ? 0 : 1);
    if (finished)
        return;
    auto guide = CurrentGuideInfo();
    if (!guide)
        return;
    // A step whose end is already under way (its pause is running) is not finished again by a shape
    // dropped meanwhile, e.g. back into the holder.
    if (completedGuideId_ == guide->id())
        return;
    ui::GComponent* group = uiPanel->guideGorup;
    if (group) {
        SetText(uiPanel->guideTxtInfo, guide->txtInfo());
        SetPage(group, "HasMask", guide->hasMask() ? 1 : 0);
    }
    if (ShowHint(showNext))
        return;
    // The id is noted before the pause starts, because a shape can still be dropped during it and
    // would otherwise finish the same step twice.
    completedGuideId_ = guide->id();
    session_->GuideStepDone();
    SetText(uiPanel->guideTxtInfo, "LB_GUIDE_WELL_DONE");
    HideHand();
    Delay(guide->delayTime(), [this] { ShowNextGuide(); });
}

// Marks the answer on the board and sends the hand along it. False means there is nothing to show,
// which CheckGuide takes as the end of the step.
bool GameWindow::ShowHint(bool showNext) {
    auto guide = CurrentGuideInfo();
    if (!guide)
        return false;
    const Answer* answer = guide->NextAnswer(answerIndex_, showNext);
    if (!answer)
        return false;
    auto hint = ShowGuideAnswer(board_->panel, Places(), *answer);
    board_->RefreshAll();
    if (!hint)
        return false;
    // The hint names its source as a holder interface, so the matching view is found by comparing
    // pointers with the slots and then with the holder.
    ui::GObject* fromView = nullptr;
    for (int i = 0; i < 3; ++i)
        if (hint->from == creaters_[static_cast<size_t>(i)].get())
            fromView = creaters_[static_cast<size_t>(i)]->view();
    if (hint->from == holder_.get())
        fromView = holder_->view();
    ui::Vec2 from = CenterOf(fromView);
    ui::Vec2 to;
    if (hint->toHolder) {
        to = ParkingFinger();
    } else {
        Vec2 c = board_->CellCenter(hint->Target());
        to = {c.x, c.y};
    }
    ShowHand(from, to);
    return true;
}

// Takes screen points. The hand is made on first use and then kept, hidden between hints, so later
// calls only aim it anew.
void GameWindow::ShowHand(ui::Vec2 from, ui::Vec2 to) {
    ui::GComponent* hand = GuideHand();
    ui::GRoot* r = ui::GRoot::inst();
    if (!hand && r) {
        ui::GObject* o = ui::UIPackage::CreateObject("Game", "HintHand");
        hand = AsCom(o);
        if (!hand) {
            if (o)
                o->Dispose();
            return;
        }
        hand->SetTouchable(false);
        r->topLayer()->AddChild(hand);
        guideHand_ = ui::ObjRef(hand);
        WatchHands();
    }
    if (!hand)
        return;
    // The previous movement repeats without end, so it has to be stopped or it would pull the hand
    // along the old path as well.
    ui::GTween::Kill(hand);
    hand->SetVisible(true);
    ui::GComponent* parent = hand->parent();
    ui::Vec2 a = parent ? parent->GlobalToLocal(from) : from;
    ui::Vec2 b = parent ? parent->GlobalToLocal(to) : to;
    hand->SetPosition(a);
    handTarget_ = to;
    hand->TweenMove(b, 2.0f).SetRepeat(-1);
}

void GameWindow::HideHand() {
    if (ui::GComponent* hand = GuideHand()) {
        ui::GTween::Kill(hand);
        hand->SetVisible(false);
    }
}

// Moves to the next step, or closes the tutorial and restarts as a normal round. The finished mark
// and the answer index are reset so that the new step starts from its first answer.
void GameWindow::ShowNextGuide() {
    const SessionResult r = session_->NextGuideStep();
    completedGuideId_ = -1;
    if (!r.tutorialOver) {
        board_->RefreshAll();
        answerIndex_ = 0;
        CheckGuide(true);
        return;
    }
    HideHand();
    // The closing hint says it: the bubble's own "well done" goes, so the two are not shown at once.
    if (uiPanel->guideTxtInfo)
        uiPanel->guideTxtInfo->SetVisible(false);
    if (ui::GObject* bubble = uiPanel->guideGorup ? uiPanel->guideGorup->GetChild("bubble") : nullptr)
        bubble->SetVisible(false);
    auto* hint = uiPanel->guideHint;
    // Runs after the closing hint, or at once when there is none. After 1.5 s it switches the
    // guide page off and then sends the restart, which this window receives itself and answers
    // with ResetGame.
    auto after = [this] {
        Delay(1.5f, [this] {
            CheckGuide(true);
            Kestro::Message::Send<MsgType::GAME_RESTART>();
        });
    };
    ui::Transition* t = hint ? hint->GetTransition("show") : nullptr;
    if (!t) {
        after();
        return;
    }
    hint->SetVisible(true);
    Kestro::OwnerRef alive = life_.alive();
    t->Play([alive, after] {
        if (!alive.expired())
            after();
    });
}

// ---- flying rewards ---------------------------------------------------------------------------------

void GameWindow::OnFlyReward(const MsgFlyReward& message) {
    const MsgFlyReward* m = &message;
    if (!m)
        return;
    std::function<void()> finish = m->OnFlyFinish;
    ui::GObject* targetView = nullptr;
    // Three kinds of reward have a place on this screen to fly to. For the others the target stays
    // null and the flight is skipped.
    switch (static_cast<ItemType>(m->rwType)) {
    case ItemType::Star:
        targetView = uiPanel->btnGiftBox;
        break;
    case ItemType::Magnet:
        targetView = btnMagnet_ ? btnMagnet_->view() : nullptr;
        break;
    case ItemType::BlockRotate:
        targetView = btnRotate_ ? btnRotate_->view() : nullptr;
        break;
    default:
        break;
    }
    // The finish callback still runs without a flight, so a sender waiting for it is not held up.
    // A magnet won before its button is unlocked takes this way.
    if (!targetView || !targetView->visible()) {
        if (finish)
            finish();
        return;
    }
    auto* tc = AsCom(targetView);
    ui::GObject* icon = tc ? tc->GetChild("imgIcon") : nullptr;
    ui::Vec2 to = CenterOf(icon ? icon : targetView);
    ui::ObjRef tref(targetView);
    // The target is held by reference, since the flight may arrive after the window with its
    // buttons has gone.
    auto onArrive = [tref] {
        auto* c = tref.get() ? tref.get()->As<ui::GComponent>() : nullptr;
        if (ui::Transition* t = c ? c->GetTransition("iconFade") : nullptr)
            t->Play();
    };
    // The sender's callback runs even if the window has ended; only the refresh of the gift box
    // depends on it.
    auto onFinish = [this, finish, alive = life_.alive()] {
        if (!alive.expired())
            RefreshGiftBox();
        if (finish)
            finish();
    };
    if (FlyerSlot()) {
        FlyerSlot()(m->rwType, static_cast<int>(m->rwValue), {m->fromPos.x, m->fromPos.y}, to, onArrive,
                    onFinish);
        return;
    }
    // Without the flight presentation the target still acknowledges the reward.
    onArrive();
    onFinish();
}

// ---- GameFaildWindow --------------------------------------------------------------------------------

GameFaildWindow::GameFaildWindow(const WinArgs& values) {
    fitType = FitType::Center;
    modal = true;
    // The arguments carry the ended game's result, because the game data is reset as soon as this
    // window has been opened. Reading the manager is only for an opening without arguments.
    if (!values.empty()) {
        const auto args = values.Get<GameFailedArgs>();
        score_ = args.score;
        newRecord_ = args.record;
    } else {
        score_ = Kestro::app().Get<BlockGameMgr>().score();
        newRecord_ = Kestro::app().Get<BlockGameMgr>().highScoreType == HighScoreType::LifeHighScore;
    }
}

void GameFaildWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    if (uiPanel->txtScore)
        uiPanel->txtScore->SetText(std::to_string(score_));
    if (uiPanel->NewRecord)
        uiPanel->NewRecord->SetSelectedIndex(newRecord_ ? 1 : 0);
    if (uiPanel->caidaiEff) {
        uiPanel->caidaiEff->SetVisible(newRecord_);
        uiPanel->caidaiEff->SetDecorative(true); // confetti for as long as the window stays
    }
    SetPage(uiPanel->titleAnim, "skin", newRecord_ ? 1 : 0);
    if (uiPanel->barLevel)
        barLevel_ = std::make_unique<UIGameLvLoading>(uiPanel->barLevel);
    const std::string first = newRecord_ ? "victory2_1" : "victory1_1";
    const std::string loop = newRecord_ ? "victory2_2" : "victory1_2";
    // The entrance plays once and its end starts the endless loop of the same title, in the
    // version for a record or the one for a plain result.
    PlayTitleAnim(first, false, [this, loop] { PlayTitleAnim(loop, true, {}); });
    if (uiPanel->t0)
        uiPanel->t0->Play();

    if (ui::GObject* look = uiPanel->btnLook) {
        // The board is shown only while the finger is down on the look button; lifting it brings
        // the result back.
        look->On(ui::EventType::TouchBegin, [this](ui::EventContext&) { SetLook(true); });
        look->On(ui::EventType::TouchEnd, [this](ui::EventContext&) { SetLook(false); });
    }
    ExtendGObject::SetOnClick(uiPanel->btnShop, page, [] { OpenShopMain(); });
    ExtendGObject::SetOnClick(uiPanel->btnRestart, page, [this] {
        // The window closes before the restart is announced, and nothing after Close() uses this
        // object.
        Close();
        Kestro::app().Get<GameAnalyticsManager>().SendEventGameReStart();
        Kestro::Message::Send<MsgType::GAME_RESTART>();
    });
}

// The children are made transparent rather than invisible, and afterwards get full alpha back, not
// an earlier value. The dimming layer returns only if a modal window is still open.
void GameFaildWindow::SetLook(bool looking) {
    if (!uiPanel)
        return;
    // The content hides (its look button stays under the finger) and so does the dimming layer.
    for (ui::GObject* c : uiPanel->children())
        if (c->name() != "btnLook")
            c->SetAlpha(looking ? 0 : 1);
    if (ui::GRoot* r = ui::GRoot::inst())
        if (r->modalLayer())
            r->modalLayer()->SetVisible(!looking && r->hasModalWindow());
}

// An animation that is missing or does not start is only logged; the rest of the window goes on
// without it.
void GameFaildWindow::PlayTitleAnim(const std::string& animName, bool isLoop,
                                    std::function<void()> OnFinish) {
    titleAnim_ = animName;
    auto* anim = uiPanel && uiPanel->titleAnim ? uiPanel->titleAnim->As<ui::UISkeletalAnim>() : nullptr;
    if (anim)
        anim->SetDecorative(isLoop); // the entrance at full rate, its endless loop as decoration
    if (!anim || !anim->Play(animName, isLoop, 1.0f, std::move(OnFinish)))
        Kestro::LogUtil::LogWarningFormat("GameFaildWindow: title animation {0} cannot play", animName);
}

// Lifts the input mask that GameFailed put up, so a new round can take touches. A result window
// that never hides would leave the mask in place.
void GameFaildWindow::OnHide() {
    BaseWindow::OnHide();
    WinTool::HideInputMask();
}

// Must run before either window is opened by its id. The frame classes are registered under the
// package name "Game", apart from the window classes, which the window manager gets at once.
void RegisterGameWindows() {
    PackageBinders::Add("Game", [] {
        ui::UIObjectFactory::SetExtension<UIGameFrame>(UIGameFrame::URL);
        ui::UIObjectFactory::SetExtension<UIGameFailedFrame>(UIGameFailedFrame::URL);
    });
    auto& wm = Kestro::app().Get<WindowManager>();
    wm.SetWindowClass<GameWindow>(WindowId::GAME);
    wm.SetWindowClass<GameFaildWindow>(WindowId::GAME_FAILED);
}

} // namespace kb
