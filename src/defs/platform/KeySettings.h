#pragma once
// One setting of the key configuration (platform::KeyConfig's JSON), read when it is needed so a
// configuration installed later in start-up is seen. A missing member, one of another type or a text
// that is not a JSON object gives the built-in default.
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "defs/App.h"
#include "defs/platform/ProductConfig.h"

namespace kb::platform {

template <class T> T KeySetting(const std::string& name, T fallback) {
    auto doc = nlohmann::json::parse(Kestro::app().keyConfig.Get().GetKeyCfg(), nullptr, false);
    if (!doc.is_object())
        return fallback;
    auto it = doc.find(name);
    if (it == doc.end())
        return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean())
            return it->template get<bool>();
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (it->is_number())
            return it->template get<T>();
    } else {
        if (it->is_string())
            return it->template get<T>();
    }
    return fallback;
}

} // namespace kb::platform
