#pragma once
// Owns the product configuration: the built-in copy (resource "product") and, once GetRemoteConfig has
// run, the remote copy or the built-in one again. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rules/config/ProductConfig.h"
#include "defs/App.h"

namespace kb {

class ProductManager {
    friend class Kestro::App; // made on first use by the app context

public:
    static constexpr const char* kResource = "product";
    // An analytics event: name and, when not empty, its "source" parameter. Wired at start-up.
    using EventSink = std::function<void(const std::string& name, const std::string& source)>;

    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
    // The app's version name ("1.0.0"); its digits make the remote key's suffix.
    void SetVersion(std::string versionName) { version_ = std::move(versionName); }
    // Runs whenever a configuration is installed (the built-in one at Init, the fetched one later).
    void AddInstalledHook(std::function<void(const ProductConfig&)> hook) {
        hooks_.push_back(std::move(hook));
    }
    // Verbose: the whole record after "Produce:" and the resource text after "abconfig error " (the
    // debug log); otherwise one short line each, so the console stays quiet.
    void SetVerbose(bool verbose) { verbose_ = verbose; }
    // The lifetime high score, for the pacing tier.
    void SetHighScoreSource(std::function<float()> source) { highScore_ = std::move(source); }

    // Reads the built-in copy once per run.
    void Init();
    bool hasInit() const { return hasInit_; }
    // The fetched configuration when there is one, else the built-in copy.
    static const ProductConfig& Config();
    const ProductConfig& Default() const { return default_; }
    bool HasFetched() const { return fetched_.has_value(); }
    void GetRemoteConfig(std::function<void()> onComplete);
    // The pacing tier for the lifetime high score of the moment.
    AdConfig CurrentAdConfig() const;

    // "_" + the version name with its dots removed, read as an integer: "1.2.3" -> "_123",
    // "2.0.10" -> "_2010". nullopt when the digits do not make an integer.
    static std::optional<std::string> VersionSuffix(const std::string& versionName);

    void ResetForTests();

private:
    ProductManager() = default;
    void Install(ProductConfig config);
    void Send(const std::string& name, const std::string& source = "");
    // The built-in copy as the fall-back path reads it: resource text, decrypted when not JSON.
    void UseBuiltIn(const std::string& why);

    ProductConfig default_;
    std::optional<ProductConfig> fetched_;
    bool hasInit_ = false;
    bool verbose_ = true;
    std::string version_ = "1.0.0";
    EventSink sink_;
    std::function<float()> highScore_;
    std::vector<std::function<void(const ProductConfig&)>> hooks_;
};

} // namespace kb
