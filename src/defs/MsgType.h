#pragma once
// The game's messages on the bus (util/Message.h).
namespace kb {

enum class MsgType : int {
    GAME_INITIALIZED = 2,
    OPEN_UI = 4,
    CLOSE_UI = 5,
    LANGUAGE_CHANGED = 6,
    ITEM_CHANGE = 7,
    OnLevelUp = 8,
    GAME_RESTART = 11,
    FLY_REWARD = 12,
    Back2Home = 14,
    HighScoreUpdate = 15,
    ScoreGet = 16,
    ExpUpdate = 17,
    PuzzleStart = 18,
    FlyPuzzleTarget = 19,
};

} // namespace kb
