/*
 * Copies bundles from the app package to a private folder at start-up and loads them from there,
 * synchronously or through a worker. All paths share the one State behind S(): the saved hash and
 * copy tables, the cache of loaded bundles and the lists of waiting callbacks. A request looks in
 * the cache, checks the name, loads the dependencies and then reads the private copy through
 * SafeStream. When that read fails, the file is copied again and read a second time, and a second
 * failure ends the request. CopyBundlesToLocal loads the saved tables itself, so it belongs before
 * the first request that may have to save them.
 */
#include "platform/engine/AssetBundleUtils.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/ABTools.h"
#include "platform/engine/Application.h"
#include "platform/engine/Jobs.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/SafeStream.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/MD5Util.h"
#include "util/SafePath.h"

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
    // Reached only by a value that is no enumerator, such as static_cast<BundleName>(11), since
    // the enumerators run from 0 to 10. The switch has no default label, so a compiler that warns
    // about unhandled enumerators reports a new one here.
    return "";
}

namespace {
using BundleCallback = std::function<void(std::shared_ptr<AssetBundle>)>;
struct State {
    // Bundle name to manifest hash, entered by RecordCopy once the copy's digest equals that hash.
    // A missing entry makes the next start copy the bundle again.
    std::map<std::string, std::string> hashes;
    // Length and digest as last measured on the written file. An entry can exist without one in
    // hashes, namely when the content did not match the manifest.
    std::map<std::string, AssetBundleUtils::CopyRecord> copies;
    std::map<std::string, std::shared_ptr<AssetBundle>> cache;
    // An entry exists from the first asynchronous request until FinishAsync, and its presence is
    // what tells later requests to wait instead of reading the file again.
    std::map<std::string, std::vector<BundleCallback>> pending; // asynchronous loads under way
    std::set<std::string> loadingSync;                          // guards against dependency cycles
    std::set<std::string> resolvingAsync;                       // the same for asynchronous requests
    std::shared_ptr<AssetBundleManifest> manifest;
    int opens = 0;
};
// A function-local static, built at the first call, so other static objects may use it whatever
// order their files are initialised in.
State& S() {
    static State s;
    return s;
}

// An entry whose bundle is no longer loaded counts as a miss, so a bundle unloaded through Load's
// isUnload is read again and its cache entry replaced.
std::shared_ptr<AssetBundle> Cached(const std::string& name) {
    auto it = S().cache.find(name);
    if (it != S().cache.end() && it->second && it->second->isLoaded())
        return it->second;
    return nullptr;
}

// The private copy of `name`; "" for a name that would leave the bundle folder (checked, not logged).
std::string BundlePath(const std::string& name) {
    return Kestro::SafePath::Check(AssetBundleUtils::assetFolder(), name).value_or(std::string());
}

// Without a manifest the list is empty, so a bundle is still tried on its own instead of failing
// here.
std::vector<std::string> Dependencies(const std::string& name) {
    auto m = AssetBundleUtils::GetManifest();
    return m ? m->GetAllDependencies(name) : std::vector<std::string>{};
}

// Ends an asynchronous request for everyone waiting on it. A null bundle is passed on but not
// cached, so a later request starts a new attempt.
void FinishAsync(const std::string& name, std::shared_ptr<AssetBundle> bundle) {
    // The list is taken out and its entry erased before any callback runs. A callback may ask for
    // the same bundle again; it must then find the cache or start a new load, not append to the
    // list being walked here.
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

std::string ManifestHash(const std::string& name) {
    auto m = AssetBundleUtils::GetManifest();
    return m ? m->GetAssetBundleHash(name) : std::string{};
}

// Records what the private copy of `name` now holds. Its hash is recorded only when the content is what
// the manifest says, so a copy of a damaged app-package bundle is made again at the next start.
void RecordCopy(const std::string& name, const std::string& hash) {
    AssetBundleUtils::CopyRecord rec;
    rec.digest = AssetBundleUtils::ContentDigest(BundlePath(name), &rec.length);
    // The digest is empty when the file cannot be read, and then neither table may keep a
    // statement about it.
    if (rec.digest.empty()) {
        S().copies.erase(name);
        S().hashes.erase(name);
    } else if (rec.digest != hash) {
        LogUtil::LogErrorFormat("bundle '{0}' of the app package does not match its manifest hash; it is "
                                "copied again at the next start",
                                name);
        S().copies[name] = rec;
        S().hashes.erase(name);
    } else {
        S().copies[name] = rec;
        S().hashes[name] = hash;
    }
    AssetBundleUtils::SaveHashDic();
}

// A bundle that would not load even from a fresh copy: nothing about it is trusted any more.
void GiveUp(const std::string& name, const std::string& error) {
    LogUtil::LogErrorFormat("bundle '{0}' cannot be loaded even from a fresh copy: {1}", name, error);
    // The sum makes both erase calls run, where || would skip the second after a hit in the first.
    // The tables are written out only if one of them changed.
    bool known = S().hashes.erase(name) + S().copies.erase(name) > 0;
    if (known)
        AssetBundleUtils::SaveHashDic();
}

// The form the copy functions take: relative, with the platform folder in front, so "audio"
// becomes "Android/audio".
std::string CopyPath(const std::string& name) {
    return (fs::path(AssetBundleUtils::Platform) / name).string();
}

// The private copy of `name`, read through SafeStream; nullptr with the reason in `error`.
std::shared_ptr<AssetBundle> ReadPrivateCopy(const std::string& name, bool async, std::string& error) {
    std::string path = BundlePath(name);
    if (path.empty()) {
        error = "the bundle name '" + name + "' leaves the bundle folder";
        return nullptr;
    }
    // Counted before the stream is built, so an attempt that fails to open counts too.
    ++S().opens;
    std::unique_ptr<SafeStream> stream;
    try {
        stream = std::make_unique<SafeStream>(path, FileMode::Open, FileAccess::Read, FileShare::None, 4096,
                                              async);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    auto bundle = AssetBundle::LoadFromStream(*stream, path);
    // Closed before returning, because after a failed load the caller copies a new file to this
    // same path, and the stream was opened with FileShare::None.
    stream->Close();
    if (!bundle)
        error = "'" + path + "' is not a readable asset bundle";
    return bundle;
}

// The private bundle folder, made when missing. Something else in its place (a file left by a tool, a
// broken link) is set aside, so the copies can be made again; false, with the true reason in the
// log, when the folder cannot be had.
bool EnsureBundleFolder() {
    const fs::path folder = AssetBundleUtils::assetFolder();
    std::error_code ec;
    // symlink_status looks at the link itself while status follows it. For a broken link status
    // finds nothing but symlink_status still finds the link, so it gets renamed below; otherwise
    // it would stay in the way of create_directories.
    auto status = fs::symlink_status(folder, ec);
    if (fs::is_directory(fs::status(folder, ec)))
        return true;
    if (fs::exists(status)) {
        // The time in milliseconds keeps the names apart when this happens more than once:
        // "Android" becomes "Android.not-a-folder-" and the number.
        auto aside = folder;
        aside += ".not-a-folder-" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count());
        fs::rename(folder, aside, ec);
        if (ec) {
            LogUtil::LogErrorFormat("the bundle folder {0} is not a folder and cannot be set aside: {1}",
                                    folder.string(), ec.message());
            return false;
        }
        LogUtil::LogWarningFormat("the bundle folder {0} was not a folder; set aside as {1}, the bundles are "
                                  "copied again",
                                  folder.string(), aside.string());
    }
    fs::create_directories(folder, ec);
    if (ec) {
        LogUtil::LogErrorFormat("the bundle folder {0} cannot be made: {1}", folder.string(), ec.message());
        return false;
    }
    return true;
}

void WarnRepair(const std::string& name, const std::string& error) {
    LogUtil::LogWarningFormat("bundle '{0}' cannot be loaded ({1}); copying it again from the app package",
                              name, error);
}
} // namespace

std::string AssetBundleUtils::steamingFolder() {
    return (fs::path(kb::engine::Application::streamingAssetsPath()) / Platform).string();
}
std::string AssetBundleUtils::assetFolder() {
    return (fs::path(kb::engine::Application::persistentDataPath()) / Platform).string();
}

// Fills both tables from PlayerPrefs. If the hash text is absent or unusable, it returns before
// touching either table, so on a first start both stay empty and every bundle is copied.
void AssetBundleUtils::LoadHashDic() {
    std::string text = kb::engine::PlayerPrefs::GetString(kHashKey, "");
    if (text.empty())
        return;
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // test catches.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogUtil::LogErrorFormat("{0} is not a JSON object; every bundle will be copied again", kHashKey);
        return;
    }
    std::map<std::string, std::string> table;
    for (auto& [k, v] : j.items())
        if (v.is_string())
            table[k] = v.get<std::string>();
    S().hashes = std::move(table);

