#pragma once
// Payloads of the profile's bus messages. ExpUpdate carries MsgExpChange; ITEM_CHANGE and OnLevelUp
// carry nothing.
#include <map>
#include <string>

#include "defs/GameTypes.h"

namespace kb {

struct MsgExpChange {
    int fromExp = 0;
    int targetExp = 0;
    int OldLevel = 0;
    std::map<std::string, RewardInfo> expRewards; // level reward key "<level>_<index>" -> stars paid

    // Sends ExpUpdate with this payload.
    static void Send(int fromExp, int targetExp, int OldLevel, std::map<std::string, RewardInfo> expRewards);
};

} // namespace kb
