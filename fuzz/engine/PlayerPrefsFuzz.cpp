// The engine's preference file (PlayerPrefs.json): any bytes in the file give an empty or a read store,
// never a crash; what was read, saved and read again is the same store.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/PlayerPrefs.h"
#include "util/LogUtil.h"

namespace {

namespace fs = std::filesystem;
using kb::engine::PlayerPrefs;

fs::path Folder() {
    static fs::path dir = [] {
        Kestro::LogUtil::SetQuiet(true);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("kb-fuzz-prefs-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every value the store holds, read back through its typed getters.
nlohmann::json Seen(const std::string& file) {
    auto j = nlohmann::json::parse(ReadAll(file), nullptr, false);
    if (!j.is_object())
        return nullptr;
    nlohmann::json out = nlohmann::json::object();
    for (auto& [k, v] : j.items()) {
        if (!PlayerPrefs::HasKey(k))
            continue;
        out[k] = {PlayerPrefs::GetString(k, "?"), PlayerPrefs::GetInt(k, -7),
                  PlayerPrefs::GetFloat(k, -7.5f)};
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = (Folder() / PlayerPrefs::kFileName).string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    PlayerPrefs::SetFilePath(file);
    (void)PlayerPrefs::GetString("KEY_BUNDLE_HASH");
    (void)PlayerPrefs::GetInt("KEY_RATE_UNLOCK");
    (void)PlayerPrefs::GetFloat("KEY_GAME_PLAY_TIME");
    PlayerPrefs::SetInt("fuzz-written", 1);
    if (!PlayerPrefs::Save())
        std::abort();
    auto first = Seen(file);
    if (!first.is_object())
        std::abort();               // what was saved is a JSON object
    PlayerPrefs::SetFilePath(file); // a new process reads the file again
    if (Seen(file) != first || PlayerPrefs::GetInt("fuzz-written") != 1)
        std::abort();
    return 0;
}
