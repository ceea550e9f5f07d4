/*
 * Compile runs the whole job: BuildPlist checks the sources in stages and returns an Outcome, and
 * a good one goes through Deflate to disk. A stage that has collected errors ends the build,
 * because the next one relies on what was just proved: the display names are strings, en.json is
 * loaded, and each English key has a text in every language. ReadJson and the checks append to the
 * same Outcome instead of throwing, so one run can report many problems. The XML is written last,
 * when no text can be missing from it.
 */
#include "LangCompiler.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "rules/lang/PlistReader.h"

namespace kb::langc {
namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// Each way of failing adds one message to o and returns false; doc is fit for use when the result
// is true. ordered_json keeps the keys in source order, which later decides the order of the
// output.
bool ReadJson(const fs::path& file, ordered_json& doc, Outcome& o) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        o.errors.push_back(file.filename().string() + ": cannot be read");
        return false;
    }
    try {
        doc = ordered_json::parse(in);
    } catch (const std::exception& e) {
        o.errors.push_back(file.filename().string() + ": not valid JSON (" + e.what() + ")");
        return false;
    }
    if (!doc.is_object()) {
        o.errors.push_back(file.filename().string() + ": must hold one JSON object");
        return false;
    }
    return true;
}

// The multiset iterates in sorted order and repeats duplicates, so {0}, %name%, {0} prints as
// "%name% {0} {0}".
std::string Describe(const std::multiset<std::string>& set) {
    std::string s;
    for (const auto& p : set)
        s += (s.empty() ? "" : " ") + p;
    return s.empty() ? "none" : s;
}

// Keys go into the XML unescaped, so the characters that would need escaping are refused here, as
// are tabs, line breaks and a space at either end. A space inside a key is allowed.
bool ValidKey(std::string_view key) {
    if (key.empty())
        return false;
    for (char c : key) {
        if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\n' || c == '\r' || c == '\t')
            return false;
    }
    return key.front() != ' ' && key.back() != ' ';
}

// Relies on key having passed ValidKey. The text must arrive raw, or its entities would be escaped
// twice.
void AppendEntry(std::string& xml, const std::string& key, const std::string& text) {
    xml += "\t\t<key>" + key + "</key>\n\t\t<string>" + EscapeXml(text) + "</string>\n";
}

} // namespace

