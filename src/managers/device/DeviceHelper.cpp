#include "managers/device/DeviceHelper.h"

#include <cctype>

#include <SDL.h>

#include "util/LogUtil.h"

namespace kb {

std::string DeviceHelper::CodeOfLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // ISO 639 codes are two or three letters; "c" and "posix" are the system's "no language".
    if (code.size() < 2 || code.size() > 3)
        return {};
    if (code == "zh")
        return "zh-Hans";
    return code;
}

std::string DeviceHelper::GetLocal() {
    std::string result;
    // SDL reads the platform's preference list (LANGUAGE / LC_ALL / LC_MESSAGES / LANG on Linux, the
    // system settings on Android) without SDL_Init.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        for (SDL_Locale* l = locales; l->language && result.empty(); ++l)
            result = CodeOfLocale(l->language);
        SDL_free(locales);
    }
    if (result.empty()) {
        Kestro::LogUtil::Log("system names no preferred language; using en");
        result = "en";
    }
    return result;
}

} // namespace kb
