// The key configuration resource and the `--services` overrides: any text (JSON or AES text) gives the
// record with its defaults or the members it carries, never a crash, and the text kept is JSON.
//   Input byte 0, low bit clear: the rest is the resource. Low bit set: the rest is split at the first
//   0x00 byte into the resource and the overrides.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rules/config/LocalCfgManager.h"
#include "defs/App.h"
#include "util/LogUtil.h"

namespace {
std::string g_resource;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        Kestro::LogUtil::SetQuiet(true);
        kb::ConfigResources::SetReader([](const std::string& name) -> std::optional<std::string> {
            if (name == kb::LocalCfgManager::kResource)
                return g_resource;
            return std::nullopt;
        });
        return true;
    }();
    (void)init;
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string overrides = "{}";
    if (data[0] & 1) {
        size_t cut = rest.find('\0');
        if (cut != std::string::npos) {
            overrides = rest.substr(cut + 1);
            rest.resize(cut);
        }
    }
    g_resource = rest;
    auto& mgr = Kestro::app().Get<kb::LocalCfgManager>();
    if (!mgr.SetOverrides(overrides))
        mgr.SetOverrides("{}");
    mgr.Initialize();
    if (!mgr.KeyJson().is_object())
        std::abort();
    auto back = nlohmann::json::parse(mgr.GetKeyCfg(), nullptr, false);
    if (!back.is_object())
        std::abort(); // the kept text is the JSON object itself
    (void)kb::ThirdDefine::FromJson(mgr.KeyJson());
    return 0;
}
