/*
 * Turns ad configuration JSON into key and pacing records, and picks the pacing record for a
 * player's high score. Parsing is lenient: exceptions are off, and a missing or mistyped member
 * keeps its default. Tiers stay in document order from parsing to choice, which is why the ordered
 * JSON type is used.
 */
#include "ads/AdConfig.h"

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb::ads {
namespace {
using ordered = nlohmann::ordered_json;

std::string Text(const ordered& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Leaves out untouched unless the member is a number, so the caller's initial value serves as the
// default.
template <class T> void Number(const ordered& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_number())
        out = it->get<T>();
}

std::optional<ordered> Object(const std::string& json, const char* what) {
    ordered j = ordered::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Kestro::LogUtil::LogWarningFormat("{0}: not a JSON object, defaults apply", what);
        return std::nullopt;
    }
    return j;
}

AdConfig FromObject(const ordered& j) {
    AdConfig c;
    Number(j, "IntAdStartTime", c.IntAdStartTime);
    Number(j, "IntAdShowTimedt", c.IntAdShowTimedt);
    Number(j, "IntAdResumeTimeDt", c.IntAdResumeTimeDt);
    Number(j, "adLoadingTime", c.adLoadingTime);
    // Negated so that NaN would fail it as well as a negative time; zero is kept.
    if (!(c.adLoadingTime >= 0))
        c.adLoadingTime = DefaultAdConfig.adLoadingTime;
    return c;
}
} // namespace

// Text that is not an object gives an empty record, so callers cannot tell it from one without
// keys.
KeyConfig KeyConfig::Parse(const std::string& json) {
    KeyConfig k;
    auto j = Object(json, "keyConfig");
    if (!j)
        return k;
    k.maxSdkKey = Text(*j, "maxSdkKey");
    k.rewardKey = Text(*j, "rewardKey");
    k.bannerKey = Text(*j, "bannerKey");
    k.mrecId = Text(*j, "mrecId");
    if (auto it = j->find("intKeys"); it != j->end() && it->is_array())
        for (const auto& id : *it)
            if (id.is_string())
                k.intKeys.push_back(id.get<std::string>());
    return k;
}

std::optional<AdConfig> AdConfig::Parse(const std::string& json) {
    auto j = Object(json, "AdConfig");
    if (!j)
        return std::nullopt;
    return FromObject(*j);
}

AdConfigTiers ParseAdConfigTiers(const std::string& productJson) {
    AdConfigTiers tiers;
    ordered j = ordered::parse(productJson, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return tiers;
    auto it = j.find("AdConfigDic");
    if (it == j.end() || !it->is_object())
        return tiers;
    for (const auto& [key, value] : it->items()) {
        char* end = nullptr;
        float threshold = std::strtof(key.c_str(), &end);
        // strtof must consume the whole key: "500" passes, "500x" is skipped. An empty key also
        // ends at the terminator, hence its own test.
        if (key.empty() || *end != '\0' || !value.is_object()) {
            Kestro::LogUtil::LogWarningFormat("AdConfigDic: tier '{0}' skipped (not a number with a record)",
                                              key);
            continue;
        }
        tiers.emplace_back(threshold, FromObject(value));
    }
    return tiers;
}

// The first match wins, without sorting, so thresholds need to ascend. With tiers 100 and 500, a
// score of 300 takes 500's record, while 600 gets the default.
AdConfig ChooseAdConfig(const AdConfigTiers& tiers, float lifeHighScore) {
    for (const auto& [threshold, config] : tiers)
        if (threshold >= lifeHighScore)
            return config;
    return DefaultAdConfig;
}

} // namespace kb::ads
