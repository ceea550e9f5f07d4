// The local ad network's settings: the key configuration's "localAdNetwork" member and the data
// folder's localAdNetwork.json. Any texts give settings a network can run with, never a crash: rates in
// [0, 1], times finite and not negative, the revenue finite and not negative.
//   The input is split at the first 0x00 byte into the key configuration and the file.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/ads/LocalAdSettings.h"
#include "util/LogUtil.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Folder() {
    static fs::path dir = [] {
        Kestro::LogUtil::SetQuiet(true);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("kb-fuzz-ads-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

bool Rate(float v) {
    return std::isfinite(v) && v >= 0 && v <= 1;
}
bool Time(float v) {
    return std::isfinite(v) && v >= 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string key = in, file;
    if (size_t cut = in.find('\0'); cut != std::string::npos) {
        key = in.substr(0, cut);
        file = in.substr(cut + 1);
    }
    std::ofstream(Folder() / kb::services::LocalAdSettings::kFileName, std::ios::binary | std::ios::trunc)
        << file;
    auto s = kb::services::LocalAdSettings::Load(key, Folder().string());
    if (!Rate(s.fillRate) || !Rate(s.loadFailRate) || !Rate(s.showFailRate))
        std::abort();
    if (!Time(s.latency) || !Time(s.rewardedSeconds) || !Time(s.interstitialSeconds))
        std::abort();
    if (!std::isfinite(s.revenue) || s.revenue < 0)
        std::abort();
    return 0;
}