    // Unusable copy records are not reported: without a record VerifyCopy fails, and the bundle is
    // simply copied again.
    auto c = nlohmann::json::parse(kb::engine::PlayerPrefs::GetString(kCopyKey, ""), nullptr, false);
    S().copies.clear();
    if (c.is_object()) {
        for (auto& [k, v] : c.items()) {
            // A negative or fractional length, or a digest that is no string, drops that one
            // entry, so the typed get calls below cannot throw.
            if (v.is_object() && v.contains("length") && v["length"].is_number_unsigned() &&
                v.contains("digest") && v["digest"].is_string())
                S().copies[k] = {v["length"].get<uint64_t>(), v["digest"].get<std::string>()};
        }
    }
}

void AssetBundleUtils::SaveHashDic() {
    // Started as an object on purpose: a default json value would be written as "null" for an
    // empty table, which LoadHashDic would then report as an error.
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : S().hashes)
        j[k] = v;
    kb::engine::PlayerPrefs::SetString(kHashKey, j.dump());
    nlohmann::json c = nlohmann::json::object();
    for (auto& [k, v] : S().copies)
        c[k] = {{"length", v.length}, {"digest", v.digest}};
    kb::engine::PlayerPrefs::SetString(kCopyKey, c.dump());
    kb::engine::PlayerPrefs::Save();
}

