/*
 * Reports named events to an attribution service as JSON POST requests, with the key in a header.
 * Without both a key and a URL, an event is only logged.
 */
#include "platform/services/attribution/HttpAttribution.h"

#include <nlohmann/json.hpp>

#include "util/Http.h"
#include "util/LogUtil.h"

namespace kb::services {

void HttpAttribution::SendEvent(const std::string& eventName) {
    if (key_.empty() || url_.empty()) {
        Kestro::LogUtil::LogFormat("attribution: event {0} (no attribution service set)", eventName);
        return;
    }
    Kestro::HttpRequest request;
    request.method = "POST";
    request.url = url_;
    request.expect100 = false;
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("X-Api-Key", key_);
    request.body =
        nlohmann::json{{"event", eventName}, {"app", packageId_}, {"store", store_}, {"device", deviceId_}}
            .dump();
    // The callback owns a copy of the name and does not use this, so it depends on neither the
    // caller's string nor this object. A failure is logged and not retried here: a 404 reply shows
    // as "HTTP 404", a failed request as its error text.
    Kestro::Http::Send(std::move(request), [eventName](Kestro::HttpResponse& r) {
        if (r.ok && r.status >= 200 && r.status < 300)
            Kestro::LogUtil::LogFormat("attribution: event {0} delivered", eventName);
        else
            Kestro::LogUtil::LogWarningFormat("attribution: event {0} not delivered ({1})", eventName,
                                              r.ok ? fmt::format("HTTP {}", r.status) : r.error);
    });
}

} // namespace kb::services
