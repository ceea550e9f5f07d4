#pragma once
// The product configuration: the tunable settings the game reads from the built-in "product" resource
// or the remote-configuration service's copy. A record is made fresh with the defaults below; the
// members present in the JSON replace them (a list present replaces the default list whole), members
// missing keep the defaults, and members the record does not have are ignored. A member of the wrong
// type keeps its default and is logged.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kb {

struct AppConfig {
    int32_t AppOpenIntADUnlockCond = 2;
    int32_t UnlockMagnetLevelLimit = 0;
    int32_t UnlockHellModeScoreLimit = 2500;
    int32_t PuzzleUnlockScore = 2000;
    // Link text -> web page. The built-in record names the two pages without addresses: the addresses
    // are settings of the "product" resource.
    std::map<std::string, std::string> linkDic = {{"服务协议", ""}, {"隐私政策", ""}};

    // The product configuration's AppConfig, or the built-in default record when it has none.
    static const AppConfig& inst();
};

struct RateConfig {
    int32_t RateStartLevelCnt = 1;
    int32_t RateNextWeekLevelCnt = 1;
};

struct PushConfig {
    std::vector<std::string> EnablePushTypes;
    bool isPushEnable = false;
};

struct ThinkConfig {
    bool IsGlobal = false;
    bool ThinkAccountUseToken = true;
    bool SetFirstCountryOnInit = true;
    std::optional<std::vector<std::string>> THINK_REPORT_EVENTS;
};

// Interstitial pacing values of one tier. The ad manager reads the tier of the moment from the
// configuration service as JSON text and parses it back with Parse.
struct AdConfig {
    int32_t IntAdStartTime = 2;
    int32_t IntAdShowTimedt = 1;
    int32_t IntAdResumeTimeDt = 5;
    float adLoadingTime = 1; // seconds; a negative value keeps the default

    // Missing or mistyped members keep their defaults; nullopt when the text is no JSON object.
    static std::optional<AdConfig> Parse(const std::string& json);
    bool operator==(const AdConfig&) const = default;
};

struct ProductConfig {
    std::optional<AppConfig> appConfig;                                   // "AppConfig"
    std::optional<nlohmann::ordered_json> dataConfig;                     // "dataConfig", carried as it came
    std::optional<PushConfig> pushConfig;                                 // "pushConfig"
    RateConfig rateConfig{2147483647, 1};                                 // "rateConfig"
    ThinkConfig thinkSDkConfig{true, true, false, DefaultReportEvents()}; // "thinkSDkConfig"
    std::optional<std::vector<std::pair<float, AdConfig>>> AdConfigDic;   // in stored order
    int32_t tjEventLv = 5;
    // The default pacing record; never read from or written to JSON.
    AdConfig DefaultAdConfig;

    static std::vector<std::string> DefaultReportEvents();
    // The pacing tier for a lifetime high score: the first stored threshold >= score, else the default.
    const AdConfig& adConfig(float lifeHighScore) const;
};

// JSON text -> record. nullopt when the text is not a JSON object (the reason goes to `error`).
std::optional<ProductConfig> ParseProductConfig(const std::string& json, std::string* error = nullptr);
nlohmann::ordered_json ToJson(const ProductConfig& config);
nlohmann::ordered_json ToJson(const AppConfig& config);
nlohmann::ordered_json ToJson(const RateConfig& config);
nlohmann::ordered_json ToJson(const ThinkConfig& config);
nlohmann::ordered_json ToJson(const AdConfig& config);
ThinkConfig ParseThinkConfig(const nlohmann::ordered_json& j);

// True when the trimmed text begins with "{" and ends with "}", or begins with "[" and ends with "]".
bool LooksLikeJson(const std::string& text);

} // namespace kb
