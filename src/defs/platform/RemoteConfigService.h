#pragma once
// The remote-configuration service: a fetch with a time-out and a minimum interval, the last fetch's
// status, activation of the fetched values, text values by key and defaults. Completions run on the
// main thread. The default has no network: every fetch fails at once.
#include <functional>
#include <map>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

enum class FetchStatus { Success, Failure, Pending };

class IRemoteConfigService {
public:
    virtual ~IRemoteConfigService() = default;
    virtual void SetConfigSettings(long fetchTimeoutMs, long minimumFetchIntervalMs,
                                   std::function<void()> onDone) = 0;
    // cacheExpirationSeconds 0: always ask the server.
    virtual void FetchAsync(long cacheExpirationSeconds, std::function<void()> onDone) = 0;
    virtual FetchStatus LastFetchStatus() = 0;
    // Why the last fetch failed ("" after a success).
    virtual std::string LastFetchFailure() = 0;
    virtual void ActivateAsync(std::function<void()> onDone) = 0;
    // The active value of a key, else its default, else "".
    virtual std::string GetValue(const std::string& key) = 0;
    virtual void SetDefaults(const std::map<std::string, std::string>& defaults) = 0;
};

class NoRemoteConfigService : public IRemoteConfigService {
public:
    void SetConfigSettings(long, long, std::function<void()> onDone) override {
        if (onDone)
            onDone();
    }
    void FetchAsync(long, std::function<void()> onDone) override {
        if (onDone)
            onDone();
    }
    FetchStatus LastFetchStatus() override { return FetchStatus::Failure; }
    std::string LastFetchFailure() override { return "no network"; }
    void ActivateAsync(std::function<void()> onDone) override {
        if (onDone)
            onDone();
    }
    std::string GetValue(const std::string& key) override {
        auto it = defaults_.find(key);
        return it == defaults_.end() ? std::string() : it->second;
    }
    void SetDefaults(const std::map<std::string, std::string>& defaults) override { defaults_ = defaults; }

private:
    std::map<std::string, std::string> defaults_;
};

using RemoteConfigService = ServiceSlot<IRemoteConfigService, NoRemoteConfigService>;

} // namespace kb::platform
