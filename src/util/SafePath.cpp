/*
 * Decides whether a name supplied from outside may be used as a path under a given folder. Check
 * first tests the text of the name (empty, NUL byte, absolute, ".." parts), then resolves links on
 * disk and compares real locations through Below. Inside runs Check and turns a refusal into one
 * log line, with the name passed through Printable.
 */
#include "util/SafePath.h"

#include <cctype>
#include <filesystem>

#include "util/LogUtil.h"

namespace Kestro {
namespace {

namespace fs = std::filesystem;

// A name for the log: control bytes shown as '?', long names cut.
std::string Printable(std::string_view name) {
    std::string out;
    // The cast matters where char is signed: without it, UTF-8 bytes from 0x80 up would be
    // negative, pass the "< 0x20" test and be shown as '?'.
    for (char c : name.substr(0, 200))
        out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    if (name.size() > 200)
        out += "...";
    return out;
}

// True when `inner` is `root` or below it, part by part.
bool Below(const fs::path& root, const fs::path& inner) {
    auto r = root.begin(), i = inner.begin();
    // Comparing whole parts keeps siblings apart: for root /data/a and inner /data/ab, "a" differs
    // from "ab", though a plain string prefix test would accept it.
    for (; r != root.end(); ++r, ++i) {
        if (r->empty())
            continue; // the trailing "" of a folder written with a final "/"
        if (i == inner.end() || *r != *i)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> SafePath::Check(const std::string& folder, std::string_view name,
                                           std::string* why) {
    auto refuse = [why](const char* reason) -> std::optional<std::string> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (name.empty())
        return refuse("the name is empty");
    if (name.find('\0') != std::string_view::npos)
        return refuse("the name holds a NUL byte");
    std::string n(name);
    // Backslashes become "/" before the tests below, so "a\..\b" is split into parts and refused
    // just like "a/../b".
    for (char& c : n)
        if (c == '\\')
            c = '/';
    if (n.front() == '/' || (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':'))
        return refuse("the name is an absolute path");
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('/', start);
        if (end == std::string::npos)
            end = n.size();
        // Only a part that is exactly ".." is refused, so "a..b" and "..." pass, while "a/../b" is
        // refused even though it would end up inside the folder.
        if (n.compare(start, end - start, "..") == 0 && end - start == 2)
            return refuse("the name climbs out of its folder (\"..\")");
        start = end + 1;
    }
    fs::path joined = fs::path(folder) / n;
    // A link already in the folder may still lead elsewhere: compare where both really are.
    std::error_code ec1, ec2;
    // weakly_canonical follows links in the part of the path that exists and tidies the rest, so
    // the target file need not exist yet.
    fs::path root = fs::weakly_canonical(fs::absolute(folder, ec1), ec1);
    fs::path full = fs::weakly_canonical(fs::absolute(joined, ec2), ec2);
    if (ec1 || ec2)
        return refuse("the path cannot be resolved");
    // A name that resolves to the folder itself is refused as well.
    if (!Below(root, full) || full == root)
        return refuse("the name leads out of its folder through a link");
    // The joined path is returned with its links unresolved, in the form the caller gave the
    // folder.
    return joined.string();
}

std::optional<std::string> SafePath::Inside(const std::string& folder, std::string_view name,
                                            std::string_view what) {
    std::string why;
    auto path = Check(folder, name, &why);
    if (!path)
        LogUtil::LogErrorFormat("{0} '{1}' refused: {2}; nothing is written outside {3}", what,
                                Printable(name), why, folder);
    return path;
}

} // namespace Kestro
