// The default start-up services: each finishes at once, as the later services' issues will replace them.
#include "defs/platform/AdBootstrap.h"
#include "defs/platform/DeviceBridge.h"
#include "defs/platform/ProductConfig.h"
#include "defs/platform/SdkHub.h"

namespace kb::platform {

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

void BuiltInProductConfig::GetRemoteConfig(std::function<void()> onComplete) {
    if (onComplete)
        onComplete();
}

void NoAdBootstrap::InitSdk(const std::string&, const std::string&, std::function<void()> onReady,
                            std::function<void(bool)>) {
    if (onReady)
        onReady();
}

} // namespace kb::platform
