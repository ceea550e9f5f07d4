#pragma once
// The ad manager's two configuration records: the network key and ad unit ids (from the "keyConfig"
// text) and the interstitial pacing values, with the pacing tier chosen by the lifetime best score.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

struct AdConfig {
    int32_t IntAdStartTime = 2;
    int32_t IntAdShowTimedt = 1;
    int32_t IntAdResumeTimeDt = 5;
    float adLoadingTime = 1;

    // Missing or mistyped members keep their defaults; nullopt when the text is no JSON object.
    static std::optional<AdConfig> Parse(const std::string& json);
    bool operator==(const AdConfig&) const = default;
};

inline const AdConfig DefaultAdConfig{};

// The tier table: thresholds with their pacing, in the order the configuration lists them.
using AdConfigTiers = std::vector<std::pair<float, AdConfig>>;

// "AdConfigDic" of a product configuration text, in stored order; empty when absent or unreadable.
AdConfigTiers ParseAdConfigTiers(const std::string& productJson);

// The first tier (in stored order) whose threshold is at least the score; DefaultAdConfig when none.
AdConfig ChooseAdConfig(const AdConfigTiers& tiers, float lifeHighScore);

} // namespace kb::ads
