// The rating prompt's state: the product configuration's "rateConfig" and the counters it keeps in the
// engine's preference file. Any texts give a prompt that runs, never a crash, and that is shown at most
// once however the stored counters read.
//   The input is split at the first 0x00 byte into the rateConfig text and the preference file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "managers/rating/RateMgr.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "util/LogUtil.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Folder() {
    static fs::path dir = [] {
        Kestro::LogUtil::SetQuiet(true);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("kb-fuzz-rating-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    std::string config = in, prefs;
    if (size_t cut = in.find('\0'); cut != std::string::npos) {
        config = in.substr(0, cut);
        prefs = in.substr(cut + 1);
    }
    const std::string file = (Folder() / kb::engine::PlayerPrefs::kFileName).string();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << prefs;
    kb::engine::PlayerPrefs::SetFilePath(file);
    auto* mgr = kb::RateMgr::Create();
    if (!mgr)
        std::abort();
    mgr->Init(kb::ReadRateConfig(config), nullptr);
    int shown = 0;
    for (int level = 0; level < 4; ++level) {
        mgr->OnPassLevel();
        shown += mgr->ShowRate(nullptr);
    }
    if (shown > 1)
        std::abort(); // at most once per install
    kb::engine::World::Reset();
    return 0;
}