// Compares with the recorded hash alone and does not touch the file; VerifyCopy is what reads the
// content.
bool AssetBundleUtils::CheckFileHash(const std::string& bundleName, const std::string& hash) {
    auto it = S().hashes.find(bundleName);
    return it != S().hashes.end() && it->second == hash;
}

const std::map<std::string, std::string>& AssetBundleUtils::hashTable() {
    return S().hashes;
}

const std::map<std::string, AssetBundleUtils::CopyRecord>& AssetBundleUtils::copyTable() {
    return S().copies;
}

// Reads the file in 64 KiB pieces, so a large bundle is never held in memory whole. The length is
// set only on success, and an empty file succeeds with length 0.
std::string AssetBundleUtils::ContentDigest(const std::string& path, uint64_t* length) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    Kestro::MD5Stream md5;
    std::vector<uint8_t> buf(64 * 1024);
    uint64_t total = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
        // The last read usually comes up short and puts the stream in a failed state, yet its
        // bytes still count. A file of 100000 bytes gives 65536, then 34464, and the loop ends.
        auto n = static_cast<size_t>(in.gcount());
        if (n == 0)
            break;
        SafeStream::Unscramble(buf.data(), n);
        md5.Update(buf.data(), n);
        total += n;
    }
    // Tells a read error from the normal end of file; a digest over part of the content must not
    // be returned.
    if (in.bad())
        return {};
    std::string out = md5.HexDigest();
    if (length)
        *length = total;
    return out;
}

