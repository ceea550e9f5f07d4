/*
 * Checks addresses, queues requests and carries them out with libcurl on worker threads. Send puts
 * a Job in the shared Pool, a WorkerLoop thread takes it and calls SendNow, and the completion
 * travels back through Loom, which runs it on the main thread. Refused requests take the same way
 * back through Refuse, so a caller sees one kind of callback. SendNow can also be called directly
 * and repeats the address check itself. Shutdown raises the pool's flags, joins the workers and
 * then resets the flags so that a later Send can start new ones.
 */
#include "util/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "util/LogUtil.h"
#include "util/Loom.h"

namespace Kestro {
namespace {

// A reply larger than this is cut off as an error: no server reply of this game comes near it.
constexpr size_t kMaxBody = 16u << 20;

struct Job {
    HttpRequest request;
    Http::Completion onDone;
};

// lock guards queue, workers and stopping; refusedLock guards refusedHosts alone. cancel and
// pending are atomic because transfers and callers read them without holding lock.
struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::vector<std::thread> workers;
    bool stopping = false;
    std::atomic<bool> cancel{false};
    std::atomic<int> pending{0};
    std::mutex refusedLock;
    std::set<std::string> refusedHosts;
};
Pool& P() {
    static Pool* pool = new Pool(); // worker threads may still reach it while the process exits
    return *pool;
}

// Several workers can reach their first transfer together, and call_once makes the others wait
// until the global set-up is complete.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsLoopbackHost(const std::string& hostIn) {
    std::string host = Lower(hostIn);
    if (host == "localhost" || host == "[::1]" || host == "::1")
        return true;
    // 127.0.0.0/8 in dotted-quad form only.
    int parts = 0;
    size_t i = 0;
    int first = -1;
    // The test is <= so that an address ending in a dot yields one more, empty part and is
    // rejected. After a normal last part i becomes size + 1, which ends the loop.
    while (i <= host.size()) {
        size_t j = host.find('.', i);
        if (j == std::string::npos)
            j = host.size();
        std::string part = host.substr(i, j - i);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit))
            return false;
        // The part holds one to three digits here, so stoi can neither throw nor overflow.
        int v = std::stoi(part);
        if (v > 255)
            return false;
        if (parts == 0)
            first = v;
        ++parts;
        i = j + 1;
    }
    return parts == 4 && first == 127;
}

// Splits with curl's own parser, the library that later makes the transfer. On failure scheme and
// host keep their old values, which Send relies on for its refusal log.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& host) {
    CURLU* u = curl_url();
    if (!u)
        return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* s = nullptr;
    char* h = nullptr;
    ok = ok && curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK &&
         curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK;
    if (ok) {
        scheme = Lower(s);
        host = h;
    }
    // Freed on failure too: the scheme may have been fetched before the host lookup failed.
    curl_free(s);
    curl_free(h);
    curl_url_cleanup(u);
    return ok;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    // A body of exactly 16 MiB still passes. One byte more fails the transfer, and SendNow then
    // discards what had been gathered.
    if (body->size() + n > kMaxBody)
        return 0; // curl reports a write error
    body->append(data, n);
    return n;
}

// A nonzero result makes curl abort the transfer. shouldAbort runs on the thread doing the
// transfer, so for a queued request it must cope with being called off the main thread.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    if (P().cancel.load())
        return 1;
    const auto* request = static_cast<const HttpRequest*>(user);
    return request->shouldAbort && request->shouldAbort() ? 1 : 0;
}

void WorkerLoop() {
    auto& p = P();
    for (;;) {
        Job job;
        {
            // The lock covers only taking the job; holding it during the transfer would let one
            // request run at a time.
            std::unique_lock lock(p.lock);
            p.wake.wait(lock, [&] { return p.stopping || !p.queue.empty(); });
            if (p.stopping)
                return;
            job = std::move(p.queue.front());
            p.queue.pop_front();
        }
        auto response = std::make_shared<HttpResponse>(Http::SendNow(job.request));
        // A cancelled job reports nothing and leaves pending as it is; Shutdown sets the count to
        // zero after the join.
        if (p.cancel.load())
            continue;
        // The shared pointer spares copies of the body as the action moves through the queue, and
        // lets this const lambda pass onDone a response it may change. pending drops first, so
        // onDone does not count its own request.
        Loom::QueueOnMainThread([response, onDone = std::move(job.onDone)] {
            --P().pending;
            if (onDone)
                onDone(*response);
        });
    }
}

// Queues the refusal instead of calling onDone at once, so Send never runs a completion inside the
// caller. It does not take the pool's lock, which matters because Send calls it while holding that
// lock.
void Refuse(Http::Completion onDone, std::string why) {
    ++P().pending;
    Loom::QueueOnMainThread([onDone = std::move(onDone), why = std::move(why)] {
        --P().pending;
        HttpResponse r;
        r.refused = true;
        r.error = why;
        if (onDone)
            onDone(r);
    });
}

} // namespace

