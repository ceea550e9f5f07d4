#pragma once
// Where reward lists come from: configuration reward rows and the puzzle reward-count text ("2:4:6"),
// each count split into magnets and rotate items by the star-box share. Pure rules, no view.
#include <string_view>
#include <vector>

#include "defs/GameTypes.h"

namespace kestro {
class GameConfigReward;
}

namespace kb {

// One RewardInfo(type, value) per row, in row order; the rows' min and max are not used.
std::vector<RewardInfo> RewardsFromConfig(const std::vector<const kestro::GameConfigReward*>& rows);
RewardInfo RewardFromConfig(const kestro::GameConfigReward& row);

// A count split with the star-box share `rwBit` (StarBoxRwBit): either one rotate reward, or a magnet
// reward followed by a rotate reward (counts of 3 and more while magnets are enabled).
std::vector<RewardInfo> splitReward(int count, bool enableMagnet, float rwBit);
// The same with the player's EnableMagnet and the configured StarBoxRwBit.
std::vector<RewardInfo> splitReward(int count);

// One reward group per ":"-separated count, in text order. A part that is not a decimal int32 is a
// configuration error: it is logged and gives no group, so the other groups still pay out.
std::vector<std::vector<RewardInfo>> rwStr2List(std::string_view text, bool enableMagnet, float rwBit);
std::vector<std::vector<RewardInfo>> rwStr2List(std::string_view text);

} // namespace kb
