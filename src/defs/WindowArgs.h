#pragma once
// The arguments of every window that takes any: one struct per window, naming its window (kId).
// WinTool::OpenWindow(GameFailedArgs{score, record}) opens GAME_FAILED with them; the window reads them
// with WinArgs::Get<GameFailedArgs>(). A member's default is what the window shows without it. The
// dialog's arguments are DialogInfo (defs/WinTool.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "defs/WinTool.h"
#include "defs/WindowId.h"

namespace kb {

struct PuzzleItem; // player/PlayerRecords.h

struct TipArgs {
    static constexpr WindowId kId = WindowId::TIPS;
    std::string content;   // a text key or plain words
    float duration = 2.0f; // seconds on screen
};

struct InputDialogArgs {
    static constexpr WindowId kId = WindowId::InputDialog;
    std::string title;
    std::string value; // the text the field starts with
    std::function<void(const std::string&)> onFinish;
};

// The loading window between two screens: loads the target's package, then opens the target.
struct SwitchArgs {
    static constexpr WindowId kId = WindowId::SwitchWindow;
    std::string packageName;
    WindowId target = WindowId::NONE;
    WinArgs targetArgs;
};

struct SettingArgs {
    static constexpr WindowId kId = WindowId::SETTING;
    bool isInGame = false; // opened from a game (restart and home shown) rather than from home
};

struct GameFailedArgs {
    static constexpr WindowId kId = WindowId::GAME_FAILED;
    int score = 0;
    bool record = false; // the score is a new best
};

struct ShopMainArgs {
    static constexpr WindowId kId = WindowId::ShopMain;
    bool isInGame = false;
};

// A reward already written as owed (owedId); it is paid when the player takes it.
struct RewardGetArgs {
    static constexpr WindowId kId = WindowId::RewardGet;
    std::string source;
    std::vector<RewardInfo> rewardInfos;
    std::string packType; // the icon of the pack the rewards came in ("" for none)
    std::function<void()> onFinish;
    int64_t owedId = 0;
};

struct PuzzleGameArgs {
    static constexpr WindowId kId = WindowId::PuzzleGame;
    std::shared_ptr<PuzzleItem> item;
};

struct PuzzleRewardArgs {
    static constexpr WindowId kId = WindowId::PuzzleReward;
    std::shared_ptr<PuzzleItem> item;
};

struct PuzzlePushArgs {
    static constexpr WindowId kId = WindowId::PuzzlePush;
    std::shared_ptr<PuzzleItem> item; // the offer shown; none: the window shows the mode itself
};

struct PuzzleHintAdArgs {
    static constexpr WindowId kId = WindowId::PuzzleHintAd;
    std::function<void(bool watched)> onFinish; // told once, when the window closes
};

struct PuzzleSuccessArgs {
    static constexpr WindowId kId = WindowId::PuzzleSuccess;
    std::string title;
    std::string info;
    std::function<void()> onClose;
};

struct PuzzleFailedArgs {
    static constexpr WindowId kId = WindowId::PuzzleFailed;
    std::string title;
    std::string info;
};

} // namespace kb
