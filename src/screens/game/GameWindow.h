#pragma once
// The endless game screen (GAME) and its failure window (GAME_FAILED): the board view over GamePanel,
// the score, best score, mode, level bar with star boxes, the item buttons, the holder hint, the magnet,
// flying rewards, game over and the tutorial's hand and texts.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "defs/WinTool.h"
#include "platform/ui/Widgets.h"
#include "rules/game/GamePanel.h"
#include "rules/game/GameSession.h"
#include "rules/game/GuideInfo.h"
#include "rules/player/PlayerRecords.h"
#include "screens/game/GameBlocks.h"
#include "shell/BaseWindow.h"
#include "util/LifeToken.h"

namespace kb {

class GuideInfo;

// The game screen's frame ("GameFrame"), its parts bound once when the frame is made. The score bar's
// and the slot area's parts are reached through their groups but bound here as the frame's own.
class UIGameFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Game/GameFrame";
    ui::Controller* HasSelectMode = nullptr;
    ui::Controller* GuideMode = nullptr;
    ui::GComponent* topGroup = nullptr;
    ui::GObject* btnHome = nullptr;
    ui::GObject* btnSetting = nullptr;
    ui::GObject* btnHighScore = nullptr;
    ui::GObject* txtScore = nullptr;
    ui::GObject* txtHighScore = nullptr;
    ui::GObject* txtMode = nullptr;
    ui::GObject* modeGroup = nullptr;
    ui::GComponent* gamePanel = nullptr;
    ui::GComponent* barLevel = nullptr;
    ui::GComponent* btnGiftBox = nullptr;
    ui::GObject* giftGroup = nullptr;
    ui::GComponent* btnMagnet = nullptr;
    ui::GComponent* btnRotate = nullptr;
    ui::GObject* itemGroup = nullptr;
    ui::GObject* newRecordUI = nullptr;
    ui::GObject* btnChalleng = nullptr;
    ui::GObject* comboUI = nullptr;
    // The tutorial layer and its parts.
    ui::GComponent* guideGorup = nullptr;
    ui::GObject* guideTxtInfo = nullptr;
    ui::GComponent* guideHint = nullptr;
    // The slots and the holder, with the holder hint's arrow and hand.
    ui::GComponent* gamePrepare = nullptr;
    std::array<ui::GComponent*, 3> blockCreater{};
    ui::GComponent* blockTemp = nullptr;
    ui::GObject* guideArrow = nullptr;
    ui::GObject* holderHand = nullptr;

protected:
    void OnConstruct() override;
};

// The board view: the hundred "ComBlock" cells over the GamePanel rules, their screen geometry, and
// what the rules play beyond the cells.
class UIGamePanel : public IBoardGeometry, public IGamePanelView {
public:
    // The combo banner lives with the rewards presentation (ComboBanner::ShowCombo, wired at start-up);
    // until it is wired onFinish runs at once. comboUI is the frame's banner place.
    using ComboShower =
        std::function<void(ui::GComponent* comboUI, int lines, std::function<void()> onFinish)>;
    static void SetComboShower(ComboShower shower);

    explicit UIGamePanel(ui::GComponent* view);
    ~UIGamePanel() override;
    UIGamePanel(const UIGamePanel&) = delete;
    UIGamePanel& operator=(const UIGamePanel&) = delete;

    GamePanel panel;
    ui::GComponent* view() const;
    UIComBlock& CellView(int x, int y) { return *cells_[static_cast<size_t>(x + 10 * y)]; }
    ui::GComponent* CellObject(int x, int y) { return CellView(x, y).view(); }
    // A previewed cell takes the colour of the dragged shape, so it keeps it once filled.
    void SetDragColor(int color) { dragColor_ = color; }
    // Every cell's picture from its record (after the board was rebuilt).
    void RefreshAll();

    Rect BoardRect() const override;
    Rect HolderRect() const override;
    std::optional<CellPos> CellAt(Vec2 p) const override;
    Vec2 CellCenter(CellPos c) const override;
    void SetHolderView(ui::GComponent* holder) { holder_ = ui::ObjRef(holder); }
    void SetComboView(ui::GObject* comboUI) { combo_ = ui::ObjRef(comboUI); }

    // The magnet's falling cells: a copy of each moving cell (in its colour, `colours[i]` for move i)
    // falls to its target in `seconds`; the moved cells show empty until EndFalling.
    void ShowFalling(const std::vector<GamePanel::MagnetMove>& moves, const std::vector<int>& colours,
                     float seconds);
    void EndFalling();
    size_t fallingCount() const { return falling_.size(); }

    void PlaySound(std::string_view name) override;
    void ShowCombo(int lines, const std::function<void()>& onFinish) override;
    // "+points" rises from the cell and fades (kPointsTime seconds).
    void ShowPoints(int points, CellPos at) override;
    static constexpr float kPointsTime = 0.6f;

private:
    class CellView_;
    ui::GComponent* cellsRoot() const;
    ui::ObjRef view_;
    ui::ObjRef holder_;
    ui::ObjRef combo_;
    std::vector<std::unique_ptr<UIComBlock>> cells_;
    std::vector<ui::ObjRef> falling_;
    int dragColor_ = 1;
    float cell_ = 96;
};

