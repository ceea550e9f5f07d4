#include "rules/config/ConfigServices.h"

#include "defs/App.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/ProductManager.h"

namespace kb {

void LocalKeyConfig::Initialize() {
    Kestro::app().Get<LocalCfgManager>().Initialize();
}

std::string LocalKeyConfig::GetKeyCfg() {
    return Kestro::app().Get<LocalCfgManager>().GetKeyCfg();
}

void ProductConfigService::Init() {
    Kestro::app().Get<ProductManager>().Init();
}

std::string ProductConfigService::ConfigJson() {
    return ToJson(ProductManager::Config()).dump();
}

void ProductConfigService::GetRemoteConfig(std::function<void()> onComplete) {
    Kestro::app().Get<ProductManager>().GetRemoteConfig(std::move(onComplete));
}

std::string ProductConfigService::AdConfigJson() {
    return ToJson(Kestro::app().Get<ProductManager>().CurrentAdConfig()).dump();
}

std::string ProductConfigService::RateConfigJson() {
    return ToJson(ProductManager::Config().rateConfig).dump();
}

} // namespace kb
