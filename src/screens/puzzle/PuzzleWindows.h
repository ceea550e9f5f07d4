#pragma once
// The puzzle screens: the level screen over the board view of the game screen, and the six small
// windows around it (today's offers, the daily push, the hint video offer, success, failure and the
// reward boxes). They show what PuzzleMgr and the level verdict decide; nothing lasting lives here.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "defs/WinTool.h"
#include "rules/player/PlayerRecords.h"
#include "rules/puzzle/PuzzleMgr.h"
#include "screens/game/GameWindow.h"
#include "shell/BaseWindow.h"
#include "util/LifeToken.h"

namespace kb {

class PuzzleGameWindow : public BaseWindow<ui::GComponent> {
public:
    // Arguments: PuzzleGameArgs.
    explicit PuzzleGameWindow(const WinArgs& values = {});
    ~PuzzleGameWindow() override;

    GamePanel* panel() const { return board_ ? &board_->panel : nullptr; }
    UIGamePanel* board() const { return board_.get(); }
    const std::shared_ptr<PuzzleItem>& item() const { return item_; }
    // The goal counter: units done and needed (PuzzleGoal of the session).
    int score() const { return session_ ? session_->Goal().Done() : 0; }
    int maxScore() const { return session_ ? session_->Goal().Need() : 0; }
    GameSession* session() const { return session_.get(); }
    bool isHintMode() const { return isHintMode_; }
    bool handShown() const;

    void ResetScore();
    void RefreshTarget();
    void ShowTarget(std::function<void()> onFinish);
    void ShowHint();
    void OpenHintOffer();
    void ResetGame();
    void BackToHome(bool fromPuzzle);
    void CheckGameResult();

protected:
    void OnInit() override;

private:
    void OnTurn(BlockAction action, const SessionResult* result);
    void OnFlyTarget(const MsgFlyPuzzleTarget& message);
    void ShowHand(ui::Vec2 from, ui::Vec2 to);
    void HideHand();
    void RefreshHintButton();
    void Delay(float seconds, std::function<void()> fn);
    int Type() const;
    ui::GObject* Child(const char* name) const;

    std::shared_ptr<PuzzleItem> item_;
    std::shared_ptr<PuzzleInfo> info_;
    std::unique_ptr<UIGamePanel> board_;
    std::unique_ptr<GameSession> session_;
    std::array<std::unique_ptr<UIBlockCreater>, 3> creaters_;
    std::unique_ptr<UIBlockTemp> holder_;
    bool solvedShown_ = false;
    bool isHintMode_ = false;
    bool resultShown_ = false;
    Kestro::LifeToken life_; // what the callbacks that capture this check
};

class PuzzlePromoteWindow : public BaseWindow<ui::GComponent> {
public:
    explicit PuzzlePromoteWindow(const WinArgs& values = {});
    ~PuzzlePromoteWindow() override;

protected:
    void OnInit() override;

private:
    int ticker_ = 0;
};

class PuzzlePushWindow : public BaseWindow<ui::GComponent> {
public:
    // Arguments: PuzzlePushArgs (no offer when nothing is playable yet).
    explicit PuzzlePushWindow(const WinArgs& values = {});

protected:
    void OnInit() override;

private:
    std::shared_ptr<PuzzleItem> item_;
};

class PuzzleHintAdWindow : public BaseWindow<ui::GComponent> {
public:
    // Arguments: PuzzleHintAdArgs.
    explicit PuzzleHintAdWindow(const WinArgs& values = {});
    ~PuzzleHintAdWindow() override;

protected:
    void OnInit() override;
    void OnHide() override;

private:
    void Report();
    std::function<void(bool)> onFinish_;
    bool success_ = false;
    bool reported_ = false;
};

class PuzzleSuccessWindow : public BaseWindow<ui::GComponent> {
public:
    // Arguments: PuzzleSuccessArgs (onClose runs when the window closes).
    explicit PuzzleSuccessWindow(const WinArgs& values = {});
    ~PuzzleSuccessWindow() override;

protected:
    void OnInit() override;

private:
    std::string title_, info_;
    std::function<void()> onClose_;
    Kestro::LifeToken life_; // what the callbacks that capture this check
};

class PuzzleFaliedWindow : public BaseWindow<ui::GComponent> {
public:
    // Arguments: PuzzleFailedArgs.
    explicit PuzzleFaliedWindow(const WinArgs& values = {});
    void SetLook(bool looking);

protected:
    void OnInit() override;

private:
    void CloseThen(std::function<void()> followUp);
    std::string title_, info_;
    bool closing_ = false;
};

class PuzzleRewardWindow : public BaseWindow<ui::GComponent> {
public:
    // Arguments: PuzzleRewardArgs.
    explicit PuzzleRewardWindow(const WinArgs& values = {});
    const std::vector<std::vector<RewardInfo>>& remaining() const { return puzzleRwList_; }
    int opened() const { return opened_; }
    // The boxes take a pick only once their contents are hidden and shuffled.
    bool ready() const { return ready_; }

protected:
    void OnInit() override;

private:
    void ShowGroup(ui::GComponent* box, const std::vector<RewardInfo>& group);
    void HideContents();
    void Shuffle();
    void MakeReady();
    void OpenBox(size_t index);
    std::shared_ptr<PuzzleItem> item_;
    std::vector<std::vector<RewardInfo>> puzzleRwList_;
    std::vector<ui::GComponent*> boxes_;
    std::vector<bool> boxOpened_;
    int opened_ = 0;
    bool continued_ = false;
    bool ready_ = false;
    Kestro::LifeToken life_; // what the callbacks that capture this check
};

// Binds the window classes to their ids and the puzzle mode to the home screen and the game screen.
void RegisterPuzzleWindows();

} // namespace kb