// What a shape's touches do on a board screen, while the screen that owns `board` is alive: the
// board previews them (the drag colour set at the start) and the game session plays the drop; the
// screen presents what the session returns (`present` gets the touch, and the drop's result).
using TurnPresenter = std::function<void(BlockAction, const SessionResult*)>;
ShapeTouchEntry BoardTouchEntry(Kestro::OwnerRef alive, const std::unique_ptr<UIGamePanel>& board,
                                const std::unique_ptr<GameSession>& session, TurnPresenter present);

// The magnet button: a plain push with the item's count (no checked look, unlike the rotate toggle),
// its shop button when none is left and the icon's pulse when one is used or arrives.
class UIBtnMagnet {
public:
    explicit UIBtnMagnet(ui::GComponent* view) : view_(view) {}
    ui::GComponent* view() const;
    ui::GButton* btnUse() const;
    ui::GButton* btnBuy() const;
    void SetCount(int count);
    int count() const { return count_; }
    // The button may have been left checked by a tap; a push never stays so.
    void Release();
    void PlayIconFade();
    // The last chance's call to use the item: the face swells and shrinks until stopped.
    void SetPulse(bool on);
    bool pulsing() const { return pulsing_; }

private:
    ui::ObjRef view_;
    int count_ = 0;
    bool pulsing_ = false;
};

// The level bar with its three star boxes and the queue of experience animations.
class UIGameLvLoading {
public:
    static constexpr float kExpSpeed = 24; // experience per second
    explicit UIGameLvLoading(ui::GComponent* view);
    ~UIGameLvLoading();
    ui::GProgressBar* bar() const;
    void ShowCurrent();
    void OnExpUpdate(const MsgExpChange& msg);
    bool animating() const { return running_; }
    size_t queued() const { return expAnimList.size(); }
    // The box-opening animation; tests and the failure window reuse the bar.
    void OpenBox(int index, const RewardInfo& reward);

private:
    struct ExpAnim {
        int target = 0;
        std::map<std::string, RewardInfo> rewards;
    };
    void StartNext();
    void Run(ExpAnim anim);
    void CheckRewards(ExpAnim& anim);
    ui::ObjRef view_;
    std::deque<ExpAnim> expAnimList;
    bool running_ = false;
    int level_ = 1;
    int listenerTag_ = 0;
};

class GameWindow : public BaseWindow<UIGameFrame> {
public:
    static constexpr float kMagnetFallTime = 0.1f;
    // Frames a second of the full star box's endless wiggle.
    static constexpr float kGiftBoxGlowFps = 10;
    // Flies reward icons (the rewards presentation's FlyObjMgr.FlyReward): type, amount, from, to
    // (design coordinates), a call on every arrival and one at the end.
    using RewardFlyer = std::function<void(int type, int amount, ui::Vec2 from, ui::Vec2 to,
                                           std::function<void()> onArrive, std::function<void()> onFinish)>;
    static void SetRewardFlyer(RewardFlyer flyer);
    // The star box (OpenStarBox of the profile) and the puzzle dialog; the home and puzzle screens wire
    // them. Without one the click is logged.
    static void SetStarBoxOpener(std::function<void(const std::string& source)> opener);
    static void SetPuzzleDialogOpener(std::function<void()> opener);

    explicit GameWindow(const WinArgs& values = {});
    ~GameWindow() override;

    // Lifecycle and state the tests and the start-up script read.
    UIGamePanel* board() const { return board_.get(); }
    GamePanel& panel() { return board_->panel; }
    GameSession& session() { return *session_; }
    UIBlockCreater& creater(int i) { return *creaters_[static_cast<size_t>(i)]; }
    UIBlockTemp& holder() { return *holder_; }
    UIBtnRotate* rotateButton() const { return btnRotate_.get(); }
    UIBtnMagnet* magnetButton() const { return btnMagnet_.get(); }
    UIGameLvLoading* levelBar() const { return barLevel_.get(); }
    bool isFailed() const { return isFailed_; }
    bool magnetRunning() const { return magnetRunning_; }
    int answerIndex() const { return answerIndex_; }
    ui::GComponent* GuideHand() const;
    bool handShown() const;
    // Where the tutorial hand's move ends (screen coordinates).
    ui::Vec2 handTarget() const { return handTarget_; }
    bool holderHintShown() const;
    // The last chance a stuck game waits on (None when it does not wait), and its prompt.
    LastChanceItem lastChance() const { return lastChance_; }
    ui::GComponent* lastChancePrompt() const;

