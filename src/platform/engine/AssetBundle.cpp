/*
 * Encodes and decodes the bundle archive and reads the manifest that describes the bundles. The
 * archive is a 12-byte header, an index of names with offsets and sizes, then the entries' data
 * end to end. File and stream loading both end in LoadFromMemory, which checks the whole index
 * before it builds a bundle, so a damaged archive yields nullptr and not a partial one. Lookups
 * then go through Find, which hands out shared byte buffers.
 */
#include "platform/engine/AssetBundle.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "util/LogUtil.h"

namespace kb::engine {

namespace {
// Writes the lowest byte first whatever the machine's own order, so 258 is stored as 02 01 00 00;
// Reader::Get reverses this.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A cursor over the archive that never reads past its end. A short read clears ok, returns 0 and
// leaves pos where it was; ok is not set again, so callers may do several reads before checking
// it.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t pos = 0;
    bool ok = true;
    uint64_t Get(int n) {
        if (pos + n > b.size()) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(b[pos + i]) << (8 * i);
        pos += n;
        return v;
    }
};
// Cuts at the last dot only, so a.b.txt gives a.b; a name whose only dot comes first, such as
// .cfg, is kept whole.
std::string Stem(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
} // namespace

std::vector<uint8_t> EncodeBundle(const std::vector<BundleEntry>& entries) {
    std::vector<uint8_t> out(kBundleMagic, kBundleMagic + 4);
    PutU32(out, kBundleVersion);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    // Offsets count from the start of the data section, not of the file. Entries a and b of 5 and
    // 3 bytes get offsets 0 and 5; their index takes 2 x 21 bytes, so the data starts at 54 and b
    // lies at 59.
    uint64_t offset = 0;
    for (auto& e : entries) {
        PutU32(out, static_cast<uint32_t>(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        PutU64(out, offset);
        PutU64(out, e.data.size());
        offset += e.data.size();
    }
    for (auto& e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes,
                                                         const std::string& origin) {
    Reader r{bytes};
    // Twelve bytes cover magic, version and count, so the two header reads below cannot run short.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kBundleMagic, 4) != 0) {
        Kestro::LogUtil::LogErrorFormat("'{0}' is not an asset bundle", origin);
        return nullptr;
    }
    r.pos = 4;
    uint32_t version = static_cast<uint32_t>(r.Get(4));
    if (version != kBundleVersion) {
        Kestro::LogUtil::LogErrorFormat("asset bundle '{0}' has format version {1}, expected {2}", origin,
                                        version, kBundleVersion);
        return nullptr;
    }
    uint64_t count = r.Get(4);
    struct Index {
        std::string name;
        uint64_t offset, size;
    };
    std::vector<Index> index;
    // The count comes from the file and is not used to reserve memory; a count too large for the
    // data ends the loop at the first short read.
    for (uint64_t i = 0; i < count && r.ok; ++i) {
        uint64_t len = r.Get(4);
        if (!r.ok || r.pos + len > bytes.size()) {
            r.ok = false;
            break;
        }
        std::string name(bytes.begin() + static_cast<long>(r.pos),
                         bytes.begin() + static_cast<long>(r.pos + len));
        r.pos += len;
        uint64_t off = r.Get(8), size = r.Get(8);
        index.push_back({std::move(name), off, size});
    }
    size_t dataStart = r.pos;
    if (r.ok) {
        // Comparing by subtraction avoids the overflow that adding offset and size could cause.
        // With 46 data bytes, offset 40 allows a size of 6 but not 7.
        for (auto& e : index)
            if (e.offset > bytes.size() - dataStart || e.size > bytes.size() - dataStart - e.offset)
                r.ok = false;
    }
    if (!r.ok) {
        Kestro::LogUtil::LogErrorFormat("asset bundle '{0}' is truncated or damaged", origin);
        return nullptr;
    }
    auto bundle = std::make_shared<AssetBundle>();
    // Each entry gets its own copy of its bytes, so the archive buffer can go when this returns.
    // If a name occurs twice, the later entry replaces the earlier.
    for (auto& e : index) {
        auto start = bytes.begin() + static_cast<long>(dataStart + e.offset);
        bundle->entries_[e.name] =
            std::make_shared<const std::vector<uint8_t>>(start, start + static_cast<long>(e.size));
    }
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromStream(std::istream& in, const std::string& origin) {
    std::vector<uint8_t> bytes;
    const size_t chunk = 1 << 20;
    size_t used = 0;
    while (true) {
        bytes.resize(used + chunk);
        in.read(reinterpret_cast<char*>(bytes.data() + used), static_cast<std::streamsize>(chunk));
        used += static_cast<size_t>(in.gcount());
        // A short read marks the end. A stream of exactly 1 MiB takes a second pass that reads
        // nothing, and the resize below trims the unused room.
        if (in.gcount() < static_cast<std::streamsize>(chunk))
            break;
    }
    bytes.resize(used);
    return LoadFromMemory(std::move(bytes), origin);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Kestro::LogUtil::LogErrorFormat("cannot open asset bundle file {0}", path);
        return nullptr;
    }
    return LoadFromStream(in, path);
}

bool AssetBundle::Contains(const std::string& assetName) const {
    return Find(assetName).has_value();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : entries_)
        out.push_back(k);
    return out;
}

std::optional<AssetBundle::Entry> AssetBundle::Find(const std::string& assetName) const {
    if (!loaded_)
        return std::nullopt;
    auto it = entries_.find(assetName);
    if (it != entries_.end())
        return Entry{it->first, it->second};
    // Reached only without an exact match. Entries are walked in name order, so when a.json and
    // a.txt both exist, asking for a returns a.json.
    for (auto& [k, v] : entries_)
        if (Stem(k) == assetName)
            return Entry{k, v};
    return std::nullopt;
}

void AssetBundle::Unload() {
    // This drops only the bundle's own references; assets holding a buffer keep it alive. With
    // loaded_ false, Find returns nothing from here on.
    entries_.clear();
    loaded_ = false;
}

// ---- manifest --------------------------------------------------------------------------------------

std::shared_ptr<AssetBundleManifest>
AssetBundleManifest::FromBytes(const std::string& name, std::shared_ptr<const std::vector<uint8_t>> bytes) {
    auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    auto m = std::make_shared<AssetBundleManifest>();
    m->SetContent(name, bytes);
    // Parsing was told not to throw, so malformed text arrives here as a discarded value and is
    // rejected along with JSON of the wrong shape.
    if (j.is_discarded() || !j.is_object() || !j.contains("bundles") || !j["bundles"].is_array()) {
        Kestro::LogUtil::LogErrorFormat("bundle manifest '{0}' is not readable", name);
        return nullptr;
    }
    // Records are read leniently: one without a string name is skipped, a missing hash stays
    // empty, and dependencies that are not strings are left out.
    for (auto& b : j["bundles"]) {
        if (!b.is_object() || !b.value("name", nlohmann::json()).is_string())
            continue;
        Record r;
        r.name = b["name"].get<std::string>();
        if (b.contains("hash") && b["hash"].is_string())
            r.hash = b["hash"].get<std::string>();
        if (b.contains("dependencies") && b["dependencies"].is_array())
            for (auto& d : b["dependencies"])
                if (d.is_string())
                    r.dependencies.push_back(d.get<std::string>());
        m->records_.push_back(std::move(r));
    }
    return m;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& r : records_)
        out.push_back(r.name);
    return out;
}

std::string AssetBundleManifest::GetAssetBundleHash(const std::string& bundle) const {
    for (auto& r : records_)
        if (r.name == bundle)
            return r.hash;
    return {};
}

// Returns the recorded list as it stands, without following the dependencies of dependencies, so
// whoever writes the manifest must list them in full. An unknown bundle gives an empty list.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
    for (auto& r : records_)
        if (r.name == bundle)
            return r.dependencies;
    return {};
}

std::string AssetBundleManifest::Encode(const std::vector<Record>& records) {
    // The ordered JSON type keeps members in the order they are added, so equal records give
    // identical text.
    nlohmann::ordered_json j;
    j["version"] = 1;
    auto arr = nlohmann::ordered_json::array();
    for (auto& r : records) {
        nlohmann::ordered_json b;
        b["name"] = r.name;
        b["hash"] = r.hash;
        b["dependencies"] = r.dependencies;
        arr.push_back(b);
    }
    j["bundles"] = arr;
    return j.dump(1);
}

} // namespace kb::engine
