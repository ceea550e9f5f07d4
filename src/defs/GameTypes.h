#pragma once
// The game's shared types: modes, cell states, item kinds, rewards and high-score periods.
#include <cstdint>
#include <string>
#include <string_view>

namespace kb {

// Mode of a block game.
enum class GameType : int32_t { Normal = 0, Hell = 1, Guide = 998, Editor = 999 };

// State of a board or shape cell.
enum class BlockType : int32_t { normal = 0, hint = 1, disable = 2, shadow = 3, empty = 4 };

// Item kinds.
enum class ItemType : int32_t { BlockRotate = 1, Magnet = 2, Star = 3, Exp = 4 };

// High-score periods.
enum class HighScoreType : int32_t {
    DailyHighScore = 0,
    WeeklyHighScore = 1,
    MonthLyHighScore = 2,
    YearHighScore = 3,
    LifeHighScore = 4,
    None = 5
};

// Slot codes of a waiting shape; a shape id >= 0 otherwise.
inline constexpr int kSlotNone = -1;
inline constexpr int kSlotRandom = -2;

// The saved record of one board cell. The board cell holds a reference to it, not a copy.
struct BlockInfo {
    int32_t life = 0; // how many line clears the cell still withstands; <= 0 on a free cell
    std::string icon; // puzzle target picture name; non-empty marks a target cell
    BlockType type = BlockType::empty;
    int32_t color = 0; // colour of the shape that filled the cell (1..8); 0 none or not known
};

// One reward: an item kind and an amount.
struct RewardInfo {
    int32_t type = 0; // an ItemType value
    int32_t val = 0;
    static RewardInfo New(int32_t type, int32_t val) { return RewardInfo{type, val}; }
    static RewardInfo New(ItemType type, int32_t val) { return RewardInfo{static_cast<int32_t>(type), val}; }
    bool operator==(const RewardInfo&) const = default;
};

std::string_view ToString(GameType t);
std::string_view ToString(ItemType t);
std::string_view ToString(HighScoreType t);
std::string_view ToString(BlockType t);

} // namespace kb
