/*
 * Holds the process-wide folders, platform name, build facts and quit flag. Each folder is settled
 * on first request unless a setter ran earlier, an empty string meaning not yet settled, so
 * overrides belong before the first use. Quit only raises a flag, which stays up until
 * ResetQuitRequest.
 */
#include "platform/engine/Application.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "BuildSettings.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace {
std::string g_streaming, g_persistent;
bool g_quit = false;

std::string StripSlash(std::string p) {
    // Stopping at one character keeps the root folder "/" from becoming empty.
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    return p;
}
} // namespace

const std::string& Application::streamingAssetsPath() {
    if (g_streaming.empty()) {
        char* base = SDL_GetBasePath();
        std::string dir = base ? base : "./";
        SDL_free(base);
        g_streaming = StripSlash(dir + "StreamingAssets");
    }
    return g_streaming;
}

const std::string& Application::persistentDataPath() {
    if (g_persistent.empty()) {
        char* pref = SDL_GetPrefPath("Kestro", "Blocks");
        if (pref) {
            g_persistent = StripSlash(pref);
            SDL_free(pref);
        } else {
            // The fallback is relative to the working directory. Storing it through the setter
            // also creates it, and later calls return it without asking SDL again.
            Kestro::LogUtil::LogWarningFormat("no private data folder from the platform ({0}); using ./data",
                                              SDL_GetError());
            SetPersistentDataPath("data");
        }
    }
    return g_persistent;
}

void Application::SetStreamingAssetsPath(std::string path) {
    g_streaming = StripSlash(std::move(path));
}

void Application::SetPersistentDataPath(std::string path) {
    g_persistent = StripSlash(std::move(path));
    std::error_code ec;
    std::filesystem::create_directories(g_persistent, ec);
    if (ec)
        Kestro::LogUtil::LogErrorFormat("cannot create data folder {0}: {1}", g_persistent, ec.message());
}

const std::string& Application::platform() {
    // Every platform other than Android is reported as Linux.
    static const std::string p = std::string(SDL_GetPlatform()) == "Android" ? "Android" : "Linux";
    return p;
}
bool Application::isAndroid() {
    return platform() == "Android";
}
const char* Application::version() {
    return kb::build::kAppVersion;
}
const char* Application::identifier() {
    return kb::build::kPackageId;
}

void Application::Quit() {
    g_quit = true;
}
bool Application::isQuitRequested() {
    return g_quit;
}
void Application::ResetQuitRequest() {
    g_quit = false;
}

} // namespace kb::engine
