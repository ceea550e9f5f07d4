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
    // When set, a reply without error and with a status below 400 is also written to this file
    // (atomically); otherwise the file is removed.
    std::string localPath;
    // When set, localPath is a name inside this folder (from a configuration or a reply): it is checked
    // to stay inside before anything is sent or written (WebRequestUtil::SendRequest).
    std::string localFolder;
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
    // The same request done now on the calling thread (workers, a bounded flush at quit, tools).
    static HttpResponse SendNow(const HttpRequest& request);
    // Requests queued or running.
    static int Pending();
    // Aborts every running and queued request and joins the worker threads; their completions never
    // run. Send may be used again afterwards (tests).
    static void Shutdown();
};

} // namespace Kestro
