#pragma once
// A last chance for a stuck endless game: before the game ends, an item the player holds that would
// free a shape is offered once. The verdict stays what it is (stuck is stuck); this only says whether
// an item would change it, and which one the screen offers.
#include "rules/game/Turn.h"

namespace kb {

enum class LastChanceItem { None, Magnet, Rotate };

// How long the offer waits for the player; then the game ends as it would have without it.
inline constexpr float kLastChanceSeconds = 5.0f;

// The items the player can use now (a magnet whose button is not unlocked yet counts as none).
struct ItemStock {
    int magnets = 0;
    int rotates = 0;
};

struct LastChance {
    bool magnetFrees = false; // the magnet's compaction (and the lines it completes) lets a shape fit
    bool rotateFrees = false; // rotate mode is off and a turned waiting shape fits
    // The one the screen offers: the rotate item when both would do, as switching rotate mode on
    // spends nothing until a turned shape is placed.
    LastChanceItem offered = LastChanceItem::None;
    explicit operator bool() const { return offered != LastChanceItem::None; }
};

// Only for a state that is stuck under endless rules; anything else has no last chance.
LastChance FindLastChance(const GameState& state, const TurnRules& rules, const ItemStock& stock,
                          const ShapeLookup& lookup);

const char* LastChanceName(LastChanceItem item);

} // namespace kb
