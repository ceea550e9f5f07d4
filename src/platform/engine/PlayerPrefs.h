#pragma once
// The engine's own small key-value store (a few flags: play time, rating state, haptics switch, bundle
// hashes), kept apart from the save store. One JSON file in the data folder, "PlayerPrefs.json",
// written through a flushed temporary file, a rename and a flush of the folder, so a power cut leaves
// the old file or the new one; the next read finishes a write cut off before its rename when the
// temporary file is a whole JSON object, and removes it otherwise. Values are read when first needed;
// Save() writes them. The engine saves on pause and quit.
#include <string>

namespace kb::engine {

class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file now. Returns false (and logs) when it cannot be written.
    static bool Save();

    // The file in use; set by the engine from the data folder. Changing it drops what is in memory
    // (unsaved changes included) and reads the new file on next use.
    static void SetFilePath(const std::string& path);
    static const std::string& FilePath();
    static constexpr const char* kFileName = "PlayerPrefs.json";
};

} // namespace kb::engine
