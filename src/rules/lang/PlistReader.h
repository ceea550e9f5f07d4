#pragma once
// The text table's file format: a zlib stream (RFC 1950) around an XML property list. Values are
// tables (entries in file order; a later entry of the same name replaces the earlier one in its
// place), lists, 32-bit integers, single-precision reals and texts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kb {

struct PlistValue;

class PlistDict {
public:
    // Declared here, defined once PlistValue is complete (a vector of an incomplete type may not be
    // copied or destroyed before then).
    PlistDict();
    PlistDict(const PlistDict&);
    PlistDict(PlistDict&&) noexcept;
    PlistDict& operator=(const PlistDict&);
    PlistDict& operator=(PlistDict&&) noexcept;
    ~PlistDict();

    // nullptr when the table has no entry of that name.
    const PlistValue* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // Sets an entry; an existing entry keeps its position and takes the new value.
    void Set(std::string name, PlistValue value);

    size_t Size() const { return names_.size(); }
    bool Empty() const { return names_.empty(); }
    const std::string& NameAt(size_t i) const { return names_[i]; }
    const PlistValue& ValueAt(size_t i) const;

private:
    std::vector<std::string> names_;
    std::vector<PlistValue> values_;
    std::unordered_map<std::string, size_t> index_;
};

using PlistArray = std::vector<PlistValue>;

struct PlistValue {
    std::variant<std::string, PlistDict, PlistArray, int32_t, float> data;

    const std::string* AsString() const { return std::get_if<std::string>(&data); }
    const PlistDict* AsDict() const { return std::get_if<PlistDict>(&data); }
    const PlistArray* AsArray() const { return std::get_if<PlistArray>(&data); }
    const int32_t* AsInt() const { return std::get_if<int32_t>(&data); }
    const float* AsReal() const { return std::get_if<float>(&data); }
};

inline PlistDict::PlistDict() = default;
inline PlistDict::PlistDict(const PlistDict&) = default;
inline PlistDict::PlistDict(PlistDict&&) noexcept = default;
inline PlistDict& PlistDict::operator=(const PlistDict&) = default;
inline PlistDict& PlistDict::operator=(PlistDict&&) noexcept = default;
inline PlistDict::~PlistDict() = default;
inline const PlistValue& PlistDict::ValueAt(size_t i) const { return values_[i]; }

class PlistReader {
public:
    // Inflates a zlib stream. nullopt (and an error in the log) when the stream is damaged,
    // truncated or would inflate beyond maxBytes.
    static std::optional<std::string> Inflate(std::span<const uint8_t> bytes, size_t maxBytes = 64u << 20);

    // Parses property-list text: everything after the last "plist>" is ignored, and the root
    // element's first "dict" child is the result. nullopt (and an error in the log) when the text
    // is not such a document. `source` names the document in log lines.
    static std::optional<PlistDict> Parse(std::string_view xml, std::string_view source = "Lang");

    // Inflate and Parse together.
    static std::optional<PlistDict> Read(std::span<const uint8_t> bytes, std::string_view source = "Lang");

    // A "string" element's raw text as the table shows it: the escapes, line-break marks and
    // doubled spaces are resolved in the file format's own fixed order.
    static std::string DecodeText(std::string_view raw);
};

} // namespace kb
