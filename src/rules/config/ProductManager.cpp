/*
 * Decides which product configuration is in force and tells the registered hooks about it. Init
 * parses the built-in resource into default_; GetRemoteConfig runs Init, then asks for the copy
 * keyed by the version and stores it in fetched_, or stores the built-in copy there when the
 * remote one is absent or unreadable. Config prefers fetched_, so readers see the built-in values
 * until the remote step finishes. Hooks can therefore run twice in one start, once for each
 * record.
 */
#include "rules/config/ProductManager.h"

#include <cctype>
#include <charconv>

#include "defs/App.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/RemoteConfigMgr.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
using Kestro::LogUtil;
ProductConfig& EmptyRecord() {
    static ProductConfig record;
    return record;
}
} // namespace

const ProductConfig& ProductManager::Config() {
    if (!Kestro::app().Has<ProductManager>())
        return EmptyRecord();
    auto& m = Kestro::app().Get<ProductManager>();
    return m.fetched_ ? *m.fetched_ : m.default_;
}

void ProductManager::Send(const std::string& name, const std::string& source) {
    if (sink_)
        sink_(name, source);
}

void ProductManager::Install(ProductConfig config) {
    // Stored before the hooks run, so a hook that calls Config() sees the new record.
    fetched_ = std::move(config);
    for (auto& hook : hooks_)
        hook(*fetched_);
}

void ProductManager::Init() {
    if (hasInit_)
        return;
    // Set before the resource is read, so a failed read is not repeated by a later Init; default_
    // then keeps the plain defaults.
    hasInit_ = true;
    default_ = ProductConfig{};
    if (auto text = ConfigResources::Read(kResource)) {
        std::string error;
        if (auto parsed = ParseProductConfig(ConfigResources::PlainText(*text), &error))
            default_ = std::move(*parsed);
        else
            LogUtil::LogErrorFormat("built-in product configuration: {0}; the defaults are used", error);
    }
    if (verbose_)
        LogUtil::Log("Produce:\n" + ToJson(default_).dump(2));
    else
        LogUtil::LogFormat("Produce: built-in product configuration, tjEventLv {0}", default_.tjEventLv);
    // An installed record outranks the built-in one, so in that case the hooks are not handed
    // default_.
    if (!fetched_)
        for (auto& hook : hooks_)
            hook(default_);
}

void ProductManager::UseBuiltIn(const std::string& why) {
    std::string text = ConfigResources::Read(kResource).value_or("");
    std::string plain = text;
    if (!LooksLikeJson(text)) {
        plain = ConfigResources::PlainText(text);
        if (verbose_)
            LogUtil::LogFormat("abconfig jsonStr {0}", plain);
    }
    auto parsed = ParseProductConfig(plain);
    Install(parsed ? std::move(*parsed) : default_);
    Send("Remote_ConfigCheck", "faild");
    // No remote copy is the normal offline start, not a fault: it is told at info level.
    const bool fault = why != "no remote value";
    if (verbose_)
        fault ? LogUtil::LogWarningFormat("abconfig error {0} ({1})", text, why)
              : LogUtil::LogFormat("abconfig: {0} ({1})", why, text);
    else if (fault)
        LogUtil::LogWarningFormat("abconfig error: {0}; the built-in copy is used", why);
    else
        LogUtil::LogFormat("product configuration: {0}; the built-in copy is used", why);
}

void ProductManager::GetRemoteConfig(std::function<void()> onComplete) {
    Init();
    Send("Remote_ConfigCheckStart");
    // The callback captures `this`, so the manager has to live until it runs. onComplete comes
    // last on either path, after the hooks.
    Kestro::app().Get<RemoteConfigMgr>().Init([this, onComplete = std::move(onComplete)] {
        auto suffix = VersionSuffix(version_);
        std::string value;
        if (suffix)
            value = Kestro::app().Get<RemoteConfigMgr>().GetConfigJson(*suffix).value_or("");
        else
            LogUtil::LogErrorFormat("version \"{0}\" makes no remote configuration key", version_);
        if (value.empty()) {
            // UseBuiltIn compares its argument with the exact text "no remote value" to log at
            // info level; rewording it on one side would turn a normal offline start into a
            // warning.
            UseBuiltIn(suffix ? "no remote value" : "no key");
        } else {
            LogUtil::LogFormat("abconfig ok {0}", value);
            std::string plain = value;
            if (!LooksLikeJson(value)) {
                plain = ConfigResources::PlainText(value);
                LogUtil::LogFormat("abconfig jsonStr {0}", plain);
            }
            std::string error;
            auto parsed = ParseProductConfig(plain, &error);
            if (parsed) {
                Send("Remote_ConfigCheck", "success");
                Install(std::move(*parsed));
            } else {
                // Garbage from the server never replaces a working configuration.
                UseBuiltIn("remote value is " + error);
            }
        }
        if (onComplete)
            onComplete();
    });
}

AdConfig ProductManager::CurrentAdConfig() const {
    // Without a score source the score counts as 0, which selects the first stored tier whose
    // threshold is not negative.
    return Config().adConfig(highScore_ ? highScore_() : 0.0f);
}

// Drops the dots and reads the rest as one number: "1.20.3" gives "_1203", and "0.9.1" gives "_91"
// because leading zeros vanish. A letter, no digits at all, or a number above 2147483647 gives
// nullopt.
std::optional<std::string> ProductManager::VersionSuffix(const std::string& versionName) {
    std::string digits;
    for (char c : versionName) {
        if (c == '.')
            continue;
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits.push_back(c);
    }
    long long number = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || number > 2147483647LL)
        return std::nullopt;
    std::string suffix = "_";
    suffix += std::to_string(number);
    return suffix;
}

void ProductManager::ResetForTests() {
    default_ = ProductConfig{};
    fetched_.reset();
    hasInit_ = false;
    hooks_.clear();
    verbose_ = true;
    sink_ = {};
    highScore_ = {};
}

} // namespace kb
