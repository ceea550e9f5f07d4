#pragma once
// The attribution SDK of a desktop build: connected with its API key, it POSTs each event as
// {"event": NAME, "app": PACKAGE, "store": STORE, "device": DEVICE ID} to the configured address
// ("AttributionUrl"), the key in the "X-Api-Key" header. Without a connection or an address the
// event is only logged.
#include <string>

#include "defs/platform/AnalyticsSdk.h"

namespace kb::services {

class HttpAttribution : public platform::IAttributionSdk {
public:
    HttpAttribution(std::string url, std::string packageId, std::string deviceId)
        : url_(std::move(url)), packageId_(std::move(packageId)), deviceId_(std::move(deviceId)) {}
    void SetAppStore(const std::string& store) override { store_ = store; }
    void Connect(const std::string& apiKey) override { key_ = apiKey; }
    void SendEvent(const std::string& eventName) override;

private:
    std::string url_, packageId_, deviceId_, store_, key_;
};

} // namespace kb::services
