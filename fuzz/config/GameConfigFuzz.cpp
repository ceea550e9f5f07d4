// Inflate and decode of the configuration file. Whatever the bytes, loading never crashes, and a
// failed load leaves the tables that were there before.
//   Input byte 0, low bit clear: the rest is taken as the file itself (exercises the inflater).
//   Low bit set: the rest is wrapped in a valid zlib stream first (exercises the message decoder).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "rules/config/GameConfig.h"
#include "util/LogUtil.h"

namespace {

std::string Deflate(const uint8_t* data, size_t size) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    std::string out(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &bound, data, static_cast<uLong>(size), 6) != Z_OK)
        return {};
    out.resize(bound);
    return out;
}

const std::string& KnownGood() {
    static const std::string bytes = [] {
        kestro::GameConfigAll root;
        auto* b = root.add_blockinfos();
        b->set_id(101);
        b->set_shape("0:0");
        root.mutable_constants()->set_starboxrwbit(0.75f);
        std::string raw = root.SerializeAsString();
        return Deflate(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        Kestro::LogUtil::SetQuiet(true);
        return true;
    }();
    (void)init;
    if (!kb::GameConfig::HasConfig() || kb::GameConfig::getConfig().blockinfos_size() != 1) {
        if (!kb::GameConfig::LoadData(KnownGood()))
            std::abort();
    }
    if (size == 0)
        return 0;
    const auto before = kb::GameConfig::ConfigAll();
    std::string file = (data[0] & 1) ? Deflate(data + 1, size - 1)
                                     : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool ok = kb::GameConfig::LoadData(file);
    if (!ok && kb::GameConfig::ConfigAll() != before)
        std::abort(); // a failure must keep the old root
    if (ok) {
        // Walk what was decoded, as the game's readers would.
        const auto& cfg = kb::GameConfig::getConfig();
        size_t n = 0;
        for (const auto& b : cfg.blockinfos())
            n += b.shape().size();
        for (const auto& l : cfg.levelexps())
            n += static_cast<size_t>(l.rwstars_size());
        n += static_cast<size_t>(cfg.constants().starboxrwbit() > 0.5f);
        if (n == SIZE_MAX)
            std::abort();
    }
    return 0;
}
