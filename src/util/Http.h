#pragma once
// The game's HTTP transport on libcurl. Requests run on a small pool of background threads (at most
// kMaxConcurrent at once, at most kMaxQueued waiting); every completion is handed to the main thread
// through Loom. TLS peers are verified against the system's certificate store; plain http:// is refused
// except to loopback hosts (local test servers), and the refusal is logged once per host. Redirects are
// not followed. At quit, Shutdown aborts every running transfer and joins the threads: no completion
// runs after it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Kestro {

struct HttpRequest {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long timeoutMs = 10000;
    // false switches the "Expect: 100-continue" handshake of a POST off.
    bool expect100 = true;
    // Asked while the transfer runs (at least about once a second); true aborts it.
    std::function<bool()> shouldAbort;
};

struct HttpResponse {
    // The transfer finished without a transport error (any HTTP status).
    bool ok = false;
    // The request was never started: refused address, full queue, shutting down.
    bool refused = false;
    long status = 0;
    std::string body;
    std::string error;
};

class Http {
public:
    static constexpr int kMaxConcurrent = 4;
    static constexpr int kMaxQueued = 256;
    using Completion = std::function<void(HttpResponse& response)>;

    // https:// to any host, http:// to loopback hosts only; `why` says what is wrong.
    static bool IsAllowedUrl(const std::string& url, std::string* why = nullptr);
    // In the background; onDone runs on the main thread (also for a refused request, on the next
    // frame). Call Loom::Current() on the main thread first, as start-up does.
    static void Send(HttpRequest request, Completion onDone);
    // A plain GET whose onText gets the body of a 2xx reply, or "" for anything else (a refusal, a
    // transport error, an error status: the status is logged without the query, which may hold a key).
    static void GetText(const std::string& url, std::function<void(const std::string& text)> onText);
    // The same request done now on the calling thread (workers, a bounded flush at quit, tools).
    static HttpResponse SendNow(const HttpRequest& request);
    // Requests queued or running.
    static int Pending();
    // Aborts every running and queued request and joins the worker threads; their completions never
    // run. Send may be used again afterwards (tests).
    static void Shutdown();
};

} // namespace Kestro
