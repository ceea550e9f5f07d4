#pragma once
// Fetching a file of the app package by URI ("file:///..." or a plain path), in the background; the
// completion runs on the main thread (through Kestro::Loom) with the bytes, or an error flag and text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kb::engine {

struct WebResponse {
    bool isError = false;
    std::string error;
    bool hasData = false;
    std::vector<uint8_t> data;
};

class WebRequest {
public:
    using Completion = std::function<void(WebResponse& response)>;
    static void Get(const std::string& uri, Completion onDone);
    // The same, done now on the calling thread (tests, tools).
    static WebResponse GetNow(const std::string& uri);
    // Requests started and not yet delivered.
    static int Pending();
};

} // namespace kb::engine
