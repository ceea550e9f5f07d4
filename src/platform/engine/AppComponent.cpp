/*
 * Supplies the non-template helpers behind AppComponent: a readable object name from a mangled
 * type name, and log lines tagged with it.
 */
#include "platform/engine/AppComponent.h"

#include <cxxabi.h>

#include <cstdlib>

#include "util/LogUtil.h"

namespace kb::engine::detail {

std::string ShortTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // The search stops at the first template bracket, so qualifiers inside arguments are ignored:
    // a::B<c::D> becomes B<c::D>.
    auto lt = name.find('<');
    auto colon = name.rfind("::", lt == std::string::npos ? std::string::npos : lt);
    if (colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

void AppComponentLog(const std::string& objName, const std::string& log, bool error) {
    std::string line = "[" + objName + "]" + log;
    if (error)
        Kestro::LogUtil::LogError(line);
    else
        Kestro::LogUtil::Log(line);
}

} // namespace kb::engine::detail
