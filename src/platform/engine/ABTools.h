#pragma once
// The bundle copy routine and the scene component that places one object from a bundle under a parent.
#include <functional>
#include <string>

#include "platform/engine/Object.h"

namespace ABTools::Runtime {

class Utils {
public:
    // The app's persistent data folder.
    static std::string WritablePath();
    // Copies one file, given relative to the streaming-assets folder, to the same relative path under
    // the persistent data folder (through a temporary file, so a cut-off copy never looks whole).
    // OnFinish(written) runs on the main thread; written is false when nothing was written.
    static void CopySteamToLocal(const std::string& path, std::function<void(bool written)> OnFinish);
    // The same copy at once, on the calling thread; false (logged) when nothing was written.
    static bool CopySteamToLocalNow(const std::string& path);
    // The source URI for a path relative to the streaming-assets folder.
    static std::string SourceUri(const std::string& path);
};

class AssetLoader : public kb::engine::Component {
public:
    AssetLoader(std::string assetName, std::string bundleName, kb::engine::GameObject* root)
        : assetName_(std::move(assetName)), bundleName_(std::move(bundleName)), root_(root) {}
    void Awake() override;
    kb::engine::GameObject* placed() const { return placed_; }

private:
    std::string assetName_;
    std::string bundleName_;
    kb::engine::GameObject* root_;
    kb::engine::GameObject* placed_ = nullptr;
};

} // namespace ABTools::Runtime
