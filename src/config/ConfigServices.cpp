/*
 * Adapts the configuration singletons to the platform interfaces, with structured settings
 * crossing over as JSON text. The product getters serialize the configuration anew on each call,
 * so text taken earlier does not follow later changes and has to be asked for again.
 */
#include "config/ConfigServices.h"

#include "config/LocalCfgManager.h"
#include "config/ProductManager.h"

namespace kb {

void LocalKeyConfig::Initialize() {
    LocalCfgManager::Instance().Initialize();
}

std::string LocalKeyConfig::GetKeyCfg() {
    return LocalCfgManager::Instance().GetKeyCfg();
}

void ProductConfigService::Init() {
    ProductManager::Instance().Init();
}

std::string ProductConfigService::ConfigJson() {
    return ToJson(ProductManager::Config()).dump();
}

void ProductConfigService::GetRemoteConfig(std::function<void()> onComplete) {
    ProductManager::Instance().GetRemoteConfig(std::move(onComplete));
}

std::string ProductConfigService::AdConfigJson() {
    return ToJson(ProductManager::Instance().CurrentAdConfig()).dump();
}

std::string ProductConfigService::RateConfigJson() {
    return ToJson(ProductManager::Config().rateConfig).dump();
}

} // namespace kb
