#pragma once
// "Lang" files for tests, written by Python's plistlib and compressed with Python's zlib.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kbtest {

// One folder per test process, removed when the process ends.
inline std::filesystem::path FreshTempPath(const std::string& stem) {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::path(testing::TempDir()) / ("kb_lang_" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    static std::atomic<int> counter{0};
    std::filesystem::create_directories(folder.path);
    return folder.path / (stem + std::to_string(counter++));
}

// The build folder; ctest passes it in KB_BUILD_DIR, a direct run of the test binary may not.
inline std::filesystem::path BuildDir() {
    const char* dir = std::getenv("KB_BUILD_DIR");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(KB_BUILD_DIR_DEFAULT);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string SourceDir() {
    const char* dir = std::getenv("KB_SOURCE_DIR");
    return dir && *dir ? dir : KB_SOURCE_DIR_DEFAULT;
}

// Writes root (and trailing text after the document) as a Lang file; returns its path.
inline std::filesystem::path WriteLangFixture(const nlohmann::ordered_json& root,
                                              const std::string& trailing = "") {
    auto input = FreshTempPath("fixture_in") += ".json";
    auto output = FreshTempPath("Lang");
    {
        std::ofstream out(input, std::ios::binary);
        std::string hex;
        for (unsigned char c : trailing) {
            const char* digits = "0123456789abcdef";
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        out << nlohmann::ordered_json{{"root", root}, {"trailing_hex", hex}}.dump();
    }
    std::string script = std::string(SourceDir()) + "/tests/rules/lang/write_lang_fixture.py";
    std::string cmd =
        std::string(KB_PYTHON3) + " '" + script + "' '" + input.string() + "' '" + output.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return output;
}

} // namespace kbtest
