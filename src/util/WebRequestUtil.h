#pragma once
// The game's small HTTP layer on Http: a plain text GET, and a JSON POST whose body and reply can be
// AES text, with the standard request headers. Callbacks run on the main thread; nothing is thrown to
// callers and nothing is retried.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/Http.h"

namespace Kestro {

class WebRequestUtil {
public:
    static constexpr long kTimeoutMs = 10000;

    // onCompleted(body), or "" when the request failed.
    static void RequestText(const std::string& url, std::function<void(const std::string&)> onCompleted);
    // onFinish(true, reply) for every completed request, whatever its status or transport error (a
    // missing body is ""); onFinish(false, nullopt) when it could not be sent.
    static void PostJson(const std::string& url, std::string postData, bool postNeedAes,
                         std::function<void(bool, const std::optional<std::string>&)> onFinish,
                         const std::string& userToken = "", bool respNeedAes = false);
    // Sends a prepared request; callback(response) when it completes, callback(nullptr) when it cannot
    // be sent (no request, empty URL, refused address, a local path that leaves the request's
    // localFolder). With a local path, a reply without error is written there; a failed one removes
    // the file.
    static void SendRequest(std::shared_ptr<HttpRequest> request, const std::string& localPath,
                            std::function<void(const HttpResponse*)> callback);
    // "User-Agent", "Content-Type", "token", "salt", in that order.
    static void SetRequestHeader(HttpRequest& request, const std::string& userToken);
};

} // namespace Kestro
