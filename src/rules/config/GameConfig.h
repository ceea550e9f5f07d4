#pragma once
// The shipped configuration tables ("GameConfig" in bundle "data"): a zlib stream holding one
// kestro::GameConfigAll. Loaded once at start-up and shared read-only afterwards. Main thread only.
//
// Field accessors are protobuf's generated ones, which are the table's field names in lower case:
// getConfig().levelexps(), constants().starboxrwbit(), blockinfos(i).block_rotate() ...
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "defs/App.h"
#include "proto/game_config.pb.h"

namespace kb {

class GameConfig {
    friend class Kestro::App; // made on first use by the app context

public:
    // Delivers the bytes of one asset of one bundle, or nullopt when it cannot be read. Wired at
    // start-up to the asset bundles; the completion may run later (on the main thread).
    using AssetLoader = std::function<void(const std::string& bundle, const std::string& asset,
                                           std::function<void(std::optional<std::string>)> onLoaded)>;
    // What follows the tables at start-up (the text table and the shop); it calls `complete` when done.
    using OthersInit = std::function<void(std::function<void()> complete)>;

    static constexpr const char* kBundle = "data";
    static constexpr const char* kAsset = "GameConfig";

    void SetAssetLoader(AssetLoader loader) { loader_ = std::move(loader); }
    void SetOthersInit(OthersInit others) { others_ = std::move(others); }

    // Asks for "GameConfig" from bundle "data"; when it arrives: LoadData, then InitOthers(complete).
    // A missing asset or loader is logged and start-up still goes on.
    void Init(std::function<void()> complete);
    void InitOthers(std::function<void()> complete);

    // Inflates and decodes one configuration file. On success the new root replaces the old one and
    // true is returned; on failure "error" is logged and the previous root stays.
    static bool LoadData(std::string_view bytes);

    // The decoded root. Before the first successful load this is an empty root (every list empty,
    // `constants` absent, so its accessor yields zeros), which lets callers read it without a check.
    static const kestro::GameConfigAll& getConfig();
    // The root as shared ownership (nullptr before the first successful load).
    static std::shared_ptr<const kestro::GameConfigAll> ConfigAll();
    static bool HasConfig() { return ConfigAll() != nullptr; }

    // Forgets the root; for tests and tools that load several files in one process.
    static void Reset();

    // Inflates an RFC 1950 zlib stream through Kestro::GameUtil::CopyStream. Returns false (with the
    // reason in `error`) on corrupt or truncated data.
    static bool Inflate(std::string_view compressed, std::string& out, std::string* error = nullptr);

private:
    GameConfig() = default;
    static std::shared_ptr<const kestro::GameConfigAll>& Slot();

    AssetLoader loader_;
    OthersInit others_;
};

} // namespace kb

namespace kestro {

// Presence of the optional amounts of a reward. Reading an absent one yields 0; assigning sets the
// flag; clearing the flag forgets the value; setting it while absent stores the current zero.
inline bool minSpecified(const GameConfigReward& r) {
    return r.has_min();
}
inline bool maxSpecified(const GameConfigReward& r) {
    return r.has_max();
}
inline bool valueSpecified(const GameConfigReward& r) {
    return r.has_value();
}
inline void SetminSpecified(GameConfigReward& r, bool on) {
    if (!on)
        r.clear_min();
    else if (!r.has_min())
        r.set_min(r.min());
}
inline void SetmaxSpecified(GameConfigReward& r, bool on) {
    if (!on)
        r.clear_max();
    else if (!r.has_max())
        r.set_max(r.max());
}
inline void SetvalueSpecified(GameConfigReward& r, bool on) {
    if (!on)
        r.clear_value();
    else if (!r.has_value())
        r.set_value(r.value());
}

} // namespace kestro
