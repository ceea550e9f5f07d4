#pragma once
// The device bridge of a desktop build. There is no maker's plugin: the device id is a random id made
// once and kept in "device_id.txt" of the data folder, so it stays the same across runs like a phone's;
// the tracking permission needs no answer and the window has no notch. Callbacks run at once. The
// install channel is a setting (the app's metadata on a phone); the device information is read again
// each time the app comes back from the background.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "defs/platform/DeviceBridge.h"

namespace kb::services {

class LocalDeviceBridge : public platform::IDeviceBridge {
public:
    static constexpr const char* kFileName = "device_id.txt";
    // metadata: the app's metadata value for a key ("" when it has none).
    using Metadata = std::function<std::string(const std::string& key)>;
    explicit LocalDeviceBridge(std::filesystem::path dataFolder, Metadata metadata = {});
    ~LocalDeviceBridge() override;

    void GetIDFAPremission(std::function<void()> onFinish) override;
    void Init(bool isChina, std::function<void()> onFinish) override;
    platform::DeviceInfo GetDeviceInfo() override;
    std::string GetDeviceIdfa() override;
    bool hasNotchInScreen() override { return false; }
    std::string GetChannel(const std::string& keyChannel, const std::string& defaultValue) override;
    void SetDefaultChannel(const std::string& value) override { defaultChannel_ = value; }
    std::string GetMacAddress() override { return {}; }
    std::string GetPhoneId() override { return DeviceId(); }
    // The resume refresh: Init again, then the device information is read afresh.
    void OnResume();
    int initCount() const { return initCount_; }

private:
    const std::string& DeviceId();
    std::filesystem::path folder_;
    Metadata metadata_;
    std::string deviceId_;
    std::string defaultChannel_;
    std::optional<platform::DeviceInfo> info_;
    bool isChina_ = false;
    int initCount_ = 0;
    int pauseHook_ = 0;
};

} // namespace kb::services
