// Remote-configuration values as the product manager takes them: a reply body of key -> value, a
// value that is plain JSON, AES text of it or quoted AES text. Whatever comes, a configuration is
// installed (the fetched one or the built-in one again), never a crash.
//   Input byte 0 % 4: 0 the rest is the reply body; 1 the rest is the value itself; 2 the rest is
//   encrypted and the cipher text is the value; 3 as 2, with the cipher text in double quotes.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "defs/App.h"
#include "defs/platform/RemoteConfigService.h"
#include "platform/services/remoteconfig/HttpRemoteConfig.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/ProductManager.h"
#include "rules/config/RemoteConfigMgr.h"
#include "util/AesUtil.h"
#include "util/LogUtil.h"

namespace {

using kb::platform::FetchStatus;

// A service that has fetched exactly the values the fuzzer gives it.
class FixedValues : public kb::platform::IRemoteConfigService {
public:
    std::map<std::string, std::string> values;
    void SetConfigSettings(long, long, std::function<void()> onDone) override { onDone(); }
    void FetchAsync(long, std::function<void()> onDone) override { onDone(); }
    FetchStatus LastFetchStatus() override { return FetchStatus::Success; }
    std::string LastFetchFailure() override { return {}; }
    void ActivateAsync(std::function<void()> onDone) override { onDone(); }
    std::string GetValue(const std::string& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    void SetDefaults(const std::map<std::string, std::string>&) override {}
};

std::shared_ptr<FixedValues> g_service;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        Kestro::LogUtil::SetQuiet(true);
        kb::ConfigResources::SetReader([](const std::string& name) -> std::optional<std::string> {
            if (name == kb::ProductManager::kResource)
                return std::string(R"({"tjEventLv":5})");
            return std::nullopt;
        });
        g_service = std::make_shared<FixedValues>();
        Kestro::app().remoteConfig.Set(g_service);
        return true;
    }();
    (void)init;
    if (size == 0)
        return 0;
    const std::string key =
        Kestro::app().Get<kb::RemoteConfigMgr>().ConfigKey(*kb::ProductManager::VersionSuffix("1.0.0"));
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    g_service->values.clear();
    switch (data[0] % 4) {
    case 0: {
        std::string error;
        auto values = kb::services::HttpRemoteConfig::ParseValues(rest, &error);
        if (!values) {
            if (error.empty())
                std::abort(); // a refused reply gives its reason
            return 0;
        }
        g_service->values = std::move(*values);
        break;
    }
    case 1:
        g_service->values[key] = rest;
        break;
    default: {
        if (rest.empty())
            return 0;
        std::string cipher = ThirdInnerSdk::AesUtil::encryptWithAES(rest);
        g_service->values[key] = data[0] % 4 == 3 ? "\"" + cipher + "\"" : cipher;
        break;
    }
    }
    auto& mgr = Kestro::app().Get<kb::ProductManager>();
    mgr.ResetForTests();
    mgr.SetVerbose(false);
    mgr.SetVersion("1.0.0");
    mgr.Init();
    bool done = false;
    mgr.GetRemoteConfig([&done] { done = true; });
    if (!done)
        std::abort(); // the fetch above answers at once
    (void)kb::ProductManager::Config().adConfig(100.0f);
    return 0;
}
