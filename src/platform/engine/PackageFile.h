#pragma once
// Reading a file of the app package whole, by URI ("file:///...", "file://localhost/..." or a plain
// path) on the calling thread. Only local files are read: any other scheme is an error. On Android the
// read goes through SDL, which reaches the files packed inside the APK.
#include <cstdint>
#include <string>
#include <vector>

namespace kb::engine {

struct PackageFileRead {
    bool isError = false;
    std::string error;
    bool hasData = false;
    std::vector<uint8_t> data;
};

class PackageFile {
public:
    static PackageFileRead Read(const std::string& uri);
};

} // namespace kb::engine
