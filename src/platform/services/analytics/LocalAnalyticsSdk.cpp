/*
 * Records analytics events on the caller's thread and uploads them from a second one, with the
 * SQLite file between them. Start opens the caller's store and, if the collector address is
 * usable, starts UploaderLoop, which opens a store object of its own on the same file. Track and
 * the user-property calls end in Record, which appends a row and wakes the loop once enough are
 * pending. lock_ guards wakeNow_ and stopping_, while pending_ and abortAtMs_ are atomics shared
 * by both threads. Calls that record do nothing before Start.
 */
#include "platform/services/analytics/LocalAnalyticsSdk.h"

#include <algorithm>

#include "util/AppEvents.h"
#include "util/Http.h"
#include "util/LogUtil.h"

namespace kb::services {
namespace {

using Json = nlohmann::json;
using Kestro::LogUtil;
using Clock = std::chrono::steady_clock;

// Monotonic, so a change of the system clock cannot move the abort deadline; event times use NowMs
// instead.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Parses without exceptions. Empty text quietly gives an empty object, while malformed text or
// another JSON type, such as [1], gives one with a warning.
Json ParseObject(const std::string& text) {
    if (text.empty())
        return Json::object();
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogUtil::LogWarning("analytics: properties are not a JSON object; sent without them");
        return Json::object();
    }
    return j;
}

// A stored text as UTF-8 the body can carry: a byte that is not UTF-8 (a damaged row, a text cut in
// the middle of a character) becomes U+FFFD instead of failing the whole upload.
std::string Utf8(const std::string& text) {
    // Plain ASCII skips the round trip through a JSON dump and parse.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return text;
    return Json::parse(Json(text).dump(-1, ' ', false, Json::error_handler_t::replace)).get<std::string>();
}

} // namespace

// Text fields pass through Utf8 because the caller's plain dump() throws on invalid UTF-8.
// Properties that cannot be parsed become {}, so one bad row does not hold back its batch. An
// empty account id or event name is left out of the event rather than sent as "".
Json UploadBody(const std::string& appId, const std::vector<StoredEvent>& rows, int64_t dropped) {
    Json data = Json::array();
    for (const auto& r : rows) {
        Json props = Json::parse(r.properties, nullptr, false);
        if (props.is_discarded())
            props = Json::object();
        Json e{{"#type", Utf8(r.type)},
               {"#event_id", Utf8(r.eventId)},
               {"#time", r.time},
               {"#distinct_id", Utf8(r.distinctId)}};
        if (!r.accountId.empty())
            e["#account_id"] = Utf8(r.accountId);
        if (!r.name.empty())
            e["#event_name"] = Utf8(r.name);
        e["properties"] = std::move(props);
        data.push_back(std::move(e));
    }
    return Json{{"#app_id", Utf8(appId)}, {"#dropped", dropped}, {"data", std::move(data)}};
}

LocalAnalyticsSdk::LocalAnalyticsSdk(std::filesystem::path dataFolder, std::string deviceId,
                                     UploadPolicy policy)
    : file_(std::move(dataFolder) / EventStore::kFileName), deviceId_(std::move(deviceId)), policy_(policy) {}

// The thread must be joined before the members it uses are destroyed, and the hooks removed
// because their callbacks hold this.
LocalAnalyticsSdk::~LocalAnalyticsSdk() {
    Quit();
    if (pauseHook_)
        Kestro::AppEvents::Remove(pauseHook_);
    if (quitHook_)
        Kestro::AppEvents::Remove(quitHook_);
}

void LocalAnalyticsSdk::Start(const platform::AnalyticsSdkSettings& settings) {
    if (started_)
        return;
    started_ = true;
    // Set before the thread starts, since the uploader reads settings_ without the lock.
    settings_ = settings;
    store_ = std::make_unique<EventStore>(file_, policy_.maxEvents);
    // Rows left by an earlier run count towards the trigger: with 19 left and a trigger of 20, the
    // first new event wakes the uploader.
    pending_ = store_->Count();
    pauseHook_ = Kestro::AppEvents::AddPause([this](bool paused) {
        if (paused)
            Flush();
    });
    quitHook_ = Kestro::AppEvents::AddQuit([this] { Quit(); });
    std::string why;
    if (settings_.serverUrl.empty()) {
        LogUtil::LogFormat("analytics: no collector set; events stay in {0}", file_.string());
    } else if (!Kestro::Http::IsAllowedUrl(settings_.serverUrl, &why)) {
        LogUtil::LogWarningFormat("analytics: collector not used ({0}); events stay in {1}", why,
                                  file_.string());
    } else {
        uploader_ = std::thread([this] { UploaderLoop(); });
    }
}

void LocalAnalyticsSdk::SetSuperProperties(const std::string& propertiesJson) {
    Json given = ParseObject(propertiesJson);
    for (auto& [k, v] : given.items())
        superProps_[k] = v;
}

// Identity and time are fixed here, so a later Identify or Login does not alter rows already
// stored. An event that Append did not write is not added to pending_.
void LocalAnalyticsSdk::Record(const std::string& type, const std::string& name, Json properties) {
    if (!store_)
        return;
    StoredEvent e;
    e.type = type;
    e.name = name;
    e.time = NowMs();
    e.distinctId = distinctId_.empty() ? deviceId_ : distinctId_;
    e.accountId = accountId_;
    e.properties = properties.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!store_->Append(e))
        return;
    if (++pending_ >= policy_.pendingTrigger && uploader_.joinable()) {
        std::lock_guard g(lock_);
        wakeNow_ = true;
        wake_.notify_one();
    }
}

