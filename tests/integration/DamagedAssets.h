#pragma once
// Copies of the build's streaming assets with one bundle entry replaced, its hash recorded in the
// manifest as the bundler would: a damaged install that start-up trusts, for runs of what the game does
// when a package of it cannot load.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppRun.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/SafeStream.h"
#include "util/MD5Util.h"

namespace kbtest {

inline std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Replaces one entry of a bundle of the streaming assets and records its new hash in the manifest.
inline void ReplaceEntry(const std::filesystem::path& streaming, const std::string& bundle,
                         const std::string& entry, const std::vector<uint8_t>& content) {
    const std::filesystem::path dir = streaming / "Android";
    auto scrambled = ReadAll(dir / bundle);
    Kestro::SafeStream::Unscramble(scrambled.data(), scrambled.size());
    auto b = kb::engine::AssetBundle::LoadFromMemory(scrambled, bundle);
    ASSERT_TRUE(b);
    std::vector<kb::engine::BundleEntry> entries;
    for (const auto& name : b->GetAllAssetNames()) {
        auto asset = b->LoadAsset<kb::engine::TextAsset>(name);
        entries.push_back({name, name == entry ? content : asset->bytes()});
    }
    auto archive = kb::engine::EncodeBundle(entries);
    const std::string hash = Kestro::MD5Util::MD5Hex(std::string(archive.begin(), archive.end()));
    Kestro::SafeStream::Scramble(archive.data(), archive.size());
    WriteAll(dir / bundle, archive);

    auto manifestBundle = kb::engine::AssetBundle::LoadFromFile((dir / "Android").string());
    ASSERT_TRUE(manifestBundle);
    auto manifest = manifestBundle->LoadAsset<kb::engine::AssetBundleManifest>(
        kb::engine::AssetBundleManifest::kAssetName);
    ASSERT_TRUE(manifest);
    auto records = manifest->records();
    for (auto& r : records)
        if (r.name == bundle)
            r.hash = hash;
    std::string text = kb::engine::AssetBundleManifest::Encode(records);
    WriteAll(dir / "Android", kb::engine::EncodeBundle({{kb::engine::AssetBundleManifest::kAssetName,
                                                         std::vector<uint8_t>(text.begin(), text.end())}}));
}

// A copy of the streaming assets in `assets` whose Shop package cannot load, so every way into the shop
// must keep the current window; returns the --assets-dir argument.
inline std::string WithBrokenShop(const TempDir& assets) {
    const std::filesystem::path streaming = CopyOfStreamingAssets(assets);
    ReplaceEntry(streaming, "shop", "Shop.uipkg", {'n', 'o'});
    return "--assets-dir " + streaming.string();
}

} // namespace kbtest
