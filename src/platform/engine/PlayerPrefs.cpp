/*
 * Keeps the preferences in one in-memory JSON object shared by all accessors and loaded from disk
 * on first use. Each public method but SetFilePath goes through EnsureLoaded first; setters and
 * deletes change memory only, and Save writes the whole object back. SetFilePath resets the state,
 * so the next call loads again. The state has no lock, so calls must not overlap between threads.
 */
#include "platform/engine/PlayerPrefs.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/engine/Application.h"
#include "util/DurableFile.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
struct PrefsState {
    std::string path;
    // Stays a JSON object, even when empty or after a failed load: erasing by key throws on other
    // JSON types.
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
    // Set before the work, so a missing or unreadable file is not tried again on every call; only
    // SetFilePath makes it load anew.
    p.loaded = true;
    p.values = json::object();
    if (p.path.empty())
        p.path = (fs::path(Application::persistentDataPath()) / PlayerPrefs::kFileName).string();
    // A write cut off between its flush and its rename: finished when the file beside is a whole
    // JSON object, removed otherwise.
    Kestro::Durable::FinishOrDiscard(
        p.path, ".tmp",
        [](const std::string& bytes) {
            json j = json::parse(bytes, nullptr, false);
            return !j.is_discarded() && j.is_object();
        },
        "PlayerPrefs");
    std::error_code ec;
    int err = 0;
    std::optional<std::string> text = Kestro::Durable::ReadFile(p.path, &err);
    if (!text) {
        // A file that does not exist yet is normal on a first run and is not logged.
        if (err != ENOENT)
            Kestro::LogUtil::LogErrorFormat("PlayerPrefs: {0} cannot be read ({1}); starting empty", p.path,
                                            std::generic_category().message(err));
        return;
    }
    json parsed = json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // Keep the unreadable file for inspection instead of overwriting it with the next save.
        std::string keep = p.path + ".corrupt";
        // The error_code form keeps a failed rename from throwing out of a simple getter.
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
    // The stored type must match: a key holding a float or text gives the default, not a converted
    // number.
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
    // Widening to double is exact, and the JSON text keeps enough digits, with ".0" on whole
    // numbers, so 0.1f and 2.0f both read back as the same float after a reload.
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
    // Without this, a Save before any other call would replace the file with an empty object.
    EnsureLoaded();
    auto& p = P();
    std::error_code ec;
    fs::path target(p.path);
    // A failure to make the folder is not checked here; the write below then fails and is
    // reported.
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    // Saved at pause, quit and a few one-off moments, never per frame, and each caller needs the file
    // on disk when it returns: written at once, flushed, renamed, the folder flushed.
    try {
        // dump throws on text that is not valid UTF-8, before anything is written, so that case
        // also ends in the log and a false result.
        Kestro::Durable::WriteFile(p.path, p.values.dump(1));
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("PlayerPrefs: cannot write {0}: {1}", p.path, e.what());
        return false;
    }
    p.dirty = false;
    return true;
}

void PlayerPrefs::SetFilePath(const std::string& path) {
    // Back to the unloaded state. With an empty path the next load picks the default file in the
    // data folder.
    P() = {};
    P().path = path;
}

const std::string& PlayerPrefs::FilePath() {
    // Loading fills in the default path when none was set. The returned reference is to the shared
    // state, so a later SetFilePath changes the text behind it.
    EnsureLoaded();
    return P().path;
}

} // namespace kb::engine
