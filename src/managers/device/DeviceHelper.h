#pragma once
// The device's system language, as the localisation picks its default from it.
#include <string>

namespace kb {

class DeviceHelper {
public:
    // The two-letter code of the system's first preferred language ("pt", "de", ...), "zh" answered as
    // "zh-Hans". "en" when the system names no language.
    static std::string GetLocal();
    // The same rule applied to one locale text of the system ("pt_BR", "zh-Hant", "de"); empty when
    // the text names no language ("C", "POSIX", "").
    static std::string CodeOfLocale(const std::string& locale);
};

} // namespace kb
