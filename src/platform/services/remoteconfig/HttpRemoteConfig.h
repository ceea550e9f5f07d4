#pragma once
// The remote-configuration service of a desktop build: one HTTP GET of a JSON object of key -> text
// from a configured address ("RemoteConfigUrl" of the key configuration). No address means no network:
// every fetch fails. A fetch within the cache lifetime (or the minimum interval) of the last successful
// one answers from what was fetched then. Values are used only after activation. Completions run on
// the main thread.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "defs/platform/RemoteConfigService.h"

namespace kb::services {

class HttpRemoteConfig : public platform::IRemoteConfigService {
public:
    explicit HttpRemoteConfig(std::string url) : url_(std::move(url)) {}

    void SetConfigSettings(long fetchTimeoutMs, long minimumFetchIntervalMs,
                           std::function<void()> onDone) override;
    void FetchAsync(long cacheExpirationSeconds, std::function<void()> onDone) override;
    platform::FetchStatus LastFetchStatus() override { return status_; }
    std::string LastFetchFailure() override { return failure_; }
    void ActivateAsync(std::function<void()> onDone) override;
    std::string GetValue(const std::string& key) override;
    void SetDefaults(const std::map<std::string, std::string>& defaults) override { defaults_ = defaults; }

    // A reply body -> the values it carries; nullopt (and `error`) when it is not a JSON object.
    static std::optional<std::map<std::string, std::string>> ParseValues(const std::string& body,
                                                                         std::string* error);

private:
    void Finish(platform::FetchStatus status, std::string failure, std::function<void()> onDone);

    std::string url_;
    long timeoutMs_ = 60000;
    long minIntervalMs_ = 0;
    platform::FetchStatus status_ = platform::FetchStatus::Failure;
    std::string failure_ = "not fetched yet";
    std::optional<std::chrono::steady_clock::time_point> lastSuccess_;
    std::map<std::string, std::string> fetched_, active_, defaults_;
};

} // namespace kb::services
