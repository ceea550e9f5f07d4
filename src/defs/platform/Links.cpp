/*
 * Turns a link key into a web address and hands it to the installed opener. OpenLink looks the key
 * up in the table, then OpenURL checks the address and calls the opener. SetTable and SetOpener
 * each replace what was held before.
 */
#include "defs/platform/Links.h"

#include <cctype>

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb::platform {
namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct TableSeam {
    Links::Table table;
};
} // namespace
Links::Table& TableSlot() {
    return Kestro::app().Get<TableSeam>().table;
}
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct OpenerSeam {
    Links::Opener opener;
};
} // namespace
Links::Opener& OpenerSlot() {
    return Kestro::app().Get<OpenerSeam>().opener;
}
} // namespace

void Links::SetTable(Table table) {
    TableSlot() = std::move(table);
}

std::string Links::GetLinkUrl(std::string_view key) {
    if (key.empty())
        return {};
    auto& t = TableSlot();
    auto it = t.find(key);
    return it == t.end() ? std::string() : it->second;
}

void Links::SetOpener(Opener opener) {
    OpenerSlot() = std::move(opener);
}

bool Links::IsWebAddress(std::string_view url) {
    std::string lower;
    for (char c : url.substr(0, 8))
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    size_t rest;
    if (lower.starts_with("https://"))
        rest = 8;
    else if (lower.starts_with("http://"))
        rest = 7;
    else
        return false;
    // Unsigned bytes keep UTF-8 text above 0x7f from comparing as negative, so only control
    // characters, spaces and DEL are refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return false;
    // A host must follow the scheme.
    return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

bool Links::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Kestro::LogUtil::LogWarningFormat(
            "Links: refused to open \"{0}\": only http and https addresses open", url);
        return false;
    }
    auto& opener = OpenerSlot();
    if (!opener) {
        Kestro::LogUtil::LogWarningFormat("Links: no browser to open {0}", url);
        return false;
    }
    Kestro::LogUtil::LogFormat("Links: opening {0}", url);
    return opener(url);
}

bool Links::OpenLink(std::string_view key) {
    std::string url = GetLinkUrl(key);
    // An unknown key and an empty table entry both end here, without the warning OpenURL would
    // log.
    if (url.empty())
        return false;
    return OpenURL(url);
}

} // namespace kb::platform
