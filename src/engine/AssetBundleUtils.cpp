/*
 * Copies asset bundles from the app package to the writable data folder, then loads them from
 * there with their dependencies, either at once or through a background job. The package manifest
 * drives both halves: its hashes decide which files to copy, and its dependency lists decide what
 * loads before a bundle. Loaded bundles, waiting callbacks, cycle guards and copied hashes live in
 * one shared state without a lock, so background work returns to the main thread before touching
 * it. CopyBundlesToLocal has to finish before a load can find files that were not copied earlier.
 */
#include "engine/AssetBundleUtils.h"

#include <filesystem>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ABTools.h"
#include "engine/Application.h"
#include "engine/Jobs.h"
#include "engine/PlayerPrefs.h"
#include "engine/SafeStream.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace Kestro {

using kb::engine::AssetBundle;
using kb::engine::AssetBundleManifest;
namespace fs = std::filesystem;

std::string_view ToString(BundleName name) {
    switch (name) {
    case BundleName::appinit:
        return "appinit";
    case BundleName::audio:
        return "audio";
    case BundleName::common:
        return "common";
    case BundleName::data:
        return "data";
    case BundleName::game:
        return "game";
    case BundleName::home:
        return "home";
    case BundleName::preload:
        return "preload";
    case BundleName::puzzle:
        return "puzzle";
    case BundleName::shop:
        return "shop";
    case BundleName::anim:
        return "anim";
    case BundleName::anim_shared:
        return "anim_shared";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "";
}

namespace {
using BundleCallback = std::function<void(std::shared_ptr<AssetBundle>)>;
struct State {
    std::map<std::string, std::string> hashes;
    // Holds shared ownership, so a bundle stays alive here even after its callers let go of it.
    std::map<std::string, std::shared_ptr<AssetBundle>> cache;
    // An entry exists from the first request until FinishAsync; later requests for the same name
    // join its list instead of opening the file again.
    std::map<std::string, std::vector<BundleCallback>> pending; // asynchronous loads under way
    std::set<std::string> loadingSync;                          // guards against dependency cycles
    std::set<std::string> resolvingAsync;                       // the same for asynchronous requests
    std::shared_ptr<AssetBundleManifest> manifest;
    // Counts attempts to open a bundle file, including failed ones; cache hits don't add to it.
    int opens = 0;
};
State& S() {
    static State s;
    return s;
}

// A bundle that has been unloaded since it was cached counts as absent, so the next request reads
// it again and overwrites the entry.
std::shared_ptr<AssetBundle> Cached(const std::string& name) {
    auto it = S().cache.find(name);
    if (it != S().cache.end() && it->second && it->second->isLoaded())
        return it->second;
    return nullptr;
}

std::string BundlePath(const std::string& name) {
    return (fs::path(AssetBundleUtils::assetFolder()) / name).string();
}

// Without a manifest the list is empty, so a bundle is then loaded on its own.
std::vector<std::string> Dependencies(const std::string& name) {
    auto m = AssetBundleUtils::GetManifest();
    return m ? m->GetAllDependencies(name) : std::vector<std::string>{};
}

// Ends an asynchronous load for every waiter; a null bundle means failure and leaves the cache
// untouched.
void FinishAsync(const std::string& name, std::shared_ptr<AssetBundle> bundle) {
    // The list is taken out and the entry erased before any callback runs, so a callback may
    // request the same bundle again: after a success it hits the cache, after a failure it starts
    // a new load.
    auto waiting = std::move(S().pending[name]);
    S().pending.erase(name);
    if (bundle) {
        bundle->SetName(name);
        S().cache[name] = bundle;
    }
    for (auto& cb : waiting)
        if (cb)
            cb(bundle);
}
} // namespace

std::string AssetBundleUtils::steamingFolder() {
    return (fs::path(kb::engine::Application::streamingAssetsPath()) / Platform).string();
}
std::string AssetBundleUtils::assetFolder() {
    return (fs::path(kb::engine::Application::persistentDataPath()) / Platform).string();
}

void AssetBundleUtils::LoadHashDic() {
    std::string text = kb::engine::PlayerPrefs::GetString(kHashKey, "");
    if (text.empty())
        return;
    // With exceptions turned off, malformed text gives a discarded value, which the next check
    // catches together with valid JSON of another kind.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogUtil::LogErrorFormat("{0} is not a JSON object; every bundle will be copied again", kHashKey);
        return;
    }
    // Built aside and swapped in whole; entries whose value is not a string are dropped, so those
    // bundles count as never copied.
    std::map<std::string, std::string> table;
    for (auto& [k, v] : j.items())
        if (v.is_string())
            table[k] = v.get<std::string>();
    S().hashes = std::move(table);
}