// Later writes win: super properties, then the given ones, then "#device_id". With super
// {"a":1,"b":2} and given {"b":3}, the event carries a=1 and b=3.
void LocalAnalyticsSdk::Track(const std::string& eventName, const std::string& propertiesJson) {
    Json props = superProps_;
    Json given = ParseObject(propertiesJson);
    for (auto& [k, v] : given.items())
        props[k] = v;
    props["#device_id"] = deviceId_;
    Record("track", eventName, std::move(props));
}

void LocalAnalyticsSdk::UserProps(const std::string& propertiesJson, bool once) {
    if (!store_)
        return;
    // Only properties the store accepted are sent. For a set-once of {"a":1,"b":2} with "a"
    // already present, the event holds just {"b":2}; if none is accepted, no event is recorded.
    Json changed = Json::object();
    Json given = ParseObject(propertiesJson);
    for (auto& [k, v] : given.items())
        if (store_->SetUserProperty(k, v.dump(), once))
            changed[k] = v;
    if (!changed.empty())
        Record(once ? "user_setOnce" : "user_set", "", std::move(changed));
}

void LocalAnalyticsSdk::UserSet(const std::string& propertiesJson) {
    UserProps(propertiesJson, false);
}

void LocalAnalyticsSdk::UserSetOnce(const std::string& propertiesJson) {
    UserProps(propertiesJson, true);
}

void LocalAnalyticsSdk::Flush() {
    std::lock_guard g(lock_);
    wakeNow_ = true;
    wake_.notify_one();
}

// The abort time is set before the join, so a request in progress cannot hold the caller for its
// full timeout. Later calls find no joinable thread and return.
void LocalAnalyticsSdk::Quit() {
    if (!uploader_.joinable())
        return;
    {
        std::lock_guard g(lock_);
        stopping_ = true;
        // An upload running now may use the quit wait, no more.
        abortAtMs_ = SteadyMs() + policy_.quitWait.count();
        wake_.notify_one();
    }
    uploader_.join();
}

bool LocalAnalyticsSdk::UploadOnce(EventStore& store, long timeoutMs, bool& more) {
    auto rows = store.Oldest(policy_.batchSize);
    more = false;
    if (rows.empty())
        return true;
    // Read before sending and subtracted only after a 2xx reply, so events dropped during the
    // request stay counted for the next report.
    int64_t dropped = store.Dropped();
    Kestro::HttpRequest request;
    request.method = "POST";
    request.url = settings_.serverUrl;
    request.timeoutMs = std::max(50L, timeoutMs);
    request.expect100 = false;
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = UploadBody(settings_.appId, rows, dropped).dump();
    request.shouldAbort = [this] { return SteadyMs() > abortAtMs_.load(); };
    auto t0 = Clock::now();
    Kestro::HttpResponse r = Kestro::Http::SendNow(request);
    if (!r.ok || r.status < 200 || r.status > 299) {
        LogUtil::LogWarningFormat("analytics: upload of {0} events failed ({1}); they wait in the store",
                                  rows.size(), r.ok ? fmt::format("HTTP {}", r.status) : r.error);
        return false;
    }
    std::vector<int64_t> seqs;
    for (const auto& e : rows)
        seqs.push_back(e.seq);
    store.Delete(seqs);
    store.SubtractDropped(dropped);
    pending_ = store.Count();
    // A full batch suggests more rows. With 120 rows and a batch of 50, the calls send 50, 50 and
    // 20, and the last clears more; with 100, a third call finds nothing and ends the run.
    more = static_cast<int>(rows.size()) == policy_.batchSize;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    LogUtil::LogFormat("analytics: {0} events delivered in {1} ms", rows.size(), ms);
    return true;
}

void LocalAnalyticsSdk::UploaderLoop() {
    EventStore store(file_, policy_.maxEvents);
    auto backoff = policy_.backoffStart;
    auto retryAt = Clock::time_point{};
    auto nextDue = Clock::now() + policy_.interval;
    for (;;) {
        bool stop;
        {
            std::unique_lock g(lock_);
            // Rechecks the flags after every wake-up, spurious ones included. With the default
            // times, a failure sets retryAt 1 s ahead: a Flush within that second stays pending
            // until it passes, and without one the next try waits for nextDue.
            for (;;) {
                auto now = Clock::now();
                if (stopping_ || (wakeNow_ && now >= retryAt))
                    break;
                // A wanted upload waits only for the back-off; otherwise the next interval.
                auto until = wakeNow_ ? retryAt : std::max(nextDue, retryAt);
                if (now >= until)
                    break;
                wake_.wait_until(g, until);
            }
            stop = stopping_;
            wakeNow_ = false;
        }
        if (stop)
            break;
        if (Clock::now() < retryAt)
            continue;
        bool more = true, ok = true;
        while (more && ok)
            ok = UploadOnce(store, policy_.requestTimeoutMs, more);
        if (ok) {
            backoff = policy_.backoffStart;
            retryAt = {};
        } else {
            retryAt = Clock::now() + backoff;
            // With the defaults the delays run 1, 2, 4 and so on to 256 s, then stay at 300 s; one
            // success returns them to 1 s.
            backoff = std::min(backoff * 2, policy_.backoffMax);
        }
        nextDue = Clock::now() + policy_.interval;
    }
    // Quit: what fits in the wait, whatever the back-off says.
    auto deadline = Clock::now() + policy_.quitWait;
    // Each request gets only the time left, though UploadOnce raises it to at least 50 ms. The
    // abort time set by Quit still applies here, so an upload that was running when Quit came uses
    // up part of the same wait.
    bool more = true;
    while (more) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !UploadOnce(store, static_cast<long>(left), more))
            break;
    }
}

} // namespace kb::services
