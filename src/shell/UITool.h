#pragma once
// Loading of UI packages by name, once each: from the package's asset bundle (the name in lower case)
// or from a folder (UI_DIR + dirOffset + name). Callers asking while a package loads wait for it with
// the first caller; every waiting callback runs, in order, once the package is there. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kb {

namespace engine {
class AssetBundle;
}

class UITool {
public:
    // loaded: whether the package is there. A failed package is not recorded, so a later call tries again.
    using Callback = std::function<void(bool loaded)>;

    // Folder prefix of packages loaded without bundles; start-up sets it to "UI/".
    static std::string UI_DIR;

    // onComplete runs at once for a loaded package, otherwise on a later frame of UI time. A package
    // that cannot be loaded is logged and every waiting callback runs with false.
    static void LoadUIPackage(const std::string& packageName, Callback onComplete,
                              bool needDisposeWhenRestart = false, const std::string& dirOffset = {},
                              bool useAssetBundle = true);
    // The package goes from the toolkit (freed with its pictures once no object shows it) and the
    // asset bundle it was read from is unloaded, so the bundle cache keeps none of its bytes.
    static void RemovePackage(const std::string& packageName);
    static bool IsLoaded(const std::string& packageName);
    static bool IsLoading(const std::string& packageName);
    // Packages recorded as to be removed when the game restarts.
    static std::vector<std::string> PackagesToDisposeWhenRestart();

    // Tests: forget every record (the packages themselves stay with the toolkit).
    static void Reset();

private:
    static void Finish(const std::string& packageName, bool loaded, bool needDisposeWhenRestart);
    static std::map<std::string, bool> _dicLoadedPackage;
    struct Waiting {
        std::vector<Callback> callbacks;
        std::vector<const void*> ids; // identity of each callback, so one is not queued twice
    };
    static std::map<std::string, Waiting> _dicLoadingCallBack;
    static std::map<std::string, std::weak_ptr<engine::AssetBundle>> _bundleOfPackage;
};

} // namespace kb