    void SyncPrepareData();
    bool CheckShowHint(bool showHint);
    void UseMagent();
    void RefreshScore(bool isAnim);
    void RefreshItem();
    void RefreshHighScore();
    void RefreshGiftBox();
    void SetRotateMode(bool isEnable);
    void OnRotateClick();
    void BackToHome();
    void ResetGame();
    void CheckGameResult();
    // The last chance not taken (its "no" button or its time ran out): the game ends as without it.
    void DeclineLastChance();
    bool CheckBlockCanPutWithRotate();
    void GameFailed();
    void ShowGameFailedEff(std::function<void()> onFinish);
    void CheckGuide(bool showNext);
    bool ShowHint(bool showNext);
    void ShowHand(ui::Vec2 from, ui::Vec2 to);
    void HideHand();
    void ShowNextGuide();
    void OnFlyReward(const MsgFlyReward& message);

protected:
    void OnInit() override;
    void OnShown() override;
    void OnHide() override;

private:
    void InitGame();
    void InitView();
    // Presents a drop the session played (nullptr: a touch without a turn).
    void OnTurn(BlockAction action, const SessionResult* result);
    void OnPuzzleStart();
    void RefreshMagnetVisible();
    std::shared_ptr<GuideInfo> CurrentGuideInfo() const;
    std::array<IBlockHolder*, 4> Places();
    static ui::Vec2 CenterOf(ui::GObject* obj);
    // Where the parking hands end: the holder itself, as a board hint ends on its cells.
    ui::Vec2 ParkingFinger() const;
    // Hands draw on the top layer, above the banner, and go out of sight while a popup or dialog is
    // over the game (dialogs are above hands); after a resize the tutorial hand is shown again from
    // the new places.
    void WatchHands();
    void KeepHandsUnderDialogs();
    void OnRootResized() override;
    void Delay(float seconds, std::function<void()> fn);
    // A stuck game with an item that would free a shape waits: the item's button pulses and the prompt
    // asks; using the item goes on with the game, the "no" or the time out ends it.
    void OfferLastChance(LastChanceItem item);
    void EndLastChance();
    void ArmLastChanceTimer(int run);
    void PlaceLastChancePrompt();
    // The game is over: the greying, the tip and the failure window.
    void EndGameNow();

    std::unique_ptr<UIGamePanel> board_;
    std::unique_ptr<GameSession> session_;
    std::array<std::unique_ptr<UIBlockCreater>, 3> creaters_;
    std::unique_ptr<UIBlockTemp> holder_;
    std::unique_ptr<UIBtnRotate> btnRotate_;
    std::unique_ptr<UIBtnMagnet> btnMagnet_;
    std::unique_ptr<UIGameLvLoading> barLevel_;
    ui::ObjRef guideHand_;
    ui::ObjRef holderHand_; // the holder hint's hand once moved to the top layer
    int handWatch_ = 0;     // the UI ticker that keeps the hands under dialogs
    ui::Vec2 handTarget_;
    bool isFailed_ = false;
    bool magnetRunning_ = false;
    bool startedStuck_ = false;
    LastChanceItem lastChance_ = LastChanceItem::None;
    int lastChanceRun_ = 0; // the offer a time-out belongs to
    ui::ObjRef lastChancePrompt_;
    int answerIndex_ = 0;
    // The step whose completion is already under way: later drops during its pause must not finish
    // it a second time.
    int completedGuideId_ = -1;
    float shownScore_ = 0;
    Kestro::LifeToken life_; // what the callbacks that capture this check
};

// The failure window's frame ("GameFailedFrame"), bound once.
class UIGameFailedFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Game/GameFailedFrame";
    ui::Controller* NewRecord = nullptr;
    ui::GComponent* titleAnim = nullptr;
    ui::GObject* txtScore = nullptr;
    ui::GObject* txtWellDone = nullptr;
    ui::GObject* txtNewRecord = nullptr;
    ui::GComponent* barLevel = nullptr;
    ui::GObject* btnLook = nullptr;
    ui::GObject* btnShop = nullptr;
    ui::GObject* btnRestart = nullptr;
    ui::GObject* caidaiEff = nullptr;
    ui::Transition* t0 = nullptr;

protected:
    void OnConstruct() override;
};

class GameFaildWindow : public BaseWindow<UIGameFailedFrame> {
public:
    // Arguments: GameFailedArgs; without them the current game is read.
    explicit GameFaildWindow(const WinArgs& values = {});
    int score() const { return score_; }
    bool newRecord() const { return newRecord_; }
    void PlayTitleAnim(const std::string& animName, bool isLoop, std::function<void()> OnFinish);
    const std::string& titleAnimPlaying() const { return titleAnim_; }
    void SetLook(bool looking);

protected:
    void OnInit() override;
    void OnHide() override;

private:
    int score_ = 0;
    bool newRecord_ = false;
    std::string titleAnim_;
    std::unique_ptr<UIGameLvLoading> barLevel_;
};

// Binds GameWindow and GameFaildWindow to their ids and the shape views to the shape factory.
void RegisterGameWindows();

} // namespace kb
