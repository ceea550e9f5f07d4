#pragma once
// A table row's description as a test name ctest can list: "game over, no record" -> GameOverNoRecord.
#include <cctype>
#include <string>

namespace kbtest {

inline std::string CaseName(const char* what) {
    std::string name;
    bool upper = true;
    for (const char* c = what; *c; ++c) {
        const auto ch = static_cast<unsigned char>(*c);
        if (!std::isalnum(ch)) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
        upper = false;
    }
    return name;
}

} // namespace kbtest
