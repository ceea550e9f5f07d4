#pragma once
// The remote-configuration source behind a small interface: the service's copy (ModelCloud) or a
// stand-by source that has nothing (ModelOss). Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "defs/App.h"

namespace kb {

class IRemoteBase {
public:
    virtual ~IRemoteBase() = default;
    virtual void Init(std::function<void()> onFinish) = 0;
    virtual std::string GetValue(const std::string& key) = 0;
    virtual void SetDefaultValue(const std::map<std::string, std::string>& defaults) = 0;
};

// The remote-configuration service (platform::RemoteConfigService): fetch time-out 5000 ms, minimum
// interval 0, a fetch that always asks the server, activation after a successful fetch.
class ModelCloud : public IRemoteBase {
public:
    static constexpr long kFetchTimeoutMs = 5000;
    void Init(std::function<void()> onFinish) override;
    std::string GetValue(const std::string& key) override;
    void SetDefaultValue(const std::map<std::string, std::string>& defaults) override;
};

class ModelOss : public IRemoteBase {
public:
    void Init(std::function<void()> onFinish) override {
        if (onFinish)
            onFinish();
    }
    std::string GetValue(const std::string&) override { return {}; }
    void SetDefaultValue(const std::map<std::string, std::string>&) override {}
};

class RemoterFactory {
public:
    static std::unique_ptr<IRemoteBase> CreateRemoter() { return std::make_unique<ModelCloud>(); }
};

class RemoteConfigMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    // The app's package id ("com.kestro.blocks"), set at start-up.
    void SetPackageId(std::string packageId) { packageId_ = std::move(packageId); }
    void Init(std::function<void()> onFinish);
    // The value under the package id with "." -> "_", then "_cfg", then customPix; nullopt before Init.
    std::optional<std::string> GetConfigJson(const std::string& customPix);
    void SetDefaultValue(const std::map<std::string, std::string>& defaults);
    std::string ConfigKey(const std::string& customPix) const;

private:
    RemoteConfigMgr() = default;
    std::unique_ptr<IRemoteBase> source_;
    std::string packageId_ = "com.kestro.blocks";
};

} // namespace kb
