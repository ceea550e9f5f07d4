#pragma once
// Where bundles come from and how they are cached. The app package ships the bundles in
// StreamingAssets/Android/ with the manifest bundle "Android"; at start-up CopyBundlesToLocal copies
// every bundle whose hash changed to the private data folder (<data>/Android/), and every later load
// reads that private copy through SafeStream. Loaded bundles are cached by name. Main thread only.
//
// Choices of this game: a bundle's hash is recorded only once its copy has been written whole and its
// content matches the manifest's hash (a copy that failed, was cut off or came from a damaged app
// package is redone at the next start). Beside the hash, the copy's length and content digest (MD5 of
// the unscrambled bytes) are recorded under "KEY_BUNDLE_COPY"; a copy is trusted only while its file
// still has both, so a truncated, altered or missing private copy is copied again. A private copy that
// fails to load is copied again from the app package and loaded once more; when that fails too, its
// record is dropped (so the next start copies it afresh) and the load fails. A failed asynchronous load
// is logged and calls back with nullptr; a request for a bundle whose asynchronous load is under way
// waits for that load.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/engine/AssetBundle.h"

namespace Kestro {

// The game's bundles; a bundle is named by the member's name.
enum class BundleName { appinit, audio, common, data, game, home, preload, puzzle, shop, anim, anim_shared };
std::string_view ToString(BundleName name);
inline constexpr int kBundleNameCount = 11;

// A synchronous load whose bundle file is missing or unreadable.
class BundleLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AssetBundleUtils {
public:
    static constexpr const char* Platform = "Android";
    static constexpr const char* kHashKey = "KEY_BUNDLE_HASH";
    static constexpr const char* kCopyKey = "KEY_BUNDLE_COPY";

    // What a private copy held when it was written.
    struct CopyRecord {
        uint64_t length = 0;
        std::string digest; // MD5 of the unscrambled bytes, 32 lower-case hexadecimal digits
    };

    static std::string steamingFolder(); // streaming assets / "Android"
    static std::string assetFolder();    // persistent data / "Android"

    static void CopyBundlesToLocal(std::function<void()> onFinish);
    static std::shared_ptr<kb::engine::AssetBundleManifest> GetManifest();

    // Throws BundleLoadError when the file (or a dependency's) is missing or not a bundle.
    static std::shared_ptr<kb::engine::AssetBundle> GetBundle(const std::string& bundleName);
    static void GetBundleAsync(const std::string& bundleName,
                               std::function<void(std::shared_ptr<kb::engine::AssetBundle>)> onFinish);
    static void LoadDependence(const std::string& bundleName);
    static void LoadDependenceAsync(const std::string& bundleName, std::function<void()> OnFinish);

    // The asset, or nullptr when the bundle has none of that name. Throws like GetBundle.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& assetName, const std::string& bundleName,
                                   bool isUnload = false) {
        auto bundle = GetBundle(bundleName);
        auto asset = bundle->LoadAsset<T>(assetName);
        if (isUnload)
            bundle->Unload();
        return asset;
    }
    template <class T>
    static std::shared_ptr<T> Load(const std::string& assetName, BundleName bundleName,
                                   bool isUnload = false) {
        return Load<T>(assetName, std::string(ToString(bundleName)), isUnload);
    }
    template <class T>
    static void LoadAsync(const std::string& assetName, const std::string& bundleName,
                          std::function<void(std::shared_ptr<T>)> onFinish, bool isUnload = false) {
        GetBundleAsync(bundleName, [assetName, isUnload, onFinish = std::move(onFinish)](
                                       std::shared_ptr<kb::engine::AssetBundle> bundle) {
            std::shared_ptr<T> asset;
            if (bundle) {
                asset = bundle->LoadAsset<T>(assetName);
                if (isUnload)
                    bundle->Unload();
            }
            if (onFinish)
                onFinish(asset);
        });
    }
    template <class T>
    static void LoadAsync(const std::string& assetName, BundleName bundleName,
                          std::function<void(std::shared_ptr<T>)> onFinish, bool isUnload = false) {
        LoadAsync<T>(assetName, std::string(ToString(bundleName)), std::move(onFinish), isUnload);
    }

    static void LoadHashDic();
    static void SaveHashDic();
    static bool CheckFileHash(const std::string& bundleName, const std::string& hash);
    static const std::map<std::string, std::string>& hashTable();
    static const std::map<std::string, CopyRecord>& copyTable();
    // MD5 of a scrambled bundle file's unscrambled bytes and its length; "" when it cannot be read.
    static std::string ContentDigest(const std::string& path, uint64_t* length = nullptr);
    // Whether the private copy of bundleName still has the length and digest recorded when it was
    // written; why says what differs.
    static bool VerifyCopy(const std::string& bundleName, std::string* why = nullptr);

    // Bundle files opened so far (cache misses); lets tests see when a file is read again.
    static int fileOpenCount();
    // Forgets cache, manifest and hash table (tests).
    static void ResetForTests();

private:
    // Reads the private copy on a worker; a failure copies it again and reads once more (isRetry).
    static void LoadPrivateCopyAsync(const std::string& bundleName, bool isRetry);
};

} // namespace Kestro
