#pragma once
// The game's messages on the bus (util/Message.h).
namespace kb {

enum class MsgType : int {
    ADS_WATCH_CHANGE = 0,
    CLOSE_LOADING_TIP = 1,
    GAME_INITIALIZED = 2,
    GAME_PLAY_STATE = 3,
    OPEN_UI = 4,
    CLOSE_UI = 5,
    LANGUAGE_CHANGED = 6,
    ITEM_CHANGE = 7,
    OnLevelUp = 8,
    GAME_FAILED = 9,
    GAME_REVIVE = 10,
    GAME_RESTART = 11,
    FLY_REWARD = 12,
    OnFirstLoad = 13,
    Back2Home = 14,
    HighScoreUpdate = 15,
    ScoreGet = 16,
    ExpUpdate = 17,
    PuzzleStart = 18,
    FlyPuzzleTarget = 19,
};

// Payload of GAME_PLAY_STATE sent by windows.
enum class MsgSubType : int { GAME_PAUSE = 0, GAME_RESUME = 1 };

} // namespace kb
