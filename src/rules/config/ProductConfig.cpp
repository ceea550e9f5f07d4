/*
 * Turns product configuration JSON into records and back. ParseProductConfig takes the text apart
 * object by object; each part starts from its record's defaults and goes through small typed
 * readers that overwrite a field only when the member exists and fits. One bad member therefore
 * costs only itself, while text that is not a JSON object fails as a whole. The ToJson overloads
 * write absent parts as null, which the parser takes as absent again. AppConfig::inst is the link
 * to the live record held by ProductManager.
 */
#include "rules/config/ProductConfig.h"

#include <cmath>
#include <limits>

#include "rules/config/ProductManager.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

using Json = nlohmann::ordered_json;
using Kestro::LogUtil;

void WrongType(const char* name, const char* want) {
    LogUtil::LogWarningFormat("product config: member \"{0}\" is not {1}; its default is kept", name, want);
}

// Reads member `name` into `out` when it is there and `fits`; a member of another kind keeps the default
// and is logged.
template <class T, class Fits>
void ReadIf(const Json& j, const char* name, T& out, const char* want, Fits fits) {
    auto it = j.find(name);
    if (it == j.end())
        return;
    // An explicit null counts as a wrong type here and is logged, whereas Object takes it as
    // absent.
    if (fits(*it))
        out = it->get<T>();
    else
        WrongType(name, want);
}

void Read(const Json& j, const char* name, int32_t& out) {
    // 5.0 is refused as well, since the JSON library stores it as a floating-point value;
    // 2147483648 is one past the range and leaves the default.
    ReadIf(j, name, out, "a 32-bit integer", [](const Json& v) {
        // Compared as double: a huge unsigned value must not wrap into the range.
        return v.is_number_integer() && v.get<double>() >= std::numeric_limits<int32_t>::min() &&
               v.get<double>() <= std::numeric_limits<int32_t>::max();
    });
}

void Read(const Json& j, const char* name, bool& out) {
    ReadIf(j, name, out, "a bool", [](const Json& v) { return v.is_boolean(); });
}

void Read(const Json& j, const char* name, float& out) {
    // A number beyond the float range would read as infinity (a pacing wait that never ends).
    ReadIf(j, name, out, "a number in the float range", [](const Json& v) {
        return v.is_number() && std::abs(v.get<double>()) <= std::numeric_limits<float>::max();
    });
}

// Returns true only when `out` was replaced. Elements that are not text are dropped silently:
// ["AD_", 5] gives one entry, and [] gives an empty list that still replaces the default.
bool ReadList(const Json& j, const char* name, std::vector<std::string>& out) {
    auto it = j.find(name);
    if (it == j.end())
        return false;
    if (!it->is_array()) {
        WrongType(name, "a list of texts");
        return false;
    }
    std::vector<std::string> list;
    for (const auto& e : *it)
        if (e.is_string())
            list.push_back(e.get<std::string>());
    out = std::move(list);
    return true;
}

// The pointer refers into `j`, so `j` must outlive its use. Null is the quiet way to say absent;
// another non-object is logged and then also treated as absent.
const Json* Object(const Json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null())
        return nullptr;
    if (!it->is_object()) {
        WrongType(name, "an object");
        return nullptr;
    }
    return &*it;
}

AppConfig ParseAppConfig(const Json& j) {
    AppConfig c;
    Read(j, "AppOpenIntADUnlockCond", c.AppOpenIntADUnlockCond);
    Read(j, "UnlockMagnetLevelLimit", c.UnlockMagnetLevelLimit);
    Read(j, "UnlockHellModeScoreLimit", c.UnlockHellModeScoreLimit);
    Read(j, "PuzzleUnlockScore", c.PuzzleUnlockScore);
    if (const Json* links = Object(j, "linkDic")) {
        // The map starts with two default links; without the clear they would stay beside the ones
        // from the JSON. An empty "linkDic" object therefore leaves no links.
        c.linkDic.clear();
        for (auto it = links->begin(); it != links->end(); ++it)
            if (it->is_string())
                c.linkDic[it.key()] = it->get<std::string>();
    }
    return c;
}

