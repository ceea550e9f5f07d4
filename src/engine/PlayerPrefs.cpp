/*
 * Holds all values as one JSON object in memory, read on first access and written back whole by
 * Save. Getters and setters alike go through EnsureLoaded, so no explicit load call is needed.
 * Setters change memory only; nothing reaches the disk until Save. The shared state has no lock,
 * so calls must come from one thread at a time.
 */
#include "engine/PlayerPrefs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
struct PrefsState {
    std::string path;
    json values = json::object();
    bool loaded = false;
    bool dirty = false;
};
PrefsState& P() {
    static PrefsState s;
    return s;
}

void EnsureLoaded() {
    auto& p = P();
    if (p.loaded)
        return;
    // Set before reading, so a missing or unreadable file is tried only once and the store then
    // carries on empty.
    p.loaded = true;
    p.values = json::object();
    // Used only when SetFilePath has not supplied a path.
    if (p.path.empty())
        p.path = (fs::path(Application::persistentDataPath()) / PlayerPrefs::kFileName).string();
    std::error_code ec;
    if (!fs::exists(p.path, ec))
        return;
    std::ifstream in(p.path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    json parsed = json::parse(ss.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Keep the unreadable file for inspection instead of overwriting it with the next save.
        std::string keep = p.path + ".corrupt";
        fs::rename(p.path, keep, ec);
        Kestro::LogUtil::LogErrorFormat("PlayerPrefs: {0} is not a JSON object; kept as {1}, starting empty",
                                        p.path, keep);
        return;
    }
    p.values = std::move(parsed);
}

void Put(const std::string& key, json v) {
    EnsureLoaded();
    auto& vals = P().values;
    auto it = vals.find(key);
    if (it != vals.end() && *it == v)
        return;
    vals[key] = std::move(v);
    P().dirty = true;
}
} // namespace

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    EnsureLoaded();
    auto it = P().values.find(key);
    // A value of another type counts as absent: after SetString("n", "5"), GetInt("n", 7) returns
    // 7.
    if (it == P().values.end() || !it->is_number_integer())
        return defaultValue;
    return it->get<int>();
}
void PlayerPrefs::SetInt(const std::string& key, int value) {
    Put(key, value);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    EnsureLoaded();
    auto it = P().values.find(key);
    if (it == P().values.end() || !it->is_number_float())
        return defaultValue;
    return it->get<float>();
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    // Whole floats keep their type on disk: 2.0 is written as 2.0, not 2, so GetFloat still
    // accepts it after a reload.
    Put(key, static_cast<double>(value));
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    EnsureLoaded();
    auto it = P().values.find(key);
    if (it == P().values.end() || !it->is_string())
        return defaultValue;
    return it->get<std::string>();
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Put(key, value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    EnsureLoaded();
    return P().values.contains(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    EnsureLoaded();
    if (P().values.erase(key))
        P().dirty = true;
}

void PlayerPrefs::DeleteAll() {
    EnsureLoaded();
    if (!P().values.empty())
        P().dirty = true;
    P().values = json::object();
}

bool PlayerPrefs::Save() {
    // Without this, a Save before any other access would replace the existing file with an empty
    // object.
    EnsureLoaded();
    auto& p = P();
    std::error_code ec;
    fs::path target(p.path);
    // A bare file name has no parent to create. A failure here is not tested, but shows up when
    // the temporary file cannot be opened.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    std::string tmp = p.path + ".tmp";
    {
        // The inner scope closes the stream before the rename, which Windows may refuse for an
        // open file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << p.values.dump(1);
        // Flushed before the test so that a write error still held in the buffer, such as a full
        // disk, shows in the stream state.
        out.flush();
        if (!out) {
            Kestro::LogUtil::LogErrorFormat("PlayerPrefs: cannot write {0}", tmp);
            fs::remove(tmp, ec);
            return false;
        }
    }
    // Until this succeeds the previous file is untouched, so both failure paths keep the last
    // saved values.
    fs::rename(tmp, target, ec);
    if (ec) {
        Kestro::LogUtil::LogErrorFormat("PlayerPrefs: cannot replace {0}: {1}", p.path, ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    p.dirty = false;
    return true;
}

void PlayerPrefs::SetFilePath(const std::string& path) {
    // Resets the loaded flag along with the values, which makes the next access read the new file.
    P() = {};
    P().path = path;
}

const std::string& PlayerPrefs::FilePath() {
    // Loading fills in the default path if none was set, so the result is not blank on an early
    // call.
    EnsureLoaded();
    return P().path;
}

} // namespace kb::engine
