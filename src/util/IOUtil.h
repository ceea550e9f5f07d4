#pragma once
// File helpers: path joining with forward slashes and whole-file writes that never leave a half file.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestro {

class IOUtil {
public:
    // The parts joined as a file path with "/" (every "\" becomes "/"); empty parts are skipped, a part
    // that starts with "/" starts the path afresh. "" for no parts.
    static std::string GetCombinePath(const std::vector<std::string>& parts);
    template <class... Parts> static std::string GetCombinePath(const Parts&... parts) {
        return GetCombinePath(std::vector<std::string>{std::string(parts)...});
    }

    // Makes the file's folder when missing and replaces the file with bytes as its whole content. The
    // bytes go to a temporary file beside it that is then renamed over the old one, so a failure (a
    // full disk, a crash) leaves the old file as it was instead of a deleted or half-written one.
    // Returns false, with an error in the log, when the file could not be written.
    static bool WriteAllBytes(const std::string& path, const uint8_t* data, size_t size);
    static bool WriteAllBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        return WriteAllBytes(path, bytes.data(), bytes.size());
    }
    static bool WriteAllBytes(const std::string& path, std::string_view bytes) {
        return WriteAllBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // The whole file, or nothing when it cannot be read.
    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);
    static std::optional<std::string> ReadAllText(const std::string& path);
};

} // namespace Kestro
