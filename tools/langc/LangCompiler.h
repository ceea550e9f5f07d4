#pragma once
// Turns the text sources (languages.json and one <code>.json per language) into the "Lang" file:
// zlib around an XML property list whose root table maps each language code to its texts.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kb::langc {

struct Outcome {
    bool ok = false;
    std::vector<std::string> errors; // each names the file and, where there is one, the key
    std::vector<std::string> warnings;
    std::string xml; // the property list (when ok)
};

// Reads and checks the sources in dir and builds the property list.
Outcome BuildPlist(const std::filesystem::path& dir);

// BuildPlist, then writes the zlib-compressed result to out (atomically). Messages go to the log.
bool Compile(const std::filesystem::path& dir, const std::filesystem::path& out,
             std::string* report = nullptr);

std::string EscapeXml(std::string_view text);
std::vector<uint8_t> Deflate(std::string_view data);
// The named placeholders (%name%) and the numbered ones ({0}) of a text.
std::multiset<std::string> Placeholders(std::string_view text);

} // namespace kb::langc