bool Http::IsAllowedUrl(const std::string& url, std::string* why) {
    std::string scheme, host;
    auto fail = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (url.empty())
        return fail("empty address");
    if (!SplitUrl(url, scheme, host))
        return fail("not an address: " + url);
    if (scheme == "https")
        return true;
    if (scheme == "http") {
        if (IsLoopbackHost(host))
            return true;
        return fail("plain http is refused for " + host + " (https only, except to this machine)");
    }
    return fail("scheme " + scheme + " is not served");
}

HttpResponse Http::SendNow(const HttpRequest& request) {
    HttpResponse r;
    std::string why;
    if (!IsAllowedUrl(request.url, &why)) {
        r.refused = true;
        r.error = why;
        return r;
    }
    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.refused = true;
        r.error = "no HTTP handle";
        return r;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    // curl reads "Name;" as a header with an empty value, whereas "Name:" would remove the header
    // instead of sending it.
    for (const auto& [k, v] : request.headers)
        headers = curl_slist_append(headers, (k + (v.empty() ? ";" : ": " + v)).c_str());
    // A name with nothing after the colon removes the Expect header curl would add by itself.
    if (request.method == "POST" && !request.expect100)
        headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect target would not have passed IsAllowedUrl, so a 3xx reply is returned as it is.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which do not work well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // curl takes 0 as no time limit, so zero and negative values become 1 ms.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, request.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    // curl calls the progress function only when NOPROGRESS is 0; without this line neither cancel
    // nor shouldAbort would have any effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<HttpRequest*>(&request));
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // Must come before COPYPOSTFIELDS, which copies this many bytes; without a size curl would
        // stop at the first zero byte of the body.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    if (rc == CURLE_OK) {
        r.ok = true;
    } else {
        r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
        // Drops a partial body so that it cannot be taken for a whole reply.
        r.body.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

void Http::Send(HttpRequest request, Completion onDone) {
    // Makes the queue here at the latest, rather than first on a worker.
    Loom::Current();
    auto& p = P();
    std::string why;
    if (!IsAllowedUrl(request.url, &why)) {
        std::string scheme, host;
        // An address that does not parse leaves host empty, so all such addresses share one entry
        // and are logged once between them.
        SplitUrl(request.url, scheme, host);
        bool first;
        {
            std::lock_guard lock(p.refusedLock);
            first = p.refusedHosts.insert(host).second;
        }
        if (first)
            LogUtil::LogWarningFormat("http: request refused: {0}", why);
        return Refuse(std::move(onDone), why);
    }
    {
        std::lock_guard lock(p.lock);
        // Only waiting jobs count: with 4 running and 256 queued, the next request is refused.
        if (p.stopping || static_cast<int>(p.queue.size()) >= kMaxQueued) {
            std::string text = p.stopping ? "shutting down" : "too many requests waiting";
            LogUtil::LogWarningFormat("http: request to {0} refused: {1}", request.url, text);
            Refuse(std::move(onDone), text);
            return;
        }
        // Threads start with the first accepted request, and again after a Shutdown, which leaves
        // workers empty.
        if (p.workers.empty())
            for (int i = 0; i < kMaxConcurrent; ++i)
                p.workers.emplace_back(&WorkerLoop);
        // Counted before the lock is released, so no worker can finish the job before it is
        // counted.
        ++p.pending;
        p.queue.push_back({std::move(request), std::move(onDone)});
    }
    p.wake.notify_one();
}

void Http::GetText(const std::string& url, std::function<void(const std::string& text)> onText) {
    HttpRequest request;
    request.url = url;
    // An empty 2xx body and a failure both reach onText as "", so the caller cannot tell them
    // apart.
    Send(std::move(request), [url, onText = std::move(onText)](HttpResponse& r) {
        // An error page is no answer: a 4xx or 5xx reply is a failure like a transfer that broke off.
        const bool answered = r.ok && r.status >= 200 && r.status < 300;
        if (r.ok && !answered)
            LogUtil::LogWarningFormat("request of {0} failed: HTTP {1}", url.substr(0, url.find('?')),
                                      r.status);
        if (onText)
            onText(answered ? r.body : std::string());
    });
}

int Http::Pending() {
    return P().pending.load();
}

void Http::Shutdown() {
    auto& p = P();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(p.lock);
        // Set under the lock so that a worker about to wait cannot miss the change. The threads
        // are swapped out and joined without the lock, because each needs it to see stopping and
        // leave.
        p.stopping = true;
        p.cancel = true;
        p.queue.clear();
        workers.swap(p.workers);
    }
    p.wake.notify_all();
    for (auto& t : workers)
        t.join();
    std::lock_guard lock(p.lock);
    p.stopping = false;
    p.cancel = false;
    p.pending = 0;
}

} // namespace Kestro
