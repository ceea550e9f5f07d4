#pragma once
// The ad manager's two configuration records: the network key and ad unit ids (from the "keyConfig"
// text) and the interstitial pacing values of the tier of the moment.
#include <string>
#include <vector>

#include "rules/config/ProductConfig.h"

namespace kb::ads {

struct KeyConfig {
    std::string maxSdkKey;
    std::string rewardKey;
    std::vector<std::string> intKeys;
    std::string bannerKey;
    std::string mrecId;

    // Unknown members are ignored; a text that is no JSON object gives an empty record (every format off).
    static KeyConfig Parse(const std::string& json);
};

// The pacing record and its tier choice live with the product configuration (config/ProductConfig.h);
// the manager reads the tier of the moment through the configuration service.
using kb::AdConfig;

} // namespace kb::ads
