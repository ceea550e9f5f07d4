#pragma once
// The device bridge of a desktop build. There is no maker's plugin: the device id is a random id made
// once and kept in "device_id.txt" of the data folder, so it stays the same across runs like a phone's;
// the tracking permission needs no answer and the window has no notch. Callbacks run at once.
#include <filesystem>
#include <string>

#include "defs/platform/DeviceBridge.h"

namespace kb::services {

class LocalDeviceBridge : public platform::IDeviceBridge {
public:
    static constexpr const char* kFileName = "device_id.txt";
    explicit LocalDeviceBridge(std::filesystem::path dataFolder);

    void GetIDFAPremission(std::function<void()> onFinish) override;
    void Init(bool isChina, std::function<void()> onFinish) override;
    platform::DeviceInfo GetDeviceInfo() override;
    std::string GetDeviceIdfa() override;
    bool hasNotchInScreen() override { return false; }

private:
    const std::string& DeviceId();
    std::filesystem::path folder_;
    std::string deviceId_;
};

} // namespace kb::services
