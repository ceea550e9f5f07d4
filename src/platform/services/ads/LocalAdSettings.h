#pragma once
// How the local ad network behaves, as a mediation network's test mode would: built-in defaults (about
// a second to load, every request filled, nothing fails), overridden by the "localAdNetwork" member of
// the key configuration and then by a "localAdNetwork.json" file in the data folder (developers and
// tests). Rates are probabilities in [0, 1]; times are real seconds.
#include <cstdint>
#include <string>

namespace kb::services {

struct LocalAdSettings {
    float latency = 1.0f;             // seconds from a load request to its answer
    float fillRate = 1.0f;            // share of load requests that get an ad
    float loadFailRate = 0.0f;        // share of load requests that fail with a network error
    float showFailRate = 0.0f;        // share of shows that fail to display
    float rewardedSeconds = 5.0f;     // countdown of a rewarded ad before the reward and its close button
    float interstitialSeconds = 3.0f; // countdown of an interstitial before its close button
    std::string countryCode = "US";
    double revenue = 0.0; // revenue each ad reports
    uint32_t seed = 0;    // 0: a random seed

    static constexpr const char* kMember = "localAdNetwork";
    static constexpr const char* kFileName = "localAdNetwork.json";

    // Applies the members of a JSON object; unknown, mistyped or out-of-range members are skipped with
    // a log line. Returns false when the text is no JSON object.
    bool Apply(const std::string& objectJson);
    // Defaults, then keyConfig's member, then the data folder's file (when present).
    static LocalAdSettings Load(const std::string& keyConfigJson, const std::string& dataDir);
};

} // namespace kb::services