// Tests from cheap to dear: the record, then the file size, then a digest over the whole file.
// CopyBundlesToLocal runs it on other threads, so it must go on reading the shared state without
// changing it.
bool AssetBundleUtils::VerifyCopy(const std::string& bundleName, std::string* why) {
    auto fail = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    auto it = S().copies.find(bundleName);
    if (it == S().copies.end())
        return fail("nothing recorded about the copy");
    std::error_code ec;
    auto size = fs::file_size(BundlePath(bundleName), ec);
    if (ec)
        return fail("the copy is missing");
    if (size != it->second.length)
        return fail("the copy has " + std::to_string(size) + " bytes, " + std::to_string(it->second.length) +
                    " were written");
    if (ContentDigest(BundlePath(bundleName)) != it->second.digest)
        return fail("the copy's content changed");
    return true;
}

void AssetBundleUtils::CopyBundlesToLocal(std::function<void()> onFinish) {
    LoadHashDic();
    EnsureBundleFolder();
    auto manifest = GetManifest();
    struct Copy {
        std::string bundle;
        std::string hash;
        int written = 0; // the bundle file and its ".manifest"
    };
    auto copies = std::make_shared<std::vector<Copy>>();
    std::vector<std::pair<std::string, size_t>> files; // file name, index into copies
    if (manifest) {
        // Every trusted copy is read through once for its digest; the copies are read side by side
        // (the records are only read meanwhile), or one after another where no thread can be had.
        struct Check {
            std::string name, hash;
            std::future<std::pair<bool, std::string>> verdict;
        };
        std::vector<Check> checks;
        // Starts a check for each bundle whose recorded hash is still the manifest's. The others
        // get no verdict and are copied without being read.
        for (auto& name : manifest->GetAllAssetBundles()) {
            // Checked before anything is read or written: a name such as "../../x" is refused.
            if (!Kestro::SafePath::Inside(assetFolder(), name, "bundle") ||
                !Kestro::SafePath::Inside(assetFolder(), name + ".manifest", "bundle manifest"))
                continue;
            Check c{name, manifest->GetAssetBundleHash(name), {}};
            if (CheckFileHash(c.name, c.hash))
                c.verdict = std::async(std::launch::async | std::launch::deferred, [name = c.name] {
                    std::string why;
                    bool ok = VerifyCopy(name, &why);
                    return std::make_pair(ok, why);
                });
            checks.push_back(std::move(c));
        }
        // get() waits for each check in turn. After this loop no check is left that reads the copy
        // table, so from here on it may be changed.
        for (auto& c : checks) {
            const std::string& name = c.name;
            const std::string& hash = c.hash;
            if (c.verdict.valid()) {
                auto [ok, why] = c.verdict.get();
                if (ok)
                    continue;
                LogUtil::LogWarningFormat("private copy of bundle '{0}' cannot be trusted ({1}); copying it "
                                          "again",
                                          name, why);
            }
            // The two files of a bundle share the index of one Copy entry, for example ("audio",
            // 0) and ("audio.manifest", 0). An index stays right when the vector grows, where a
            // pointer would not.
            copies->push_back({name, hash, 0});
            files.emplace_back(name, copies->size() - 1);
            files.emplace_back(name + ".manifest", copies->size() - 1);
        }
    } else {
        LogUtil::LogError("no bundle manifest in the app package; nothing copied");
    }
    SaveHashDic();
    // With nothing to copy no callback would ever arrive, so onFinish has to be called here.
    if (files.empty()) {
        if (onFinish)
            onFinish();
        return;
    }
    // The counter and onFinish are shared by all callbacks, and total is fixed before the first
    // copy starts. Three bundles give 6 files, and the sixth answer calls onFinish whether or not
    // its copy succeeded.
    auto finished = std::make_shared<size_t>(0);
    size_t total = files.size();
    auto done = std::make_shared<std::function<void()>>(std::move(onFinish));
    for (auto& [file, index] : files) {
        size_t i = index;
        ABTools::Runtime::Utils::CopySteamToLocal((fs::path(Platform) / file).string(),
                                                  [copies, i, finished, total, done](bool written) {
                                                      Copy& c = (*copies)[i];
                                                      // Recorded only now, so a copy that failed or was
                                                      // cut off is redone at the next start.
                                                      if (written && ++c.written == 2)
                                                          RecordCopy(c.bundle, c.hash);
                                                      if (++*finished == total && *done)
                                                          (*done)();
                                                  });
    }
}

