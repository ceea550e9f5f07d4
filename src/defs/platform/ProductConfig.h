#pragma once
// The key configuration (SDK keys and ad unit ids, built into the app) and the product configuration
// (built-in copy, replaced by the remote-configuration service's copy when one arrives). The defaults
// hold empty records and answer at once, as a build without either resource would.
#include <functional>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class IKeyConfig {
public:
    virtual ~IKeyConfig() = default;
    // Reads the built-in key configuration.
    virtual void Initialize() = 0;
    // The key configuration as JSON text.
    virtual std::string GetKeyCfg() = 0;
};

class IProductConfig {
public:
    virtual ~IProductConfig() = default;
    // Reads the built-in product configuration (once per run).
    virtual void Init() = 0;
    // The configuration of the moment as JSON text.
    virtual std::string ConfigJson() = 0;
    // Fetches and installs the remote copy (or keeps the built-in one), then runs onComplete.
    virtual void GetRemoteConfig(std::function<void()> onComplete) = 0;
    // The pacing tier of the moment and the rating settings, as JSON text.
    virtual std::string AdConfigJson() = 0;
    virtual std::string RateConfigJson() = 0;
};

class EmptyKeyConfig : public IKeyConfig {
public:
    void Initialize() override {}
    std::string GetKeyCfg() override { return "{}"; }
};

class BuiltInProductConfig : public IProductConfig {
public:
    void Init() override {}
    std::string ConfigJson() override { return "{}"; }
    void GetRemoteConfig(std::function<void()> onComplete) override;
    std::string AdConfigJson() override { return "{}"; }
    std::string RateConfigJson() override { return "{}"; }
};

using KeyConfig = ServiceSlot<IKeyConfig, EmptyKeyConfig>;
using ProductConfig = ServiceSlot<IProductConfig, BuiltInProductConfig>;

} // namespace kb::platform
