/*
 * Turns the shared enums into text spelled exactly like their enumerators. A number cast to an
 * enum without a matching enumerator gives an empty view. The views point at string literals, so
 * they stay valid for the whole run.
 */
#include "defs/GameTypes.h"

namespace kb {

std::string_view ToString(GameType t) {
    switch (t) {
    case GameType::Normal: return "Normal";
    case GameType::Hell: return "Hell";
    case GameType::Guide: return "Guide";
    case GameType::Editor: return "Editor";
    }
    return "";
}

// Values start at 1, so the type 0 of a fresh RewardInfo, cast to ItemType, gives "".
std::string_view ToString(ItemType t) {
    switch (t) {
    case ItemType::BlockRotate: return "BlockRotate";
    case ItemType::Magnet: return "Magnet";
    case ItemType::Star: return "Star";
    case ItemType::Exp: return "Exp";
    }
    return "";
}

// None has a name of its own, so "None" and the empty result for an unknown number stay distinct.
std::string_view ToString(HighScoreType t) {
    switch (t) {
    case HighScoreType::DailyHighScore: return "DailyHighScore";
    case HighScoreType::WeeklyHighScore: return "WeeklyHighScore";
    case HighScoreType::MonthLyHighScore: return "MonthLyHighScore";
    case HighScoreType::YearHighScore: return "YearHighScore";
    case HighScoreType::LifeHighScore: return "LifeHighScore";
    case HighScoreType::None: return "None";
    }
    return "";
}

std::string_view ToString(BlockType t) {
    switch (t) {
    case BlockType::normal: return "normal";
    case BlockType::hint: return "hint";
    case BlockType::disable: return "disable";
    case BlockType::shadow: return "shadow";
    case BlockType::empty: return "empty";
    }
    return "";
}

} // namespace kb