void AssetBundleUtils::SaveHashDic() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : S().hashes)
        j[k] = v;
    kb::engine::PlayerPrefs::SetString(kHashKey, j.dump());
    kb::engine::PlayerPrefs::Save();
}

// The texts must match exactly; a bundle with no recorded hash never matches.
bool AssetBundleUtils::CheckFileHash(const std::string& bundleName, const std::string& hash) {
    auto it = S().hashes.find(bundleName);
    return it != S().hashes.end() && it->second == hash;
}

const std::map<std::string, std::string>& AssetBundleUtils::hashTable() {
    return S().hashes;
}

// Copies the bundles whose recorded hash differs from the manifest's or whose file is missing.
// onFinish runs once, after every copy has reported, or directly when there is nothing to copy.
void AssetBundleUtils::CopyBundlesToLocal(std::function<void()> onFinish) {
    LoadHashDic();
    auto manifest = GetManifest();
    struct Copy {
        std::string bundle;
        std::string hash;
        int written = 0; // the bundle file and its ".manifest"
    };
    // Shared with the copy callbacks, which may run after this function has returned.
    auto copies = std::make_shared<std::vector<Copy>>();
    std::vector<std::pair<std::string, size_t>> files; // file name, index into copies
    if (manifest) {
        for (auto& name : manifest->GetAllAssetBundles()) {
            std::string hash = manifest->GetAssetBundleHash(name);
            std::error_code ec;
            // The error code keeps exists from throwing; a path that cannot be examined counts as
            // missing and is copied again.
            bool present = fs::exists(BundlePath(name), ec);
            if (CheckFileHash(name, hash) && present)
                continue;
            copies->push_back({name, hash, 0});
            // Both files carry the index of the same record. If only the third of three bundles
            // changed, copies holds one record and files two entries, both with index 0.
            files.emplace_back(name, copies->size() - 1);
            files.emplace_back(name + ".manifest", copies->size() - 1);
        }
    } else {
        LogUtil::LogError("no bundle manifest in the app package; nothing copied");
    }
    SaveHashDic();
    if (files.empty()) {
        if (onFinish)
            onFinish();
        return;
    }
    auto finished = std::make_shared<size_t>(0);
    size_t total = files.size();
    auto done = std::make_shared<std::function<void()>>(std::move(onFinish));
    for (auto& [file, index] : files) {
        size_t i = index;
        ABTools::Runtime::Utils::CopySteamToLocal((fs::path(Platform) / file).string(),
                                                  [copies, i, finished, total, done](bool written) {
                                                      Copy& c = (*copies)[i];
                                                      // A failed file leaves written below 2, so the new
                                                      // hash is not recorded even if the other file
                                                      // arrived.
                                                      if (written && ++c.written == 2) {
                                                          // Recorded only now, so a copy that failed or was
                                                          // cut off is redone at the next start.
                                                          S().hashes[c.bundle] = c.hash;
                                                          SaveHashDic();
                                                      }
                                                      // Failed copies count as well, so one bad file
                                                      // cannot keep onFinish from running. With two
                                                      // bundles to copy, total is 4 and the fourth report
                                                      // triggers it.
                                                      if (++*finished == total && *done)
                                                          (*done)();
                                                  });
    }
}

// Read from the app package, not the copied folder, because it has to be available before anything
// is copied. Only a success is kept; after a failure the next call tries again.
std::shared_ptr<AssetBundleManifest> AssetBundleUtils::GetManifest() {
    if (S().manifest)
        return S().manifest;
    // The manifest bundle has the same name as the folder it lies in, hence Platform twice in the
    // path.
    std::string path = (fs::path(steamingFolder()) / Platform).string();
    auto bundle = AssetBundle::LoadFromFile(path);
    if (!bundle)
        return nullptr;
    S().manifest = bundle->LoadAsset<AssetBundleManifest>(AssetBundleManifest::kAssetName);
    if (!S().manifest)
        LogUtil::LogErrorFormat("manifest bundle {0} has no {1}", path, AssetBundleManifest::kAssetName);
    return S().manifest;
}