AdConfig ParseAdConfig(const Json& j) {
    AdConfig c;
    Read(j, "IntAdStartTime", c.IntAdStartTime);
    Read(j, "IntAdShowTimedt", c.IntAdShowTimedt);
    Read(j, "IntAdResumeTimeDt", c.IntAdResumeTimeDt);
    Read(j, "adLoadingTime", c.adLoadingTime);
    // The field has already been overwritten at this point, so the default is fetched from a fresh
    // record. Zero is allowed.
    if (c.adLoadingTime < 0) {
        WrongType("adLoadingTime", "at least 0");
        c.adLoadingTime = AdConfig{}.adLoadingTime;
    }
    return c;
}

} // namespace

// The reference can point into the manager's current record, so ask again after a new
// configuration is installed rather than keep it.
const AppConfig& AppConfig::inst() {
    static const AppConfig builtIn;
    const auto& config = ProductManager::Config();
    return config.appConfig ? *config.appConfig : builtIn;
}

std::vector<std::string> ProductConfig::DefaultReportEvents() {
    return {"Level_",        "Use_",           "Get_",    "Spend_", "Theme_",  "GamePad_", "Setting_",
            "Guide_",        "Remote_",        "AD_",     "Game_",  "UI_OPEN", "UI_CLOSE", "BTN_CLICK",
            "Error_Message", "REDEEM_SUCCESS", "OkSpin_", "User_",  "Puzzle_"};
}

std::optional<AdConfig> AdConfig::Parse(const std::string& json) {
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogUtil::LogWarning("AdConfig: not a JSON object, defaults apply");
        return std::nullopt;
    }
    return ParseAdConfig(j);
}

// The scan follows stored order, not numeric order, so the order of the entries in the JSON
// matters. With 1000:A then 5000:B, a score of 1000 gets A, 3000 gets B and 6000 gets
// DefaultAdConfig; listed the other way round, 800 would already get B.
const AdConfig& ProductConfig::adConfig(float lifeHighScore) const {
    if (AdConfigDic)
        for (const auto& [threshold, tier] : *AdConfigDic)
            if (threshold >= lifeHighScore)
                return tier;
    return DefaultAdConfig;
}

ThinkConfig ParseThinkConfig(const Json& j) {
    // Starts from ThinkConfig's own defaults, not from those ProductConfig gives its member: an
    // empty "thinkSDkConfig" object yields IsGlobal false and no event list, while leaving it out
    // keeps IsGlobal true and DefaultReportEvents.
    ThinkConfig c;
    Read(j, "IsGlobal", c.IsGlobal);
    Read(j, "ThinkAccountUseToken", c.ThinkAccountUseToken);
    Read(j, "SetFirstCountryOnInit", c.SetFirstCountryOnInit);
    std::vector<std::string> list;
    if (ReadList(j, "THINK_REPORT_EVENTS", list))
        c.THINK_REPORT_EVENTS = std::move(list);
    return c;
}

std::optional<ProductConfig> ParseProductConfig(const std::string& text, std::string* error) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error)
            *error = j.is_discarded() ? "not JSON" : "not a JSON object";
        return std::nullopt;
    }
    ProductConfig c;
    if (const Json* app = Object(j, "AppConfig"))
        c.appConfig = ParseAppConfig(*app);
    if (const Json* data = Object(j, "dataConfig"))
        c.dataConfig = *data;
    if (const Json* push = Object(j, "pushConfig")) {
        PushConfig p;
        ReadList(*push, "EnablePushTypes", p.EnablePushTypes);
        Read(*push, "isPushEnable", p.isPushEnable);
        c.pushConfig = p;
    }
    // Without this object RateStartLevelCnt stays at 2147483647, the value ProductConfig sets;
    // with it, even when empty, the count starts from 1.
    if (const Json* rate = Object(j, "rateConfig")) {
        RateConfig r; // a record made on its own: 1 and 1
        Read(*rate, "RateStartLevelCnt", r.RateStartLevelCnt);
        Read(*rate, "RateNextWeekLevelCnt", r.RateNextWeekLevelCnt);
        c.rateConfig = r;
    }
    if (const Json* think = Object(j, "thinkSDkConfig"))
        c.thinkSDkConfig = ParseThinkConfig(*think);
    if (const Json* dic = Object(j, "AdConfigDic")) {
        std::vector<std::pair<float, AdConfig>> tiers;
        for (auto it = dic->begin(); it != dic->end(); ++it) {
            char* end = nullptr;
            float threshold = std::strtof(it.key().c_str(), &end);
            // strtof stops at the first character it cannot use, so `end` must have moved and must
            // sit at the terminator: "2500" passes, "" and "25x" do not. isfinite then turns away
            // "inf", "nan" and overflow.
            if (end == it.key().c_str() || *end != '\0' || !std::isfinite(threshold) || !it->is_object()) {
                LogUtil::LogWarningFormat("product config: AdConfigDic entry \"{0}\" is skipped", it.key());
                continue;
            }
            tiers.emplace_back(threshold, ParseAdConfig(*it));
        }
        c.AdConfigDic = std::move(tiers);
    }
    Read(j, "tjEventLv", c.tjEventLv);
    return c;
}

