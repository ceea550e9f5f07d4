#pragma once
// The device bridge: the maker's device plugin (identifiers, install channel, notch) and the ad-tracking
// permission step. The desktop stand-in lives in services/device; the default knows no device.
#include <functional>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

// Every member is text and empty by default, in the plugin's order.
struct DeviceInfo {
    std::string brand, deviceId, imei, anid, idfa, idfv, model, oaid, gaid;
};

class IDeviceBridge {
public:
    virtual ~IDeviceBridge() = default;
    // The platform's ad-tracking permission request; onFinish when it is answered.
    virtual void GetIDFAPremission(std::function<void()> onFinish) = 0;
    // Starts the plugin; onFinish once the device information can be read.
    virtual void Init(bool isChina, std::function<void()> onFinish) = 0;
    virtual DeviceInfo GetDeviceInfo() = 0;
    // The device id; the new player's user token.
    virtual std::string GetDeviceIdfa() = 0;
    virtual bool hasNotchInScreen() = 0;
    // The install channel for a metadata key: the default channel when one is set, else the app's
    // metadata value, else defaultValue.
    virtual std::string GetChannel(const std::string& keyChannel, const std::string& defaultValue) {
        return defaultValue;
    }
    virtual void SetDefaultChannel(const std::string& value) {}
    virtual std::string GetMacAddress() { return {}; }
    // The phone id: the analytics account base when tokens are not used.
    virtual std::string GetPhoneId() { return {}; }
};

// No plugin: every callback runs at once, every identifier is empty.
class NoDeviceBridge : public IDeviceBridge {
public:
    void GetIDFAPremission(std::function<void()> onFinish) override;
    void Init(bool isChina, std::function<void()> onFinish) override;
    DeviceInfo GetDeviceInfo() override { return {}; }
    std::string GetDeviceIdfa() override { return {}; }
    bool hasNotchInScreen() override { return false; }
};

using DeviceBridge = ServiceSlot<IDeviceBridge, NoDeviceBridge>;

} // namespace kb::platform
