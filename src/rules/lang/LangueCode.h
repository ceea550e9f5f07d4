#pragma once
// Upper-cased names of the system-language values mapped to the text table's language codes.
#include <map>
#include <string>

namespace kb {

class LangueCode {
public:
    static const std::map<std::string, std::string>& LangDefines();
};

} // namespace kb
