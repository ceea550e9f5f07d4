/*
 * Builds requests for Http and turns its response into the simpler answers callers get. PostJson
 * goes through SendRequest, which screens the request and its local path before Http::Send, while
 * RequestText calls Http::Send itself and judges the reply by its status. An empty callback is
 * accepted throughout. A request that SendRequest turns down calls back before SendRequest
 * returns, so callers must be ready for that.
 */
#include "util/WebRequestUtil.h"

#include <algorithm>

#include "util/AesUtil.h"
#include "util/LogUtil.h"
#include "util/SafePath.h"

namespace Kestro {

// Appends without looking for existing entries, so a second call on the same request would double
// the headers.
void WebRequestUtil::SetRequestHeader(HttpRequest& request, const std::string& userToken) {
    request.headers.emplace_back("User-Agent", "Android Client");
    request.headers.emplace_back("Content-Type", "application/json;charset=utf-8");
    request.headers.emplace_back("token", userToken);
    request.headers.emplace_back("salt", "");
}

void WebRequestUtil::SendRequest(std::shared_ptr<HttpRequest> request, const std::string& localPath,
                                 std::function<void(const HttpResponse*)> callback) {
    if (!request || request->url.empty()) {
        if (callback)
            callback(nullptr);
        return;
    }
    request->localPath = localPath;
    // The path is resolved against the folder when both are given; otherwise it stays as passed.
    // PostJson passes an empty path and so skips this step.
    if (!request->localFolder.empty() && !localPath.empty()) {
        auto inside = SafePath::Inside(request->localFolder, localPath, "download");
        if (!inside) {
            if (callback)
                callback(nullptr);
            return;
        }
        request->localPath = *inside;
    }
    Http::Send(*request, [callback = std::move(callback)](HttpResponse& r) {
        if (!callback)
            return;
        // A refused request becomes nullptr, the same answer as the early exits above; a transport
        // error or a 500 still arrives as a response.
        callback(r.refused ? nullptr : &r);
    });
}

void WebRequestUtil::PostJson(const std::string& url, std::string postData, bool postNeedAes,
                              std::function<void(bool, const std::optional<std::string>&)> onFinish,
                              const std::string& userToken, bool respNeedAes) {
    if (postNeedAes)
        postData = ThirdInnerSdk::AesUtil::encryptWithAES(postData);
    auto request = std::make_shared<HttpRequest>();
    request->method = "POST";
    request->url = url;
    request->body = std::move(postData);
    request->timeoutMs = kTimeoutMs;
    request->expect100 = false;
    SetRequestHeader(*request, userToken);
    SendRequest(request, "", [onFinish = std::move(onFinish), respNeedAes](const HttpResponse* r) {
        if (!onFinish)
            return;
        if (!r)
            return onFinish(false, std::nullopt);
        std::string text = r->body;
        // Double quotes are stripped wherever they stand, so a body of "abc" reaches the
        // decryption as abc. An empty body skips both steps.
        if (respNeedAes && !text.empty()) {
            text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
            text = ThirdInnerSdk::AesUtil::decryptWithAES(text);
        }
        onFinish(true, text);
    });
}

void WebRequestUtil::RequestText(const std::string& url,
                                 std::function<void(const std::string&)> onCompleted) {
    HttpRequest request;
    request.url = url;
    request.timeoutMs = kTimeoutMs;
    // The url is captured by value because the log line below needs it after the caller's string
    // may be gone.
    Http::Send(std::move(request), [url, onCompleted = std::move(onCompleted)](HttpResponse& r) {
        // An error page is no answer: a 4xx or 5xx reply is a failure like a transfer that broke off.
        const bool answered = r.ok && r.status >= 200 && r.status < 300;
        // Logs the url up to its query, so a?id=7 appears as a; without a question mark find gives
        // npos and the whole url is kept.
        if (r.ok && !answered)
            LogUtil::LogWarningFormat("request of {0} failed: HTTP {1}", url.substr(0, url.find('?')),
                                      r.status);
        if (onCompleted)
            onCompleted(answered ? r.body : std::string());
    });
}

} // namespace Kestro
