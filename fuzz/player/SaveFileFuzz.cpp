// The save file's decode: any bytes on disk give a store or a clean refusal, never a crash; a store
// that was read writes back to text that reads to the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (Kestro::LogUtil::SetQuiet(true), true);
    (void)quiet;
    static Kestro::Prefs::PrefsHelper::Helper helper;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto model = Kestro::Prefs::PrefsManager::DecodeFile(text, &helper, &error);
    if (!model)
        return 0;
    const std::string plain = model->ToText();
    const std::string cipher = helper.Encode(plain);
    auto again = Kestro::Prefs::PrefsManager::DecodeFile(cipher, &helper, &error);
    if (!again || again->ToText() != plain)
        std::abort();
    return 0;
}
