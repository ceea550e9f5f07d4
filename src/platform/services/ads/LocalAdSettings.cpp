/*
 * Reads the local ad network's settings from JSON text, starting from the defaults and overwriting
 * only the members that are present and valid. Load applies two sources in turn through the same
 * Apply, so the later one wins member by member.
 */
#include "platform/services/ads/LocalAdSettings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb::services {
namespace {
using json = nlohmann::json;

// A missing key leaves the value as it was without a word; a wrong type or range leaves it too,
// but with a warning. Both 0 and 3600 are accepted.
void Seconds(const json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end())
        return;
    if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 3600)
        out = it->get<float>();
    else
        Kestro::LogUtil::LogWarningFormat("local ad network: '{0}' must be seconds from 0 to 3600", key);
}

void Rate(const json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end())
        return;
    if (it->is_number() && it->get<double>() >= 0 && it->get<double>() <= 1)
        out = it->get<float>();
    else
        Kestro::LogUtil::LogWarningFormat("local ad network: '{0}' must be a rate from 0 to 1", key);
}
} // namespace

// Parsing is asked not to throw, so malformed text comes back as a discarded value. Members are
// applied one by one, and a bad one does not undo the others.
bool LocalAdSettings::Apply(const std::string& objectJson) {
    json j = json::parse(objectJson, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return false;
    Seconds(j, "latency", latency);
    Rate(j, "fillRate", fillRate);
    Rate(j, "loadFailRate", loadFailRate);
    Rate(j, "showFailRate", showFailRate);
    Seconds(j, "rewardedSeconds", rewardedSeconds);
    Seconds(j, "interstitialSeconds", interstitialSeconds);
    if (auto it = j.find("countryCode"); it != j.end() && it->is_string())
        countryCode = it->get<std::string>();
    if (auto it = j.find("revenue"); it != j.end() && it->is_number() && it->get<double>() >= 0)
        revenue = it->get<double>();
    // Negative and fractional numbers do not count as unsigned and leave the seed alone.
    if (auto it = j.find("seed"); it != j.end() && it->is_number_unsigned())
        seed = it->get<uint32_t>();
    return true;
}

// If the key configuration sets latency 2 and fillRate 1 and the file holds only fillRate 0, the
// result is latency 2 and fillRate 0.
LocalAdSettings LocalAdSettings::Load(const std::string& keyConfigJson, const std::string& dataDir) {
    LocalAdSettings s;
    json key = json::parse(keyConfigJson, nullptr, false);
    if (key.is_object()) {
        if (auto it = key.find(kMember); it != key.end()) {
            if (!s.Apply(it->dump()))
                Kestro::LogUtil::LogWarningFormat("keyConfig: '{0}' is not an object, defaults apply",
                                                  kMember);
        }
    }
    if (dataDir.empty())
        return s;
    std::filesystem::path file = std::filesystem::path(dataDir) / kFileName;
    // The error code overload keeps a file system error from throwing; the settings gathered so
    // far are then returned.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return s;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    if (!s.Apply(text.str()))
        Kestro::LogUtil::LogWarningFormat("{0}: not a JSON object, ignored", file.string());
    return s;
}

} // namespace kb::services
