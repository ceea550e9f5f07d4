/*
 * Keeps the record of which UI packages are loaded, loading or backed by a bundle. A load request
 * either answers at once, joins the waiting entry of a load already running, or creates that entry
 * and starts one of three routes: toolkit lookup, bundle or folder. The three routes end in
 * Finish, which takes the waiting entry out, records a success and then runs the callbacks. The
 * entry has to exist before a route starts, because Finish finds its callers only there.
 */
#include "shell/UITool.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/AssetBundleUtils.h"
#include "platform/ui/GTween.h"
#include "platform/ui/UIBundle.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb {

std::string UITool::UI_DIR;
// A key's presence means loaded; the value only says whether the package goes when the game
// restarts.
std::map<std::string, bool> UITool::_dicLoadedPackage;
std::map<std::string, UITool::Waiting> UITool::_dicLoadingCallBack;
// Weak, so this record alone does not keep a bundle alive after its other owners let it go.
std::map<std::string, std::weak_ptr<engine::AssetBundle>> UITool::_bundleOfPackage;

namespace {
// A callback's identity: the address of its target when it is a plain function, else none (lambdas
// are distinct callers).
const void* IdentityOf(const UITool::Callback& cb) {
    // An empty callback has no target either, so it also gets no identity.
    if (auto* fp = cb.target<void (*)(bool)>())
        return reinterpret_cast<const void*>(*fp);
    return nullptr;
}
} // namespace

void UITool::LoadUIPackage(const std::string& packageName, Callback onComplete, bool needDisposeWhenRestart,
                           const std::string& dirOffset, bool useAssetBundle) {
    // The flag recorded by the first load stays: needDisposeWhenRestart of a later call is not
    // looked at, here or when joining a running load.
    if (_dicLoadedPackage.count(packageName)) {
        if (onComplete)
            onComplete(true);
        return;
    }
    if (auto it = _dicLoadingCallBack.find(packageName); it != _dicLoadingCallBack.end()) {
        // Read before the move below, which would leave nothing to identify. A null identity is
        // never matched, so two lambdas both wait, while the same plain function passed twice is
        // called once.
        const void* id = IdentityOf(onComplete);
        if (id && std::find(it->second.ids.begin(), it->second.ids.end(), id) != it->second.ids.end())
            return;
        it->second.callbacks.push_back(std::move(onComplete));
        it->second.ids.push_back(id);
        return;
    }
    Waiting& w = _dicLoadingCallBack[packageName];
    w.ids.push_back(IdentityOf(onComplete));
    w.callbacks.push_back(std::move(onComplete));

    if (ui::UIPackage::GetByName(packageName)) {
        // Already added to the toolkit by someone else: only the record is missing.
        ui::Timers::CallLater(
            0, [packageName, needDisposeWhenRestart] { Finish(packageName, true, needDisposeWhenRestart); });
        return;
    }
    if (useAssetBundle) {
        // Package "Common" is read from bundle "common". The cast to unsigned char matters because
        // tolower is undefined for negative char values.
        std::string bundleName = packageName;
        std::transform(bundleName.begin(), bundleName.end(), bundleName.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        Kestro::AssetBundleUtils::GetBundleAsync(
            bundleName,
            [packageName, bundleName, needDisposeWhenRestart](std::shared_ptr<engine::AssetBundle> b) {
                bool ok = false;
                if (!b)
                    Kestro::LogUtil::LogErrorFormat("@UITool bundle {0} of package {1} could not be loaded",
                                                    bundleName, packageName);
                else
                    ok = ui::AddPackageFromBundle(packageName, *b) != nullptr;
                // Stored before Finish, so a callback that removes the package right away finds
                // the bundle to unload.
                if (ok)
                    _bundleOfPackage[packageName] = b;
                Finish(packageName, ok, needDisposeWhenRestart);
            });
        return;
    }
    // Built now and captured by value: with UI_DIR "UI/", no offset and package "Home" it is
    // "UI/Home", whatever UI_DIR becomes before the next frame.
    std::string folder = UI_DIR + dirOffset + packageName;
    // Read on the next UI frame, so callers see the same order of events as with a bundle.
    ui::Timers::CallLater(0, [packageName, folder, needDisposeWhenRestart] {
        // Looked up again, as the package may have been added to the toolkit since the request.
        bool ok = ui::UIPackage::GetByName(packageName) || ui::UIPackage::AddPackage(folder) != nullptr;
        if (!ok)
            Kestro::LogUtil::LogErrorFormat("@UITool package {0} could not be loaded from {1}", packageName,
                                            folder);
        Finish(packageName, ok, needDisposeWhenRestart);
    });
}

void UITool::Finish(const std::string& packageName, bool loaded, bool needDisposeWhenRestart) {
    auto it = _dicLoadingCallBack.find(packageName);
    std::vector<Callback> callbacks;
    if (it != _dicLoadingCallBack.end()) {
        // The callbacks are moved out and the entry erased before one runs. A callback may then
        // ask for the same package again: after a success it is answered at once, after a failure
        // it starts a new load instead of joining a finished one.
        callbacks = std::move(it->second.callbacks);
        _dicLoadingCallBack.erase(it);
    }
    if (loaded)
        _dicLoadedPackage[packageName] = needDisposeWhenRestart;
    for (auto& cb : callbacks)
        if (cb)
            cb(loaded);
}

void UITool::RemovePackage(const std::string& packageName) {
    _dicLoadedPackage.erase(packageName);
    ui::UIPackage::RemovePackage(packageName);
    // The package took every entry it needs; the cached bundle would keep all of them a second time.
    if (auto it = _bundleOfPackage.find(packageName); it != _bundleOfPackage.end()) {
        // The lock fails when the bundle is already gone; then only the record is erased.
        if (auto bundle = it->second.lock())
            bundle->Unload();
        _bundleOfPackage.erase(it);
    }
}

bool UITool::IsLoaded(const std::string& packageName) {
    // Tests for the key, not its value: a package stored with false is loaded too.
    return _dicLoadedPackage.count(packageName) != 0;
}

bool UITool::IsLoading(const std::string& packageName) {
    return _dicLoadingCallBack.count(packageName) != 0;
}

std::vector<std::string> UITool::PackagesToDisposeWhenRestart() {
    std::vector<std::string> out;
    for (auto& [name, dispose] : _dicLoadedPackage)
        if (dispose)
            out.push_back(name);
    return out;
}

void UITool::Reset() {
    _dicLoadedPackage.clear();
    _dicLoadingCallBack.clear();
    _bundleOfPackage.clear();
}

} // namespace kb
