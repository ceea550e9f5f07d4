#pragma once
// Tolerant member reading for the stored JSON records: a missing member keeps the record's default,
// an unknown one is ignored, and a member of the wrong type keeps the default too but is reported,
// so the caller can keep the original text aside instead of silently losing it.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kb::json {

using Json = nlohmann::ordered_json;

// Collects what could not be read while decoding one document.
struct ReadIssues {
    int count = 0;
    std::string first; // the first problem, for the log
    void Add(std::string_view what) {
        if (count++ == 0)
            first = std::string(what);
    }
    bool empty() const { return count == 0; }
};

// Compact text with the members in record order; invalid UTF-8 in a text is replaced rather than
// failing the whole save.
inline std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

template <class Int> bool ToInt(const Json& j, Int& out) {
    if (j.is_number_integer()) {
        if (j.is_number_unsigned()) {
            auto u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
                return false;
            out = static_cast<Int>(u);
            return true;
        }
        auto s = j.get<int64_t>();
        if constexpr (std::is_signed_v<Int>) {
            if (s < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
                s > static_cast<int64_t>(std::numeric_limits<Int>::max()))
                return false;
        } else {
            if (s < 0 || static_cast<uint64_t>(s) > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
                return false;
        }
        out = static_cast<Int>(s);
        return true;
    }
    if (j.is_number_float()) {
        // Whole numbers written as 3.0 by other writers are still integers.
        double d = j.get<double>();
        if (!std::isfinite(d) || d != std::floor(d))
            return false;
        if (d < static_cast<double>(std::numeric_limits<Int>::min()) ||
            d > static_cast<double>(std::numeric_limits<Int>::max()))
            return false;
        out = static_cast<Int>(d);
        return true;
    }
    return false;
}

inline bool ToValue(const Json& j, int32_t& out) {
    return ToInt(j, out);
}
inline bool ToValue(const Json& j, uint32_t& out) {
    return ToInt(j, out);
}
inline bool ToValue(const Json& j, int64_t& out) {
    return ToInt(j, out);
}
inline bool ToValue(const Json& j, bool& out) {
    if (!j.is_boolean())
        return false;
    out = j.get<bool>();
    return true;
}
inline bool ToValue(const Json& j, double& out) {
    if (!j.is_number())
        return false;
    out = j.get<double>();
    return true;
}
// A number beyond the float range is refused: it would read as infinity and be written back as null.
inline bool ToValue(const Json& j, float& out) {
    if (!j.is_number())
        return false;
    const double d = j.get<double>();
    if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    out = static_cast<float>(d);
    return true;
}
inline bool ToValue(const Json& j, std::string& out) {
    if (!j.is_string())
        return false;
    out = j.get<std::string>();
    return true;
}
inline bool ToValue(const Json& j, std::optional<std::string>& out) {
    if (j.is_null()) {
        out.reset();
        return true;
    }
    if (!j.is_string())
        return false;
    out = j.get<std::string>();
    return true;
}

// Reads member `name` of object `obj` into `field` when present and of the right type.
template <class T> void Member(const Json& obj, const char* name, T& field, ReadIssues& issues) {
    auto it = obj.find(name);
    if (it == obj.end())
        return;
    T value = field;
    if (ToValue(*it, value)) {
        field = std::move(value);
    } else {
        issues.Add(std::string("member \"") + name + "\" has the wrong type");
    }
}

// Parses JSON text. A number too large for a double (1e400), which the reader refuses whole, is read
// as the text of its digits instead, so only the one value holding it fails to read, not the whole
// document. Anything else the reader refuses is thrown as the reader throws it.
inline Json ParseTolerant(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::out_of_range&) {
    }
    std::string fixed;
    fixed.reserve(text.size() + 16);
    bool inText = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inText) {
            fixed += c;
            if (c == '\\' && i + 1 < text.size())
                fixed += text[++i];
            else if (c == '"')
                inText = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inText = true;
            fixed += c;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t end = i + 1;
            while (end < text.size() &&
                   (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                    text[end] == 'e' || text[end] == 'E' || text[end] == '+' || text[end] == '-'))
                ++end;
            const std::string number = text.substr(i, end - i);
            const double d = std::strtod(number.c_str(), nullptr);
            if (std::isfinite(d))
                fixed += number;
            else
                fixed += '"' + number + '"';
            i = end;
            continue;
        }
        fixed += c;
        ++i;
    }
    return Json::parse(fixed);
}

// Map keys are decimal text; anything else is reported and skipped.
inline bool KeyToInt(const std::string& key, int32_t& out) {
    auto res = std::from_chars(key.data(), key.data() + key.size(), out);
    return res.ec == std::errc() && res.ptr == key.data() + key.size();
}

} // namespace kb::json
