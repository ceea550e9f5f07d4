// Bundle archives and the manifest asset as read from disk: any bytes give a bundle or a clean refusal,
// never a read outside the buffer; every entry a bundle lists can be taken; a manifest lists only what it
// can answer for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/AssetBundle.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Kestro::LogUtil::SetQuiet(true), true);
    (void)quiet;
    std::vector<uint8_t> bytes(data, data + size);
    if (auto bundle = kb::engine::AssetBundle::LoadFromMemory(bytes, "fuzz")) {
        for (const auto& name : bundle->GetAllAssetNames()) {
            auto asset = bundle->LoadAsset<kb::engine::TextAsset>(name);
            if (!asset)
                std::abort(); // a listed entry must be there
        }
    }
    auto manifest =
        kb::engine::AssetBundleManifest::FromBytes("m", std::make_shared<const std::vector<uint8_t>>(bytes));
    if (manifest) {
        for (const auto& name : manifest->GetAllAssetBundles()) {
            (void)manifest->GetAssetBundleHash(name);
            (void)manifest->GetAllDependencies(name);
        }
    }
    return 0;
}
