#pragma once
// The save store's in-memory form: six typed lists of (Key, Value) entries, in insertion order. The
// JSON form is one object with the lists in the order StringData, IntData, UintData, FloatData,
// BoolData, LongData, each entry {"Key":…,"Value":…}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rules/player/JsonRead.h"

namespace Kestro::Prefs {

template <class T> struct PrefsItem {
    std::string Key;
    T Value{};
    bool operator==(const PrefsItem&) const = default;
};

using StringItem = PrefsItem<std::string>;
using IntItem = PrefsItem<int32_t>;
using UintItem = PrefsItem<uint32_t>;
using FloatItem = PrefsItem<double>; // floats are widened when stored
using BoolItem = PrefsItem<bool>;
using LongItem = PrefsItem<int64_t>;

class PrefsModel {
public:
    std::vector<StringItem> StringData;
    std::vector<IntItem> IntData;
    std::vector<UintItem> UintData;
    std::vector<FloatItem> FloatData;
    std::vector<BoolItem> BoolData;
    std::vector<LongItem> LongData;

    bool operator==(const PrefsModel&) const = default;

    // Every entry with the key gets the value; a new key is appended at the end of its list.
    void UpdateOrAddData(const std::string& key, const std::string& value) { Update(StringData, key, value); }
    void UpdateOrAddData(const std::string& key, const char* value) {
        Update(StringData, key, std::string(value));
    }
    void UpdateOrAddData(const std::string& key, int32_t value) { Update(IntData, key, value); }
    void UpdateOrAddData(const std::string& key, uint32_t value) { Update(UintData, key, value); }
    void UpdateOrAddData(const std::string& key, float value) {
        Update(FloatData, key, static_cast<double>(value));
    }
    void UpdateOrAddData(const std::string& key, double value) { Update(FloatData, key, value); }
    void UpdateOrAddData(const std::string& key, bool value) { Update(BoolData, key, value); }
    void UpdateOrAddData(const std::string& key, int64_t value) { Update(LongData, key, value); }

    // The first entry's value in the list of the default's type, or the default.
    std::string GetValueFromKey(const std::string& key, const std::string& def) const {
        return Get(StringData, key, def);
    }
    int32_t GetValueFromKey(const std::string& key, int32_t def) const { return Get(IntData, key, def); }
    uint32_t GetValueFromKey(const std::string& key, uint32_t def) const { return Get(UintData, key, def); }
    double GetValueFromKey(const std::string& key, double def) const { return Get(FloatData, key, def); }
    double GetValueFromKey(const std::string& key, float def) const {
        return Get(FloatData, key, static_cast<double>(def));
    }
    bool GetValueFromKey(const std::string& key, bool def) const { return Get(BoolData, key, def); }
    int64_t GetValueFromKey(const std::string& key, int64_t def) const { return Get(LongData, key, def); }

    // True when any list has the key.
    bool HasKey(const std::string& key) const;
    // True when the list of the value's type has the key.
    template <class T> bool HasKeyFromObject(const std::string& key, const T& value) const {
        return Contains(ListFor(value), key);
    }
    bool HasKeyForString(const std::string& key) const { return Contains(StringData, key); }
    bool HasKeyForInt(const std::string& key) const { return Contains(IntData, key); }
    bool HasKeyForUint(const std::string& key) const { return Contains(UintData, key); }
    bool HasKeyForFloat(const std::string& key) const { return Contains(FloatData, key); }
    bool HasKeyForBool(const std::string& key) const { return Contains(BoolData, key); }
    bool HasKeyForLong(const std::string& key) const { return Contains(LongData, key); }

    void DeleteKey(const std::string& key);
    void DeleteString(const std::string& key) { Erase(StringData, key); }
    void DeleteInt(const std::string& key) { Erase(IntData, key); }
    void DeleteUint(const std::string& key) { Erase(UintData, key); }
    void DeleteFloat(const std::string& key) { Erase(FloatData, key); }
    void DeleteBool(const std::string& key) { Erase(BoolData, key); }
    void DeleteLong(const std::string& key) { Erase(LongData, key); }

    kb::json::Json ToJson() const;
    // Compact JSON text, the lists in their stored order.
    std::string ToText() const;
    // Nothing, with the reason in `error`, when the JSON is not an object. Otherwise the store, read
    // entry by entry: an entry that cannot be read (no text Key, a Value of the wrong type, a list that
    // is not an array) is left out and described in `dropped`, naming its list and key.
    static std::optional<PrefsModel> FromJson(const kb::json::Json& j, std::string* error = nullptr,
                                              std::vector<std::string>* dropped = nullptr);

private:
    template <class T>
    static void Update(std::vector<PrefsItem<T>>& list, const std::string& key, const T& value) {
        bool found = false;
        for (auto& item : list) {
            if (item.Key == key) {
                item.Value = value;
                found = true;
            }
        }
        if (!found)
            list.push_back({key, value});
    }
    template <class T, class D>
    static D Get(const std::vector<PrefsItem<T>>& list, const std::string& key, D def) {
        for (const auto& item : list)
            if (item.Key == key)
                return static_cast<D>(item.Value);
        return def;
    }
    template <class T> static bool Contains(const std::vector<PrefsItem<T>>& list, const std::string& key) {
        for (const auto& item : list)
            if (item.Key == key)
                return true;
        return false;
    }
    template <class T> static void Erase(std::vector<PrefsItem<T>>& list, const std::string& key) {
        std::erase_if(list, [&](const PrefsItem<T>& i) { return i.Key == key; });
    }
    const std::vector<StringItem>& ListFor(const std::string&) const { return StringData; }
    const std::vector<StringItem>& ListFor(const char*) const { return StringData; }
    const std::vector<IntItem>& ListFor(int32_t) const { return IntData; }
    const std::vector<UintItem>& ListFor(uint32_t) const { return UintData; }
    const std::vector<FloatItem>& ListFor(float) const { return FloatData; }
    const std::vector<FloatItem>& ListFor(double) const { return FloatData; }
    const std::vector<BoolItem>& ListFor(bool) const { return BoolData; }
    const std::vector<LongItem>& ListFor(int64_t) const { return LongData; }
};

} // namespace Kestro::Prefs