// Works in one pass, so the & of an entity just written is not looked at again: "R&D" becomes
// "R&amp;D".
std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// Repeats count: "%name% {0} {0}" gives three entries. A lone percent sign, as in "50% off", gives
// none.
std::multiset<std::string> Placeholders(std::string_view text) {
    static const std::regex pattern(R"(%[A-Za-z_][A-Za-z0-9_]*%|\{[0-9]+\})");
    std::multiset<std::string> found;
    // The regex iterators point into this string, so it has to live as long as the loop.
    std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

std::vector<uint8_t> Deflate(std::string_view data) {
    // compressBound gives the worst case for this input, so the buffer cannot be too small.
    // compress2 then overwrites size with the real length, and the resize cuts off the unused
    // tail.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    int rc = compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

Outcome BuildPlist(const fs::path& dir) {
    Outcome o;
    ordered_json languages;
    if (!ReadJson(dir / "languages.json", languages, o))
        return o;
    // Without this entry en.json would not be loaded and enPtr below would stay null.
    if (!languages.contains("en")) {
        o.errors.push_back(
            "languages.json: must list \"en\", the language every other one is checked against");
        return o;
    }
    for (auto& [code, name] : languages.items()) {
        if (!ValidKey(code) || !name.is_string()) {
            o.errors.push_back("languages.json: entry \"" + code +
                               "\" must be a language code with a display name");
        }
    }
    if (!o.errors.empty())
        return o;

    // Every language is read first, so one run reports every problem.
    std::vector<std::pair<std::string, ordered_json>> tables;
    for (auto& [code, name] : languages.items()) {
        ordered_json table;
        if (ReadJson(dir / (code + ".json"), table, o))
            tables.emplace_back(code, std::move(table));
    }
    // Past this point every listed language has a table, English included.
    if (!o.errors.empty())
        return o;

    // Points into tables, which must not grow from here on or the pointer would dangle.
    const ordered_json* enPtr = nullptr;
    for (auto& t : tables) {
        if (t.first == "en")
            enPtr = &t.second;
    }
    const ordered_json& en = *enPtr;

    for (auto& [code, table] : tables) {
        std::string file = code + ".json";
        for (auto& [key, text] : table.items()) {
            if (!ValidKey(key))
                o.errors.push_back(file + ": key \"" + key + "\" is not a usable text key");
            if (!text.is_string()) {
                o.errors.push_back(file + ": key \"" + key + "\" must be a text");
                continue;
            }
            std::string s = text.get<std::string>();
            if (s.empty())
                o.errors.push_back(file + ": key \"" + key + "\" is empty");
            // The text has to survive the trip through the escaping here and the decoding of the
            // reader; what the reader would alter is refused instead of being changed silently.
            if (PlistReader::DecodeText(EscapeXml(s)) != s)
                o.errors.push_back(
                    file + ": key \"" + key +
                    "\" would not read back as written (entity, <br>/<r> mark or double space; "
                    "write line breaks as \\n)");
            // An extra key is no obstacle: it is warned about and still written, after the English
            // ones.
            if (code != "en" && !en.contains(key))
                o.warnings.push_back(file + ": key \"" + key + "\" is not in en.json");
            // Each language's dictionary also gets all the language codes as keys, so a text under
            // such a code would appear twice.
            if (languages.contains(key))
                o.errors.push_back(file + ": key \"" + key +
                                   "\" is a language code; its display name comes from languages.json");
        }
        if (code == "en")
            continue;
        // The opposite direction of the check above: it proves that table[key] exists for each
        // English key, which the output loop depends on.
        for (auto& [key, enText] : en.items()) {
            if (!table.contains(key)) {
                o.errors.push_back(file + ": key \"" + key + "\" is missing (en.json has it)");
                continue;
            }
            // A value that is not a string was, or will be, reported by the pass over its own
            // table.
            if (!table[key].is_string() || !enText.is_string())
                continue;
            // Comparing multisets lets a translation reorder placeholders but not drop, add or
            // repeat one: "{0} %name%" matches "%name% {0}", while "{0} {0}" does not match "{0}".
            auto want = Placeholders(enText.get<std::string>());
            auto got = Placeholders(table[key].get<std::string>());
            if (want != got)
                o.errors.push_back(file + ": key \"" + key + "\" has placeholders " + Describe(got) +
                                   " but en.json has " + Describe(want));
        }
    }
    if (!o.errors.empty())
        return o;

    std::string& xml = o.xml;
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n<dict>\n";
    for (auto& [code, table] : tables) {
        xml += "\t<key>" + code + "</key>\n\t<dict>\n";
        // The selector shows every language by its own name, whatever the current language is.
        for (auto& [c, name] : languages.items())
            AppendEntry(xml, c, name.get<std::string>());
        // English order everywhere keeps the tables side by side in a diff of the output.
        for (auto& [key, enText] : en.items())
            AppendEntry(xml, key, table[key].get<std::string>());
        // Keys that English lacks follow in the order of their own file.
        for (auto& [key, text] : table.items()) {
            if (!en.contains(key))
                AppendEntry(xml, key, text.get<std::string>());
        }
        xml += "\t</dict>\n";
    }
    xml += "</dict>\n</plist>\n";
    o.ok = true;
    return o;
}

bool Compile(const fs::path& dir, const fs::path& out, std::string* report) {
    Outcome o = BuildPlist(dir);
    std::ostringstream msg;
    // Messages start with the file name, so joining them to dir gives a full path: "src" and
    // "fr.json: key ..." become "src/fr.json: key ...". Warnings are reported on success too.
    for (const auto& w : o.warnings)
        msg << "langc: warning: " << (dir / w).string() << "\n";
    for (const auto& e : o.errors)
        msg << "langc: error: " << (dir / e).string() << "\n";
    bool ok = o.ok;
    if (ok) {
        try {
            std::vector<uint8_t> bytes = Deflate(o.xml);
            if (out.has_parent_path())
                fs::create_directories(out.parent_path());
            // Written beside the target, so the rename stays within one directory and out keeps
            // its old content until the new bytes are in place. The inner block closes the stream
            // before the rename.
            fs::path tmp = out;
            tmp += ".tmp";
            {
                std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
                f.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
                if (!f)
                    throw std::runtime_error("cannot write " + tmp.string());
            }
            fs::rename(tmp, out);
        } catch (const std::exception& e) {
            // A failure to compress, create the directory, write or rename ends up in the report
            // and the return value, not in the caller as an exception.
            msg << "langc: error: " << e.what() << "\n";
            ok = false;
        }
    }
    if (report)
        *report = msg.str();
    return ok;
}

} // namespace kb::langc
