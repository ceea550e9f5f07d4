#pragma once
// The player-visible texts: one table per language, loaded once from "Lang" at start-up. Look-ups
// fill named placeholders written as %name%; a key the table lacks is shown as itself. Changing the
// language stores the choice and announces it with LANGUAGE_CHANGED, so open windows re-apply
// their texts. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "defs/App.h"
#include "rules/lang/LangSources.h"
#include "rules/lang/PlistReader.h"
#include "util/LifeToken.h"

namespace kb {

class LangProxy {
    friend class Kestro::App; // made on first use by the app context

public:
    static constexpr std::string_view KEY_USER_LANG = "KEY_USER_LANG";
    // (placeholder name, value) pairs, applied in order.
    using Replaces = std::vector<std::pair<std::string, std::string>>;
    using TextList = std::vector<std::pair<std::string, std::string>>;

    // Seams wired at start-up: the profile store, the "Lang" bytes, and the device language
    // (the device's own, which start-up hands in; English when none is set).
    void SetStore(std::shared_ptr<ILangStore> store);
    void SetLoader(LangLoader loader);
    void SetDeviceLangProvider(std::function<std::string()> provider);

    // Chooses the language, then loads the table; OnFinish runs once the table has arrived.
    void Init(std::function<void()> OnFinish);

    std::string getText(std::string_view key, const Replaces& replaces = {});
    // replaceParams: flat (placeholder name, text key) pairs; each placeholder gets that key's text.
    std::string getText(std::string_view key, const std::vector<std::string>& replaceParams);
    bool IsLangKey(std::string_view key);
    void ChangeLanguage(std::string_view lang);
    // Every language code of the table with its display text in the current language, in table order.
    TextList GetLangKeys();
    // Entries of the current language whose name contains key (trimmed), in table order.
    TextList GetTextDic(std::string_view key);
    std::vector<std::string> getTexts(std::string_view key);
    std::vector<std::string> getAllKey() const;
    bool IsChinese() const;
    std::string GetDefaultLang() const;

    const std::string& currentLang() const { return currentLang_; }
    const PlistDict* texts() const { return texts_ ? &*texts_ : nullptr; }
    // Never filled: look-ups always use texts().
    const PlistDict& cubeLangs() const { return cubeLangs_; }
    // The context's texts are loaded (false when it has none yet).
    static bool isInited();

    // Installs a table from the bytes of a "Lang" file, as the loader's arrival does (steps of Init
    // after the load). False when the bytes are not a readable table.
    bool LoadTable(std::span<const uint8_t> bytes);

private:
    LangProxy();
    const PlistDict* CurrentTable();
    std::optional<std::string> MatchCode(std::string_view lang) const;

    std::optional<PlistDict> texts_;
    std::string currentLang_ = "en";
    PlistDict cubeLangs_;
    bool loadFailed_ = false;
    bool isInited_ = false;

    std::shared_ptr<ILangStore> store_;
    LangLoader loader_;
    std::function<std::string()> deviceLang_;
    Kestro::LifeToken life_; // a table that arrives after this proxy went is dropped
};

} // namespace kb