// Returns a loaded bundle or throws BundleLoadError, never null. The file is opened before the
// dependencies are loaded, so a missing bundle fails without pulling them in.
std::shared_ptr<AssetBundle> AssetBundleUtils::GetBundle(const std::string& bundleName) {
    if (auto b = Cached(bundleName))
        return b;
    std::string path = BundlePath(bundleName);
    std::unique_ptr<SafeStream> stream;
    try {
        ++S().opens;
        stream = std::make_unique<SafeStream>(path, FileMode::Open, FileAccess::Read, FileShare::None, 4096,
                                              false);
    } catch (const std::exception& e) {
        throw BundleLoadError(e.what());
    }
    // Marks the bundle as under way while its dependencies load. If A needs B and B needs A,
    // loading A reaches B, which skips A, so B finishes first and then A.
    S().loadingSync.insert(bundleName);
    try {
        LoadDependence(bundleName);
    } catch (...) {
        // A name left in the set would make later loads skip this bundle as a dependency.
        S().loadingSync.erase(bundleName);
        throw;
    }
    S().loadingSync.erase(bundleName);
    auto bundle = AssetBundle::LoadFromStream(*stream, path);
    stream->Close();
    if (!bundle)
        throw BundleLoadError("'" + path + "' is not a readable asset bundle");
    bundle->SetName(bundleName);
    S().cache[bundleName] = bundle;
    return bundle;
}

// A dependency that fails to load throws through here and fails the bundle that needs it, unlike
// the asynchronous path.
void AssetBundleUtils::LoadDependence(const std::string& bundleName) {
    for (auto& dep : Dependencies(bundleName)) {
        if (S().loadingSync.count(dep))
            continue; // a cycle in the manifest; the bundle is on its way
        GetBundle(dep);
    }
}

// Calls OnFinish once every dependency has answered, whether loaded or failed; a failed one
// arrives as null and is still counted, so the bundle itself is attempted anyway.
void AssetBundleUtils::LoadDependenceAsync(const std::string& bundleName, std::function<void()> OnFinish) {
    auto deps = Dependencies(bundleName);
    if (deps.empty()) {
        if (OnFinish)
            OnFinish();
        return;
    }
    // Shared because answers may come after this function returns. With three dependencies of
    // which two are cached, those two raise it to 2 inside the loop and the third completes it
    // later.
    auto count = std::make_shared<size_t>(0);
    size_t total = deps.size();
    auto done = std::make_shared<std::function<void()>>(std::move(OnFinish));
    S().resolvingAsync.insert(bundleName);
    for (auto& dep : deps) {
        auto arrived = [count, total, done](std::shared_ptr<AssetBundle>) {
            if (++*count == total && *done)
                (*done)();
        };
        if (S().resolvingAsync.count(dep)) {
            // A cycle in the manifest: the bundle is already being requested further up this chain.
            arrived(nullptr);
            continue;
        }
        GetBundleAsync(dep, arrived);
    }
    S().resolvingAsync.erase(bundleName);
}

// Failure to open or read the bundle reaches the callback as null and is logged, rather than
// thrown. A cached bundle is delivered before this call returns, so callers must be ready for the
// callback to run immediately.
void AssetBundleUtils::GetBundleAsync(const std::string& bundleName, BundleCallback onFinish) {
    if (auto b = Cached(bundleName)) {
        if (onFinish)
            onFinish(b);
        return;
    }
    auto it = S().pending.find(bundleName);
    if (it != S().pending.end()) {
        it->second.push_back(std::move(onFinish));
        return;
    }
    // The entry is made before the dependencies are requested, so a request for the same name
    // arising meanwhile joins it.
    S().pending[bundleName].push_back(std::move(onFinish));
    LoadDependenceAsync(bundleName, [bundleName] {
        std::string path = BundlePath(bundleName);
        std::shared_ptr<SafeStream> stream;
        try {
            ++S().opens;
            stream = std::make_shared<SafeStream>(path, FileMode::Open, FileAccess::Read, FileShare::None,
                                                  4096, true);
        } catch (const std::exception& e) {
            LogUtil::LogErrorFormat("async load of bundle '{0}' failed: {1}", bundleName, e.what());
            FinishAsync(bundleName, nullptr);
            return;
        }
        Loom::Current();
        // The job only reads the bundle; the stream is captured by shared pointer so that it
        // outlives this callback.
        kb::engine::Jobs::Run([bundleName, path, stream] {
            auto bundle = AssetBundle::LoadFromStream(*stream, path);
            Loom::QueueOnMainThread([bundleName, bundle, stream] {
                if (!bundle)
                    LogUtil::LogErrorFormat("async load of bundle '{0}' failed: not a bundle", bundleName);
                FinishAsync(bundleName, bundle);
                stream->Close();
            });
        });
    });
}

int AssetBundleUtils::fileOpenCount() {
    return S().opens;
}

void AssetBundleUtils::ResetForTests() {
    // Drops the manifest and hashes too, and discards waiting callbacks without running them.
    S() = {};
}

} // namespace Kestro
