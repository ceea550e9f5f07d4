/*
 * Copies packaged files into the writable data folder and places objects loaded from bundles in
 * the scene. Both copy routines confine the destination to the data folder, turn the relative path
 * into a source URI, read the whole file into memory and hand it to WriteWhole. The queued form
 * reads and writes inside a job, then passes logging and the callback back through Loom, while the
 * immediate form does it all on the caller's thread and returns the result. The loader's Awake is
 * independent of the copying.
 */
#include "platform/engine/ABTools.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/engine/Application.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/Jobs.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/PackageFile.h"
#include "util/DurableFile.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/SafePath.h"

namespace ABTools::Runtime {

namespace fs = std::filesystem;
using Kestro::LogUtil;

std::string Utils::WritablePath() {
    return kb::engine::Application::persistentDataPath();
}

std::string Utils::SourceUri(const std::string& path) {
    const std::string& given = kb::engine::Application::streamingAssetsPath();
    if (kb::engine::Application::isAndroid())
        return given + "/" + path;
    // A file URI names an absolute path; a relative folder (--assets-dir assets) is taken from here.
    std::error_code ec;
    std::string root = given.empty() ? given : fs::absolute(given, ec).lexically_normal().string();
    // When the absolute path cannot be worked out, the folder is used as it was given.
    if (ec)
        root = given;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return "file:///" + (root.size() && root[0] == '/' ? root.substr(1) : root) + "/" + path;
}

namespace {
// Writes the whole file beside its destination first (".part"), flushes it, renames it over the
// destination and flushes the folder, so neither a cut-off copy nor a power cut ever replaces a good
// copy or looks like a finished one. A ".part" left by a cut is never read; the next copy replaces it.
bool WriteWhole(const fs::path& dest, const std::vector<uint8_t>& data, std::string& error) {
    std::error_code ec;
    // The result in ec is not looked at here; a folder that could not be made is left for the
    // write below to report.
    fs::create_directories(dest.parent_path(), ec);
    try {
        Kestro::Durable::WriteFile(dest.string(),
                                   std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                   ".part");
    } catch (const std::exception& e) {
        error = "cannot write " + dest.string() + ": " + e.what();
        return false;
    }
    return true;
}
} // namespace

void Utils::CopySteamToLocal(const std::string& path, std::function<void(bool written)> OnFinish) {
    Kestro::Loom::Current(); // made on the main thread before the worker queues into it
    auto checked = Kestro::SafePath::Inside(WritablePath(), path, "file copy");
    if (!checked) {
        // A refused path is answered through the queue as well, so the callback is never run from
        // inside this call, whichever way the copy ends.
        Kestro::Loom::QueueOnMainThread([OnFinish = std::move(OnFinish)] {
            if (OnFinish)
                OnFinish(false);
        });
        return;
    }
    std::string uri = SourceUri(path);
    fs::path dest = *checked;
    kb::engine::Jobs::Run([uri, dest, OnFinish = std::move(OnFinish)]() mutable {
        kb::engine::PackageFileRead response = kb::engine::PackageFile::Read(uri);
        std::string writeError;
        // Only hasData decides whether to write, and isError is just logged: a read that reports
        // an error yet carries data is still written. Without data WriteWhole is not called and
        // writeError stays empty.
        bool written = response.hasData && WriteWhole(dest, response.data, writeError);
        Kestro::Loom::QueueOnMainThread(
            [response = std::move(response), written, writeError, uri, OnFinish = std::move(OnFinish)] {
                if (response.isError)
                    LogUtil::LogErrorFormat("copy of {0} failed: {1}", uri, response.error);
                if (!writeError.empty())
                    LogUtil::LogErrorFormat("copy of {0} failed: {1}", uri, writeError);
                if (OnFinish)
                    OnFinish(written);
            });
    });
}

bool Utils::CopySteamToLocalNow(const std::string& path) {
    auto checked = Kestro::SafePath::Inside(WritablePath(), path, "file copy");
    if (!checked)
        return false;
    std::string uri = SourceUri(path);
    kb::engine::PackageFileRead response = kb::engine::PackageFile::Read(uri);
    if (response.isError)
        LogUtil::LogErrorFormat("copy of {0} failed: {1}", uri, response.error);
    if (!response.hasData)
        return false;
    std::string writeError;
    if (!WriteWhole(*checked, response.data, writeError)) {
        LogUtil::LogErrorFormat("copy of {0} failed: {1}", uri, writeError);
        return false;
    }
    return true;
}

// Both a throwing load and a missing template are logged and leave placed_ null, so users of
// placed() must handle nullptr.
void AssetLoader::Awake() {
    std::shared_ptr<kb::engine::ObjectTemplate> objTemplate;
    try {
        objTemplate =
            Kestro::AssetBundleUtils::Load<kb::engine::ObjectTemplate>(assetName_, bundleName_, true);
    } catch (const std::exception& e) {
        LogUtil::LogErrorFormat("AssetLoader: cannot load {0} from {1}: {2}", assetName_, bundleName_,
                                e.what());
        return;
    }
    if (!objTemplate) {
        LogUtil::LogWarningFormat("AssetLoader: bundle {0} has no template {1}", bundleName_, assetName_);
        return;
    }
    placed_ = objTemplate->Instantiate(root_);
    if (placed_)
        placed_->SetName(assetName_);
}

} // namespace ABTools::Runtime
