#pragma once
// The game's messages on the bus (util/Message.h) and what each carries; a message not listed below
// carries nothing.
#include "defs/GameTypes.h"
#include "util/Message.h"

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

class MsgWindowsChange;
class MsgExpChange;
class MsgFlyReward;
class MsgFlyPuzzleTarget;

} // namespace kb

namespace Kestro {

template <> struct MsgPayloadOf<kb::MsgType::OPEN_UI> { using type = kb::MsgWindowsChange; };
template <> struct MsgPayloadOf<kb::MsgType::CLOSE_UI> { using type = kb::MsgWindowsChange; };
template <> struct MsgPayloadOf<kb::MsgType::FLY_REWARD> { using type = kb::MsgFlyReward; };
// true: back to the puzzle mode's own home (from a puzzle window); false: from the settings.
template <> struct MsgPayloadOf<kb::MsgType::Back2Home> { using type = bool; };
template <> struct MsgPayloadOf<kb::MsgType::HighScoreUpdate> { using type = kb::HighScoreType; };
// The points of the placement.
template <> struct MsgPayloadOf<kb::MsgType::ScoreGet> { using type = int; };
template <> struct MsgPayloadOf<kb::MsgType::ExpUpdate> { using type = kb::MsgExpChange; };
template <> struct MsgPayloadOf<kb::MsgType::FlyPuzzleTarget> { using type = kb::MsgFlyPuzzleTarget; };

} // namespace Kestro