Json ToJson(const AppConfig& c) {
    Json links = Json::object();
    for (const auto& [k, v] : c.linkDic)
        links[k] = v;
    return Json{{"AppOpenIntADUnlockCond", c.AppOpenIntADUnlockCond},
                {"UnlockMagnetLevelLimit", c.UnlockMagnetLevelLimit},
                {"UnlockHellModeScoreLimit", c.UnlockHellModeScoreLimit},
                {"PuzzleUnlockScore", c.PuzzleUnlockScore},
                {"linkDic", links}};
}

Json ToJson(const RateConfig& c) {
    return Json{{"RateStartLevelCnt", c.RateStartLevelCnt}, {"RateNextWeekLevelCnt", c.RateNextWeekLevelCnt}};
}

Json ToJson(const ThinkConfig& c) {
    Json j{{"IsGlobal", c.IsGlobal},
           {"ThinkAccountUseToken", c.ThinkAccountUseToken},
           {"SetFirstCountryOnInit", c.SetFirstCountryOnInit}};
    j["THINK_REPORT_EVENTS"] = c.THINK_REPORT_EVENTS ? Json(*c.THINK_REPORT_EVENTS) : Json(nullptr);
    return j;
}

Json ToJson(const AdConfig& c) {
    return Json{{"IntAdStartTime", c.IntAdStartTime},
                {"IntAdShowTimedt", c.IntAdShowTimedt},
                {"IntAdResumeTimeDt", c.IntAdResumeTimeDt},
                {"adLoadingTime", c.adLoadingTime}};
}

Json ToJson(const ProductConfig& c) {
    Json j = Json::object();
    j["AppConfig"] = c.appConfig ? ToJson(*c.appConfig) : Json(nullptr);
    j["dataConfig"] = c.dataConfig ? *c.dataConfig : Json(nullptr);
    if (c.pushConfig)
        j["pushConfig"] = Json{{"EnablePushTypes", c.pushConfig->EnablePushTypes},
                               {"isPushEnable", c.pushConfig->isPushEnable}};
    else
        j["pushConfig"] = nullptr;
    j["rateConfig"] = ToJson(c.rateConfig);
    j["thinkSDkConfig"] = ToJson(c.thinkSDkConfig);
    if (c.AdConfigDic) {
        Json dic = Json::object();
        for (const auto& [threshold, tier] : *c.AdConfigDic) {
            // Object keys must be text. fmt writes the shortest form that reads back as the same
            // float, so 2500 becomes "2500" and strtof restores it.
            std::string key = fmt::format("{}", threshold);
            dic[key] = ToJson(tier);
        }
        j["AdConfigDic"] = dic;
    } else {
        j["AdConfigDic"] = nullptr;
    }
    j["tjEventLv"] = c.tjEventLv;
    return j;
}

// Checks only the outer brackets, so "{oops}" passes and fails later in the parser instead of
// being sent for decryption. Blank text gives false.
bool LooksLikeJson(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos)
        return false;
    return (text[b] == '{' && text[e] == '}') || (text[b] == '[' && text[e] == ']');
}

} // namespace kb
