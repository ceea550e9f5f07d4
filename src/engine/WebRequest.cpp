/*
 * Reads local files whole into memory. Get hands the work to a job, which runs GetNow and queues
 * the completion back onto the main thread; GetNow turns the URI into a path and reports a bad URI
 * or a failed open or read in the response. An atomic counter tracks requests from start to
 * delivery.
 */
#include "engine/WebRequest.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "engine/Jobs.h"
#include "util/Loom.h"

namespace kb::engine {

namespace {
std::atomic<int> g_pending{0};

// "file:///abs/path" or "file://localhost/abs/path" or a plain path; only local files are served.
bool ToPath(const std::string& uri, std::string& path, std::string& error) {
    const std::string scheme = "file://";
    if (uri.rfind(scheme, 0) == 0) {
        std::string rest = uri.substr(scheme.size());
        // Cutting 9 characters drops "localhost" but keeps the slash: "localhost/data/a.json"
        // becomes "/data/a.json", which passes the absolute-path test below.
        if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
        if (rest.empty() || rest[0] != '/') {
            error = "Cannot resolve destination host";
            return false;
        }
        path = rest;
        return true;
    }
    if (uri.find("://") != std::string::npos) {
        error = "Unsupported protocol";
        return false;
    }
    path = uri;
    return true;
}
} // namespace

WebResponse WebRequest::GetNow(const std::string& uri) {
    WebResponse r;
    std::string path;
    if (!ToPath(uri, path, r.error)) {
        r.isError = true;
        return r;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.isError = true;
        r.error = std::string("Cannot open ") + path + ": " + std::strerror(errno);
        return r;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        r.data.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(r.data.data()), size);
    }
    if (in.bad() || (size > 0 && in.gcount() != size)) {
        r.isError = true;
        r.error = "Read error on " + path;
        r.data.clear();
        return r;
    }
    // An empty file also gets here: it succeeds with hasData set and no bytes, so empty data alone
    // is no sign of failure.
    r.hasData = true;
    return r;
}

void WebRequest::Get(const std::string& uri, Completion onDone) {
    Kestro::Loom::Current(); // made on the main thread before the worker queues into it
    ++g_pending;
    Jobs::Run([uri, onDone = std::move(onDone)]() mutable {
        auto response = std::make_shared<WebResponse>(GetNow(uri));
        Kestro::Loom::QueueOnMainThread([response, onDone = std::move(onDone)] {
            // Counted down before the callback, so a callback that reads Pending() no longer finds
            // its own request in it.
            --g_pending;
            if (onDone) onDone(*response);
        });
    });
}

int WebRequest::Pending() { return g_pending.load(); }

} // namespace kb::engine
