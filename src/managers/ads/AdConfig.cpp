/*
 * Turns the keyConfig text into a KeyConfig, leaving a field empty when its member is absent or of
 * the wrong type.
 */
#include "managers/ads/AdConfig.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb::ads {
namespace {
using ordered = nlohmann::ordered_json;

std::string Text(const ordered& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<ordered> Object(const std::string& json, const char* what) {
    // With exceptions off, broken text comes back as a discarded value and takes the same warning
    // path as valid JSON that is no object, such as [1, 2].
    ordered j = ordered::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Kestro::LogUtil::LogWarningFormat("{0}: not a JSON object, defaults apply", what);
        return std::nullopt;
    }
    return j;
}

} // namespace

KeyConfig KeyConfig::Parse(const std::string& json) {
    KeyConfig k;
    auto j = Object(json, "keyConfig");
    if (!j)
        return k;
    k.maxSdkKey = Text(*j, "maxSdkKey");
    k.rewardKey = Text(*j, "rewardKey");
    k.bannerKey = Text(*j, "bannerKey");
    k.mrecId = Text(*j, "mrecId");
    // Order matters: the ad manager shows the first ready id in this list.
    if (auto it = j->find("intKeys"); it != j->end() && it->is_array())
        for (const auto& id : *it)
            if (id.is_string())
                k.intKeys.push_back(id.get<std::string>());
    return k;
}

} // namespace kb::ads
