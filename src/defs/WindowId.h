#pragma once
// Identifier of every screen and dialog; windows are opened and closed by it through WinTool.
#include <string_view>

namespace kb {

enum class WindowId : int {
    NONE = 0,
    INIT = 1,
    PRELOAD = 2,
    HOME = 3,
    GAME = 4,
    HIGH_SCORE = 5,
    TEST_BLOCK = 6,
    GAME_FAILED = 7,
    TIPS = 8,
    DIALOG = 9,
    LOADING_TIP = 10,
    AD_LOADING_TIP = 11,
    InputMask = 12,
    InputDialog = 13,
    SwitchWindow = 14,
    RewardGet = 15,
    SETTING = 16,
    IDFA = 17,
    PuzzlePromote = 18,
    PuzzleGame = 19,
    PuzzleHintAd = 20,
    PuzzleSuccess = 21,
    PuzzleFailed = 22,
    PuzzleReward = 23,
    PuzzlePush = 24,
    ShopMain = 25,
};

std::string_view ToString(WindowId id);

} // namespace kb