// The manifest is read straight from the app package, not from a private copy, and kept once
// found. A failed attempt is not remembered, so the next call tries again.
std::shared_ptr<AssetBundleManifest> AssetBundleUtils::GetManifest() {
    if (S().manifest)
        return S().manifest;
    // The manifest bundle has the same name as its folder, so the path ends in "Android/Android".
    std::string path = (fs::path(steamingFolder()) / Platform).string();
    auto bundle = AssetBundle::LoadFromFile(path);
    if (!bundle)
        return nullptr;
    S().manifest = bundle->LoadAsset<AssetBundleManifest>(AssetBundleManifest::kAssetName);
    if (!S().manifest)
        LogUtil::LogErrorFormat("manifest bundle {0} has no {1}", path, AssetBundleManifest::kAssetName);
    return S().manifest;
}

// Loads the dependencies first, then the bundle. A dependency that cannot be loaded throws out of
// here before this bundle's own file is opened.
std::shared_ptr<AssetBundle> AssetBundleUtils::GetBundle(const std::string& bundleName) {
    if (auto b = Cached(bundleName))
        return b;
    if (!Kestro::SafePath::Inside(assetFolder(), bundleName, "bundle"))
        throw BundleLoadError("the bundle name '" + bundleName + "' leaves the bundle folder");
    // Marks the name while its dependencies load. If A needs B and B needs A, the load of B skips
    // A, B completes, and then A does.
    S().loadingSync.insert(bundleName);
    try {
        LoadDependence(bundleName);
    } catch (...) {
        // The mark must go on this path too, or a later load would skip this bundle as a
        // dependency although nobody is loading it.
        S().loadingSync.erase(bundleName);
        throw;
    }
    S().loadingSync.erase(bundleName);
    std::string error;
    auto bundle = ReadPrivateCopy(bundleName, false, error);
    if (!bundle) {
        WarnRepair(bundleName, error);
        EnsureBundleFolder();
        // The result of copying the ".manifest" file is not looked at, since loading needs just
        // the bundle. If the bundle itself cannot be copied, error still holds the reason from the
        // first read.
        if (ABTools::Runtime::Utils::CopySteamToLocalNow(CopyPath(bundleName))) {
            ABTools::Runtime::Utils::CopySteamToLocalNow(CopyPath(bundleName + ".manifest"));
            RecordCopy(bundleName, ManifestHash(bundleName));
            bundle = ReadPrivateCopy(bundleName, false, error);
        }
        if (!bundle) {
            GiveUp(bundleName, error);
            throw BundleLoadError(error);
        }
    }
    bundle->SetName(bundleName);
    S().cache[bundleName] = bundle;
    return bundle;
}

void AssetBundleUtils::LoadDependence(const std::string& bundleName) {
    for (auto& dep : Dependencies(bundleName)) {
        if (S().loadingSync.count(dep))
            continue; // a cycle in the manifest; the bundle is on its way
        GetBundle(dep);
    }
}

// Calls OnFinish once every dependency has answered. A dependency that failed answers with nullptr
// and counts like the others, so unlike GetBundle the bundle is then still tried.
void AssetBundleUtils::LoadDependenceAsync(const std::string& bundleName, std::function<void()> OnFinish) {
    auto deps = Dependencies(bundleName);
    if (deps.empty()) {
        if (OnFinish)
            OnFinish();
        return;
    }
    auto count = std::make_shared<size_t>(0);
    size_t total = deps.size();
    auto done = std::make_shared<std::function<void()>>(std::move(OnFinish));
    S().resolvingAsync.insert(bundleName);
    for (auto& dep : deps) {
        auto arrived = [count, total, done](std::shared_ptr<AssetBundle>) {
            if (++*count == total && *done)
                (*done)();
        };
        // Requests for dependencies nest inside this loop, so a name in the set belongs to a
        // caller further out. Waiting for it would never end: with A and B needing each other, B
        // would wait in A's list while A waits for B.
        if (S().resolvingAsync.count(dep)) {
            // A cycle in the manifest: the bundle is already being requested further up this chain.
            arrived(nullptr);
            continue;
        }
        GetBundleAsync(dep, arrived);
    }
    S().resolvingAsync.erase(bundleName);
}

