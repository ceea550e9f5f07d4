// The default start-up services: each finishes at once, as the later services' issues will replace them.
#include "defs/platform/AdBootstrap.h"
#include "defs/platform/AnalyticsSdk.h"
#include "defs/platform/DeviceBridge.h"
#include "defs/platform/ProductConfig.h"
#include "defs/platform/SdkHub.h"
#include "util/LogUtil.h"

namespace kb::platform {

// No permission is asked for. The callback runs inside this call, so whatever it uses must be
// ready before the caller gets here.
void NoDeviceBridge::GetIDFAPremission(std::function<void()> onFinish) {
    if (onFinish)
        onFinish();
}

void NoDeviceBridge::Init(bool, std::function<void()> onFinish) {
    if (onFinish)
        onFinish();
}

void NoSdkHub::Init(const std::string&, const std::string&, const std::string&, const std::vector<int>&,
                    std::function<void()> onFinish) {
    if (onFinish)
        onFinish();
}

// Nothing is fetched, so ConfigJson answers "{}" after onComplete just as it did before.
void BuiltInProductConfig::GetRemoteConfig(std::function<void()> onComplete) {
    if (onComplete)
        onComplete();
}

// Only onReady is ever run, and before this returns; the callback taking a bool is dropped unused.
void NoAdBootstrap::InitSdk(const std::string&, const std::string&, std::function<void()> onReady,
                            std::function<void(bool)>) {
    if (onReady)
        onReady();
}

void LogSocialSdk::Init(const std::string& appId, const std::string&, std::function<void()> onComplete) {
    // Set before onComplete runs, so code reached from the callback already finds the SDK started.
    inited_ = true;
    Kestro::LogUtil::LogFormat("social SDK: started for app {0}", appId);
    if (onComplete)
        onComplete();
}

void LogSocialSdk::ActivateApp() {
    Kestro::LogUtil::Log("social SDK: app activation");
}

void LogAttributionSdk::SetAppStore(const std::string& store) {
    Kestro::LogUtil::LogFormat("attribution: app store {0}", store);
}

// The argument is ignored and kept out of the log; only the fact of connecting is recorded.
void LogAttributionSdk::Connect(const std::string&) {
    Kestro::LogUtil::Log("attribution: connected");
}

void LogAttributionSdk::SendEvent(const std::string& eventName) {
    Kestro::LogUtil::LogFormat("attribution: event {0}", eventName);
}

} // namespace kb::platform
