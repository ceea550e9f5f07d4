#pragma once
// Where LangProxy keeps the player's language choice and where it gets the "Lang" bytes. Both are
// seams: start-up hands in the profile (which adds its own key prefix) and the asset-bundle reader;
// the file-backed defaults below serve tools, tests and a build without those.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

// A text key-value store.
class ILangStore {
public:
    virtual ~ILangStore() = default;
    virtual std::string GetValue(std::string_view key, std::string_view defaultValue) = 0;
    virtual void SetValue(std::string_view key, std::string_view value) = 0;
};

// Keeps its values in one JSON object file, rewritten (atomically) on every change. With an empty
// path it keeps them in memory only. A damaged file is logged and left on disk untouched until the
// next change replaces it, so reading it never loses more than the file already lost.
class FileTextStore : public ILangStore {
public:
    explicit FileTextStore(std::filesystem::path path = {});
    std::string GetValue(std::string_view key, std::string_view defaultValue) override;
    void SetValue(std::string_view key, std::string_view value) override;

private:
    std::filesystem::path path_;
    std::map<std::string, std::string, std::less<>> values_;
};

// Delivers the bytes of "Lang" once, later, on the main thread; nullopt when they cannot be had.
using LangBytesCallback = std::function<void(std::optional<std::vector<uint8_t>>)>;
using LangLoader = std::function<void(LangBytesCallback)>;

// A loader that reads a plain file and hands its bytes over through the main-thread queue (Loom),
// so the answer always comes on a later frame, as a bundle read does.
LangLoader FileLangLoader(std::filesystem::path path);

} // namespace kb
