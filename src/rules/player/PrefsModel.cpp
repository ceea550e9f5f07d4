/*
 * Converts the save store's six typed lists to JSON and back, and finds or removes a key across
 * them. Writing has two routes, ToText into a string and ToJson into a tree, and both put each
 * list under its own name as an array of Key/Value objects, the shape FromJson reads. The list
 * names are spelled out separately in both writers and twice in FromJson, so a new list has to be
 * added in all four places and in HasKey and DeleteKey.
 */
#include "rules/player/PrefsModel.h"

#include "rules/player/JsonWrite.h"

namespace Kestro::Prefs {
using kb::json::Json;

// A hit in one list is enough, so true does not tell which type the key was stored as.
bool PrefsModel::HasKey(const std::string& key) const {
    return Contains(StringData, key) || Contains(IntData, key) || Contains(UintData, key) ||
           Contains(FloatData, key) || Contains(BoolData, key) || Contains(LongData, key);
}

// Does not stop at the first hit: nothing on load prevents one key from standing in several lists,
// and a leftover would keep HasKey true.
void PrefsModel::DeleteKey(const std::string& key) {
    Erase(StringData, key);
    Erase(IntData, key);
    Erase(UintData, key);
    Erase(FloatData, key);
    Erase(BoolData, key);
    Erase(LongData, key);
}

namespace {
// An empty list gives an empty array, not null, and entries keep their order.
template <class T> Json ListToJson(const std::vector<PrefsItem<T>>& list) {
    Json arr = Json::array();
    for (const auto& item : list) {
        Json e = Json::object();
        e["Key"] = item.Key;
        e["Value"] = item.Value;
        arr.push_back(std::move(e));
    }
    return arr;
}

// Reads one list entry by entry: an entry that cannot be read is left out and named in `dropped`, so
// one bad value never costs the rest of the store.
template <class T>
void ListFromJson(const Json& root, const char* name, std::vector<PrefsItem<T>>& out,
                  std::vector<std::string>& dropped) {
    auto it = root.find(name);
    if (it == root.end() || it->is_null())
        return; // a missing list stays empty
    if (!it->is_array()) {
        dropped.push_back(std::string(name) + " is not a list, all of it is left out");
        return;
    }
    out.reserve(it->size());
    size_t index = 0;
    for (const auto& e : *it) {
        // Taken before the checks can skip the entry, so messages give the zero-based position in
        // the file: if the second of three entries is bad, it is reported as entry 1.
        const size_t at = index++;
        if (!e.is_object()) {
            dropped.push_back(std::string(name) + " entry " + std::to_string(at) + " is not an object");
            continue;
        }
        PrefsItem<T> item;
        auto k = e.find("Key");
        if (k == e.end() || !k->is_string()) {
            dropped.push_back(std::string(name) + " entry " + std::to_string(at) + " has no text Key");
            continue;
        }
        item.Key = k->get<std::string>();
        auto v = e.find("Value");
        // A null Value (a NaN float is written as null) keeps the default instead of dropping the entry.
        if (v != e.end() && !v->is_null() && !kb::json::ToValue(*v, item.Value)) {
            // Names the key but not the value, because save contents must stay out of the log.
            dropped.push_back(std::string(name) + " key \"" + item.Key + "\": the Value has the wrong type");
            continue;
        }
        // Keys are not compared here, so duplicates in the file all enter the list.
        out.push_back(std::move(item));
    }
}
} // namespace

namespace {
// One overload per value type lets WriteList serve all the lists.
void WriteValue(kb::json::Writer& w, const std::string& v) {
    w.Text(v);
}
void WriteValue(kb::json::Writer& w, int32_t v) {
    w.Int(v);
}
void WriteValue(kb::json::Writer& w, uint32_t v) {
    w.Uint(v);
}
void WriteValue(kb::json::Writer& w, double v) {
    w.Double(v);
}
void WriteValue(kb::json::Writer& w, bool v) {
    w.Bool(v);
}
void WriteValue(kb::json::Writer& w, int64_t v) {
    w.Int(v);
}

template <class T>
void WriteList(kb::json::Writer& w, const char* name, const std::vector<PrefsItem<T>>& list) {
    w.Key(name);
    w.BeginArray();
    for (const auto& item : list) {
        w.BeginObject();
        w.Key("Key");
        w.Text(item.Key);
        w.Key("Value");
        WriteValue(w, item.Value);
        w.EndObject();
    }
    w.EndArray();
}
} // namespace

std::string PrefsModel::ToText() const {
    std::string out;
    // Only a size estimate to avoid regrowth. One text entry with a 4-byte key and 10-byte value
    // plus two ints reserves 96 + 46 + 96 = 238 bytes; longer output still fits by growing.
    size_t guess = 96;
    for (const auto& s : StringData)
        guess += s.Key.size() + s.Value.size() + 32;
    out.reserve(guess + 48 * (IntData.size() + UintData.size() + FloatData.size() + BoolData.size() +
                              LongData.size()));
    kb::json::Writer w(out);
    w.BeginObject();
    WriteList(w, "StringData", StringData);
    WriteList(w, "IntData", IntData);
    WriteList(w, "UintData", UintData);
    WriteList(w, "FloatData", FloatData);
    WriteList(w, "BoolData", BoolData);
    WriteList(w, "LongData", LongData);
    w.EndObject();
    return out;
}

Json PrefsModel::ToJson() const {
    Json j = Json::object();
    j["StringData"] = ListToJson(StringData);
    j["IntData"] = ListToJson(IntData);
    j["UintData"] = ListToJson(UintData);
    j["FloatData"] = ListToJson(FloatData);
    j["BoolData"] = ListToJson(BoolData);
    j["LongData"] = ListToJson(LongData);
    return j;
}

// A returned model may be incomplete; only `dropped` tells. Both pointers may be null.
std::optional<PrefsModel> PrefsModel::FromJson(const Json& j, std::string* error,
                                               std::vector<std::string>* dropped) {
    if (!j.is_object()) {
        if (error)
            *error = j.is_null() ? "the text reads to nothing" : "the text is not a JSON object";
        return std::nullopt;
    }
    // Other JSON (some other file in the save's place) is not an empty store: taking it as one would
    // lose the save it replaced.
    bool any = j.empty();
    for (const char* list : {"StringData", "IntData", "UintData", "FloatData", "BoolData", "LongData"})
        any = any || j.contains(list);
    // An empty object passes as an empty store and {"a":1} is refused. Only names count:
    // {"IntData":5} passes, then that list is reported as left out.
    if (!any) {
        if (error)
            *error = "the JSON object holds none of the store's lists";
        return std::nullopt;
    }
    std::vector<std::string> left;
    PrefsModel m;
    ListFromJson(j, "StringData", m.StringData, left);
    ListFromJson(j, "IntData", m.IntData, left);
    ListFromJson(j, "UintData", m.UintData, left);
    ListFromJson(j, "FloatData", m.FloatData, left);
    ListFromJson(j, "BoolData", m.BoolData, left);
    ListFromJson(j, "LongData", m.LongData, left);
    // Replaces the caller's list rather than adding to it; the early failure returns leave it
    // untouched.
    if (dropped)
        *dropped = std::move(left);
    return m;
}

} // namespace Kestro::Prefs