void AssetBundleUtils::GetBundleAsync(const std::string& bundleName, BundleCallback onFinish) {
    if (auto b = Cached(bundleName)) {
        if (onFinish)
            onFinish(b);
        return;
    }
    if (!Kestro::SafePath::Inside(assetFolder(), bundleName, "bundle")) {
        if (onFinish)
            onFinish(nullptr);
        return;
    }
    auto it = S().pending.find(bundleName);
    if (it != S().pending.end()) {
        it->second.push_back(std::move(onFinish));
        return;
    }
    // The entry must exist before the dependencies are requested: with none to load,
    // LoadDependenceAsync calls back at once. An empty onFinish is stored too, and FinishAsync
    // skips it.
    S().pending[bundleName].push_back(std::move(onFinish));
    LoadDependenceAsync(bundleName, [bundleName] { LoadPrivateCopyAsync(bundleName, false); });
}

// Opens the file on the calling thread, parses it on a worker and returns to the main thread to
// finish. isRetry limits the repair to one round: the first failure copies and calls this again
// with true, the second gives up.
void AssetBundleUtils::LoadPrivateCopyAsync(const std::string& bundleName, bool isRetry) {
    std::string path = BundlePath(bundleName);
    std::shared_ptr<SafeStream> stream;
    auto failed = [bundleName, isRetry](const std::string& error) {
        if (isRetry) {
            GiveUp(bundleName, error);
            FinishAsync(bundleName, nullptr);
            return;
        }
        WarnRepair(bundleName, error);
        EnsureBundleFolder();
        ABTools::Runtime::Utils::CopySteamToLocal(CopyPath(bundleName), [bundleName](bool written) {
            if (written)
                RecordCopy(bundleName, ManifestHash(bundleName));
            // Runs even if nothing was written. The second read then decides, and if it fails the
            // waiting callbacks get their nullptr through the same path.
            LoadPrivateCopyAsync(bundleName, true);
        });
    };
    try {
        ++S().opens;
        stream =
            std::make_shared<SafeStream>(path, FileMode::Open, FileAccess::Read, FileShare::None, 4096, true);
    } catch (const std::exception& e) {
        failed(e.what());
        return;
    }
    // Called before the job starts, because the job itself calls Loom::QueueOnMainThread from the
    // worker.
    Loom::Current();
    kb::engine::Jobs::Run([bundleName, path, stream, failed] {
        auto bundle = AssetBundle::LoadFromStream(*stream, path);
        // The cache, the tables and the waiting callbacks belong to the main thread, so the worker
        // hands over its result and touches none of them.
        Loom::QueueOnMainThread([bundleName, bundle, stream, path, failed] {
            // Closed before failed can run, since failed starts a new copy to the same path. The
            // captured shared pointer keeps the stream alive until then.
            stream->Close();
            if (!bundle) {
                failed("'" + path + "' is not a readable asset bundle");
                return;
            }
            FinishAsync(bundleName, bundle);
        });
    });
}

// Counts attempts to read private copies, so a failed read and its repeat add 2. Reading the
// manifest or computing a digest does not count.
int AssetBundleUtils::fileOpenCount() {
    return S().opens;
}

void AssetBundleUtils::ResetForTests() {
    // Replaces the whole State: waiting callbacks are dropped uncalled and the open count returns
    // to 0. The tables saved in PlayerPrefs stay.
    S() = {};
}

} // namespace Kestro
