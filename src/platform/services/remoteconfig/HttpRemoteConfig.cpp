/*
 * Fetches text values over HTTP, holds them back until they are activated, and answers look-ups
 * from the activated set. A reply travels from FetchAsync through ParseValues into fetched_,
 * ActivateAsync copies that to active_, and GetValue reads active_ before defaults_. A new value
 * is therefore seen only after a successful fetch and a later activation.
 */
#include "platform/services/remoteconfig/HttpRemoteConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "util/Http.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace kb::services {

using platform::FetchStatus;

void HttpRemoteConfig::SetConfigSettings(long fetchTimeoutMs, long minimumFetchIntervalMs,
                                         std::function<void()> onDone) {
    timeoutMs_ = std::max(1L, fetchTimeoutMs);
    minIntervalMs_ = std::max(0L, minimumFetchIntervalMs);
    if (onDone)
        Kestro::Loom::QueueOnMainThread(std::move(onDone));
}

void HttpRemoteConfig::Finish(FetchStatus status, std::string failure, std::function<void()> onDone) {
    // The outcome is stored before onDone runs, so a callback that reads LastFetchStatus or
    // LastFetchFailure sees this fetch's result.
    status_ = status;
    failure_ = std::move(failure);
    if (onDone)
        onDone();
}

std::optional<std::map<std::string, std::string>> HttpRemoteConfig::ParseValues(const std::string& body,
                                                                                std::string* error) {
    auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error)
            *error = j.is_discarded() ? "the reply is not JSON" : "the reply is not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    // A text is taken without its quotes; any other kind keeps its JSON form, so 5 becomes "5" and
    // true becomes "true".
    for (auto it = j.begin(); it != j.end(); ++it)
        values[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
    return values;
}

void HttpRemoteConfig::FetchAsync(long cacheExpirationSeconds, std::function<void()> onDone) {
    auto queue = [this, onDone](FetchStatus s, std::string why) {
        Kestro::Loom::QueueOnMainThread([this, s, why, onDone] { Finish(s, why, onDone); });
    };
    if (url_.empty())
        return queue(FetchStatus::Failure, "no network: no remote-configuration address is set");
    // The longer limit wins: 12 seconds of cache against a minimum interval of 60000 ms gives
    // 60000 ms. With both at 0 the request goes out every time.
    auto fresh = std::chrono::milliseconds(std::max(cacheExpirationSeconds * 1000, minIntervalMs_));
    if (lastSuccess_ && fresh.count() > 0 && std::chrono::steady_clock::now() - *lastSuccess_ < fresh)
        return queue(FetchStatus::Success, "");
    status_ = FetchStatus::Pending;
    Kestro::HttpRequest request;
    request.url = url_;
    request.timeoutMs = timeoutMs_;
    request.headers.emplace_back("Accept", "application/json");
    Kestro::Http::Send(std::move(request), [this, onDone](Kestro::HttpResponse& r) {
        if (!r.ok)
            return Finish(FetchStatus::Failure, r.error.empty() ? "no reply" : r.error, onDone);
        if (r.status < 200 || r.status > 299)
            return Finish(FetchStatus::Failure, fmt::format("HTTP status {}", r.status), onDone);
        std::string error;
        auto values = ParseValues(r.body, &error);
        if (!values)
            return Finish(FetchStatus::Failure, error, onDone);
        fetched_ = std::move(*values);
        lastSuccess_ = std::chrono::steady_clock::now();
        Finish(FetchStatus::Success, "", onDone);
    });
}

void HttpRemoteConfig::ActivateAsync(std::function<void()> onDone) {
    // A copy, not a move: a later fetch answered from the cache stores nothing new, and activating
    // again must still find the values in fetched_.
    active_ = fetched_;
    if (onDone)
        Kestro::Loom::QueueOnMainThread(std::move(onDone));
}

std::string HttpRemoteConfig::GetValue(const std::string& key) {
    // An activated key wins over its default even when its text is empty.
    if (auto it = active_.find(key); it != active_.end())
        return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end())
        return it->second;
    return {};
}

} // namespace kb::services
