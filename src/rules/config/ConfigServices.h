#pragma once
// The key and product configuration as the platform interfaces hand them to the ad manager, the SDK
// hub and the rating prompt.
#include "defs/platform/ProductConfig.h"

namespace kb {

class LocalKeyConfig : public platform::IKeyConfig {
public:
    void Initialize() override;
    std::string GetKeyCfg() override;
};

class ProductConfigService : public platform::IProductConfig {
public:
    void Init() override;
    std::string ConfigJson() override;
    void GetRemoteConfig(std::function<void()> onComplete) override;
    // The pacing tier of the lifetime high score of the moment.
    std::string AdConfigJson() override;
    std::string RateConfigJson() override;
};

} // namespace kb
