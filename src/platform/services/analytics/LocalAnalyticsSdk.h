#pragma once
// The analytics SDK of a desktop build, run as a production SDK would: every event is written first to
// the SQLite store in the data folder, then uploaded in batches to the collector (the "THINK_URL" of the
// key configuration) by a thread of its own: at most 50 events a batch, every 30 s, as soon as 20 are
// pending, at pause, and at quit (waiting at most one second). A failed upload is retried with
// exponential back-off; rows are deleted only once the collector has acknowledged them (any 2xx reply).
// Every event carries a unique "#event_id", so the collector can drop a batch it sees twice. The
// upload format is in docs/analytics.md.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "defs/platform/AnalyticsSdk.h"
#include "platform/services/analytics/EventStore.h"

namespace kb::services {

struct UploadPolicy {
    int batchSize = 50;
    int pendingTrigger = 20;
    std::chrono::milliseconds interval{30000};
    std::chrono::milliseconds quitWait{1000};
    std::chrono::milliseconds backoffStart{1000};
    std::chrono::milliseconds backoffMax{300000};
    long requestTimeoutMs = 5000;
    int64_t maxEvents = EventStore::kMaxEvents;
};

// The body of one upload of these rows (`dropped`: events lost to the bound since the last report).
nlohmann::json UploadBody(const std::string& appId, const std::vector<StoredEvent>& rows, int64_t dropped);

class LocalAnalyticsSdk : public platform::IAnalyticsSdk {
public:
    LocalAnalyticsSdk(std::filesystem::path dataFolder, std::string deviceId, UploadPolicy policy = {});
    ~LocalAnalyticsSdk() override;

    void Start(const platform::AnalyticsSdkSettings& settings) override;
    std::string GetDeviceId() override { return deviceId_; }
    void Identify(const std::string& distinctId) override { distinctId_ = distinctId; }
    void Login(const std::string& accountId) override { accountId_ = accountId; }
    void SetSuperProperties(const std::string& propertiesJson) override;
    void EnableAutoTrack() override { autoTrack_ = true; }
    void Track(const std::string& eventName, const std::string& propertiesJson) override;
    void UserSet(const std::string& propertiesJson) override;
    void UserSetOnce(const std::string& propertiesJson) override;

    // Asks the uploader for a batch now (pause does this).
    void Flush();
    // The bounded last upload and the end of the uploader (quit does this). Idempotent.
    void Quit();
    // True when a collector address is set and allowed.
    bool uploading() const { return uploader_.joinable(); }
    EventStore* store() { return store_.get(); }
    std::filesystem::path file() const { return file_; }

private:
    void UploaderLoop();
    // One batch; true when it was acknowledged (or nothing was pending).
    bool UploadOnce(EventStore& store, long timeoutMs, bool& more);
    void Record(const std::string& type, const std::string& name, nlohmann::json properties);
    void UserProps(const std::string& propertiesJson, bool once);

    std::filesystem::path file_;
    std::string deviceId_;
    UploadPolicy policy_;
    platform::AnalyticsSdkSettings settings_;
    std::unique_ptr<EventStore> store_;
    std::string distinctId_, accountId_;
    nlohmann::json superProps_ = nlohmann::json::object();
    bool autoTrack_ = false;
    bool started_ = false;
    int pauseHook_ = 0, quitHook_ = 0;

    std::thread uploader_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool wakeNow_ = false;
    bool stopping_ = false;
    std::atomic<int64_t> pending_{0};
    // Steady-clock milliseconds after which a running upload is aborted (set by Quit).
    std::atomic<int64_t> abortAtMs_{INT64_MAX};
};

} // namespace kb::services
