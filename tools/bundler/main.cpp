// bundler: turns the asset files of each bundle into the scrambled bundle archives, their ".manifest"
// texts and the manifest bundle "Android" (see docs/bundles.md).
//
//   bundler --list bundles.txt --out DIR [--key 0x5A]
//
// The list has one directive per line (blank lines and lines starting with # are skipped):
//   bundle NAME            declares a bundle (it may stay empty)
//   file NAME PATH         adds the file at PATH to bundle NAME; the entry is named after the file
//   files NAME LIST        adds every file named in the text file LIST (one path a line), as `file` does
//   dep NAME OTHER         bundle NAME needs OTHER loaded first
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <openssl/evp.h>

#include "BuildSettings.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/SafeStream.h"

namespace fs = std::filesystem;
using kb::engine::AssetBundleManifest;
using kb::engine::BundleEntry;

namespace {

// Keying the files by entry name makes entry names unique within a bundle and sorts them, so the
// archive's bytes do not depend on the order of the `file` lines.
struct Bundle {
    std::map<std::string, fs::path> files; // entry name -> source
    // Direct dependencies as written in the list. Their order steers the load order Closure
    // produces, and repeats do no harm because Closure places a name once.
    std::vector<std::string> deps;
};

// The result is lower-case hex with two digits per digest byte, high half first: byte 0xA7 gives
// 10 and 7, hence "a7".
std::string Md5Hex(const std::vector<uint8_t>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, digest, &len);
    EVP_MD_CTX_free(ctx);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// An unopenable file returns false and leaves `out` untouched. An empty file is a success with
// empty `out`, so callers must use the return value, not the size, to detect a missing file.
bool ReadFile(const fs::path& p, std::vector<uint8_t>& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes only when the content differs, so unchanged bundles keep their time stamps.
bool WriteIfChanged(const fs::path& p, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> old;
    // A missing target makes ReadFile return false, which leads on to the write below.
    if (ReadFile(p, old) && old == data)
        return true;
    // The data goes to a sibling "NAME.tmp" first and is renamed over the target, so an
    // interrupted write does not leave a half-written bundle under the real name.
    fs::path tmp = p;
    tmp += ".tmp";
    {
        // The enclosing block ends the stream's life, so the file is flushed and closed before the
        // rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, p, ec);
    return !ec;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Every bundle NAME needs, directly or not, in load order (dependencies of a dependency first).
void Closure(const std::map<std::string, Bundle>& all, const std::string& name, std::vector<std::string>& out,
             std::set<std::string>& seen, std::vector<std::string>& path, std::string& cycle) {
    // `path` must start with the root bundle and holds the chain down to `name`. `at` throws for
    // an undeclared name, so main checks every dependency before calling this.
    for (auto& d : all.at(name).deps) {
        // Meeting a name that is still on the chain means it needs itself. The return leaves only
        // this level and `out` is then incomplete, so the caller must test `cycle` before using
        // it.
        if (std::find(path.begin(), path.end(), d) != path.end()) {
            cycle = name + " -> " + d;
            return;
        }
        // Shared dependencies are placed once: if A needs B and C, and both need D, the result is
        // D, B, C.
        if (seen.count(d))
            continue;
        path.push_back(d);
        Closure(all, d, out, seen, path, cycle);
        path.pop_back();
        // Appending after the recursion is what puts a dependency behind everything it needs
        // itself.
        if (seen.insert(d).second)
            out.push_back(d);
    }
}

// An empty list is written as " []" on the heading's own line, as in "Dependencies: []"; otherwise
// each item gets its own "- " line.
std::string ManifestText(const std::string& hash, const std::vector<std::string>& deps,
                         const std::vector<std::string>& assets) {
    std::ostringstream t;
    t << "ManifestFileVersion: 1\n";
    t << "Hashes:\n  AssetFileHash:\n    Hash: " << hash << "\n";
    t << "Dependencies:";
    if (deps.empty())
        t << " []";
    t << "\n";
    for (auto& d : deps)
        t << "- " << d << "\n";
    t << "Assets:";
    if (assets.empty())
        t << " []";
    t << "\n";
    for (auto& a : assets)
        t << "- " << a << "\n";
    return t.str();
}

} // namespace

// Works in stages: read the list, check it, write the bundles, write the manifest, then delete
// leftovers. A failure returns 1 at once, so bundles written before it stay in the folder and the
// clean-up does not run.
int main(int argc, char** argv) {
    CLI::App app{"Packs asset files into scrambled bundles with a manifest."};
    std::string list, out;
    int key = kb::build::kBundleKey;
    app.add_option("--list", list, "Bundle list file")->required();
    app.add_option("--out", out, "Output folder (StreamingAssets/Android)")->required();
    // The range check is what lets the later cast to uint8_t keep the value unchanged.
    app.add_option("--key", key, "Scramble key byte")->check(CLI::Range(0, 255));
    CLI11_PARSE(app, argc, argv);

    std::ifstream in(list);
    if (!in) {
        std::cerr << "bundler: cannot read " << list << "\n";
        return 1;
    }
    std::map<std::string, Bundle> bundles;
    std::vector<std::string> order;
    // The first mention by any directive creates the bundle, so `file` or `dep` may come before
    // `bundle`. The returned pointer stays valid as more bundles are added, because map nodes do
    // not move.
    auto declare = [&](const std::string& n) {
        if (!bundles.count(n))
            order.push_back(n);
        return &bundles[n];
    };
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        std::string cmd, name;
        ls >> cmd >> name;
        std::string rest;
        // The rest of the line is taken whole, so a path may contain spaces; only the spaces
        // before it are dropped.
        std::getline(ls, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        // The name becomes a file name in the output folder: "Android" is taken by the manifest
        // bundle, and a slash would point into another folder.
        if (name.empty() || name == "Android" || name.find('/') != std::string::npos) {
            std::cerr << list << ":" << lineNo << ": bad bundle name '" << name << "'\n";
            return 1;
        }
        if (cmd == "bundle") {
            declare(name);
        } else if (cmd == "file" || cmd == "files") {
            std::vector<fs::path> paths;
            if (cmd == "file") {
                paths.emplace_back(rest);
            } else {
                std::ifstream listed(rest);
                if (!listed) {
                    std::cerr << list << ":" << lineNo << ": cannot read the file list " << rest << "\n";
                    return 1;
                }
                // Only empty lines are skipped here; unlike in the bundle list, a line starting
                // with # counts as a path.
                for (std::string path; std::getline(listed, path);)
                    if (!path.empty())
                        paths.emplace_back(path);
            }
            Bundle* b = declare(name);
            for (const fs::path& p : paths) {
                std::string entry = p.filename().string();
                // Naming the same path twice is harmless, but a/icon.png and b/icon.png would both
                // become "icon.png" and are refused. Paths are compared as written, so x/icon.png
                // and ./x/icon.png count as different.
                if (b->files.count(entry) && b->files[entry] != p) {
                    std::cerr << "bundler: bundle " << name << " gets two files named " << entry << ": "
                              << b->files[entry] << " and " << p << "\n";
                    return 1;
                }
                b->files[entry] = p;
            }
        } else if (cmd == "dep") {
            declare(name)->deps.push_back(rest);
        } else {
            std::cerr << list << ":" << lineNo << ": unknown directive '" << cmd << "'\n";
            return 1;
        }
    }
    // This waits until the whole list is read, so a `dep` line may name a bundle declared further
    // down.
    for (auto& [n, b] : bundles)
        for (auto& d : b.deps)
            if (!bundles.count(d)) {
                std::cerr << "bundler: bundle " << n << " needs unknown bundle " << d << "\n";
                return 1;
            }

    // An error here is not reported by itself; it shows up when the first write into the folder
    // fails.
    std::error_code ec;
    fs::create_directories(out, ec);
    // Sorting keeps the manifest's record order independent of the order of declaration.
    std::sort(order.begin(), order.end());
    std::vector<AssetBundleManifest::Record> records;
    for (auto& name : order) {
        Bundle& b = bundles[name];
        std::vector<BundleEntry> entries;
        std::vector<std::string> assets;
        for (auto& [entry, path] : b.files) {
            BundleEntry e;
            e.name = entry;
            if (!ReadFile(path, e.data)) {
                std::cerr << "bundler: cannot read " << path << " (bundle " << name << ")\n";
                return 1;
            }
            assets.push_back(entry);
            entries.push_back(std::move(e));
        }
        std::vector<uint8_t> data = kb::engine::EncodeBundle(entries);
        // The hash is taken before Scramble changes the bytes in place, so it describes the plain
        // archive and stays the same under another key.
        std::string hash = Md5Hex(data);
        std::vector<std::string> deps;
        std::set<std::string> seen;
        // Starting the chain with the bundle itself lets Closure catch a bundle that depends on
        // itself, directly or through others.
        std::vector<std::string> path{name};
        std::string cycle;
        Closure(bundles, name, deps, seen, path, cycle);
        if (!cycle.empty()) {
            std::cerr << "bundler: dependency cycle " << cycle << "\n";
            return 1;
        }
        Kestro::SafeStream::Scramble(data.data(), data.size(), static_cast<uint8_t>(key));
        if (!WriteIfChanged(fs::path(out) / name, data) ||
            !WriteIfChanged(fs::path(out) / (name + ".manifest"), Bytes(ManifestText(hash, deps, assets)))) {
            std::cerr << "bundler: cannot write bundle " << name << " into " << out << "\n";
            return 1;
        }
        // The record carries the full closure in load order, not just the direct dependencies.
        records.push_back({name, hash, deps});
    }
    std::vector<BundleEntry> manifestEntries{
        {AssetBundleManifest::kAssetName, Bytes(AssetBundleManifest::Encode(records))}};
    // The manifest bundle holds a single entry with all the records and, unlike the other bundles,
    // is written without Scramble.
    std::vector<uint8_t> manifest = kb::engine::EncodeBundle(manifestEntries);
    std::vector<std::string> names;
    for (auto& r : records)
        names.push_back(r.name);
    if (!WriteIfChanged(fs::path(out) / "Android", manifest) ||
        !WriteIfChanged(fs::path(out) / "Android.manifest",
                        Bytes(ManifestText(Md5Hex(manifest), {}, names)))) {
        std::cerr << "bundler: cannot write the manifest bundle into " << out << "\n";
        return 1;
    }
    // Bundles dropped from the list must not linger in the package.
    for (auto& entry : fs::directory_iterator(out, ec)) {
        // Both files of a bundle map back to its name: "ui.manifest" loses its 9-character ending
        // and gives "ui". Whatever matches no listed bundle is removed, unrelated files and stray
        // ".tmp" files included, so the output folder must hold nothing else of value.
        std::string f = entry.path().filename().string();
        std::string base =
            f.size() > 9 && f.substr(f.size() - 9) == ".manifest" ? f.substr(0, f.size() - 9) : f;
        if (base == "Android" || bundles.count(base))
            continue;
        fs::remove(entry.path(), ec);
    }
    return 0;
}
