/*
 * Holds one constant map, built on first use, by which LangProxy::Init turns a name like "RUSSIAN"
 * into the code "ru".
 */
#include "rules/lang/LangueCode.h"

namespace kb {

const std::map<std::string, std::string>& LangueCode::LangDefines() {
    static const std::map<std::string, std::string> defines = {
        {"ENGLISH", "en_US"}, {"PORTUGUESE", "pt"}, {"RUSSIAN", "ru"},
        {"JAPANESE", "ja"},   {"FRENCH", "fr"},     {"TURKISH", "tr"},
        {"SPANISH", "es"},    {"GERMAN", "de"},     {"CHINESESIMPLIFIED", "zh_CN"},
    };
    return defines;
}

} // namespace kb
