#pragma once
// Asset bundles: our archive of named entries (the format is in docs/bundles.md). An AssetBundle is
// decoded from a stream (bundle files are read through SafeStream, which undoes the scramble); assets
// are taken out by name, with or without the file extension, as one of the asset types below.
// Unloading a bundle drops its bytes but leaves every asset already taken from it intact.
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kb::engine {

// Raw bytes of an entry, the common base of every asset type.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }
    const std::vector<uint8_t>& bytes() const { return *bytes_; }
    std::shared_ptr<const std::vector<uint8_t>> sharedBytes() const { return bytes_; }

    void SetContent(std::string name, std::shared_ptr<const std::vector<uint8_t>> bytes) {
        name_ = std::move(name);
        bytes_ = std::move(bytes);
    }

protected:
    std::string name_;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

// Any entry as text or bytes ("GameConfig", "Lang", fonts, images, package files).
class TextAsset : public Asset {
public:
    static std::shared_ptr<TextAsset> FromBytes(const std::string& name,
                                                std::shared_ptr<const std::vector<uint8_t>> bytes) {
        auto a = std::make_shared<TextAsset>();
        a->SetContent(name, std::move(bytes));
        return a;
    }
    std::string text() const { return std::string(bytes().begin(), bytes().end()); }
};

// The archive format's constants.
inline constexpr char kBundleMagic[4] = {'K', 'B', 'A', 'B'};
inline constexpr uint32_t kBundleVersion = 1;

struct BundleEntry {
    std::string name;
    std::vector<uint8_t> data;
};
// Encodes entries (in the order given) as an unscrambled archive.
std::vector<uint8_t> EncodeBundle(const std::vector<BundleEntry>& entries);

class AssetBundle {
public:
    // Decodes an archive; nullptr (and a log line naming `origin`) when it is not one.
    static std::shared_ptr<AssetBundle> LoadFromStream(std::istream& in, const std::string& origin);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, const std::string& origin);
    // Plain file, no scramble (the manifest bundle).
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool Contains(const std::string& assetName) const;
    std::vector<std::string> GetAllAssetNames() const;

    // The asset of that name (exact entry name first, then the name without its extension), or nullptr.
    template <class T> std::shared_ptr<T> LoadAsset(const std::string& assetName) const {
        auto bytes = Find(assetName);
        if (!bytes)
            return nullptr;
        return T::FromBytes(bytes->first, bytes->second);
    }
    // Drops the bytes; the bundle counts as unloaded from then on.
    void Unload();
    bool isLoaded() const { return loaded_; }

private:
    using Entry = std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>;
    std::optional<Entry> Find(const std::string& assetName) const;
    std::string name_;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> entries_;
    bool loaded_ = true;
};

// The manifest bundle's content: every bundle's name, 128-bit content hash and full dependency list.
class AssetBundleManifest : public Asset {
public:
    static std::shared_ptr<AssetBundleManifest> FromBytes(const std::string& name,
                                                          std::shared_ptr<const std::vector<uint8_t>> bytes);
    static constexpr const char* kAssetName = "assetbundlemanifest";

    std::vector<std::string> GetAllAssetBundles() const;
    // 32 lower-case hexadecimal digits; empty for an unknown bundle.
    std::string GetAssetBundleHash(const std::string& bundle) const;
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

    struct Record {
        std::string name;
        std::string hash;
        std::vector<std::string> dependencies;
    };
    const std::vector<Record>& records() const { return records_; }
    // The manifest asset's JSON text for the given records.
    static std::string Encode(const std::vector<Record>& records);

private:
    std::vector<Record> records_;
};

} // namespace kb::engine
