/*
 * Settles the player's language, holds the loaded texts and answers look-ups in them. Init picks a
 * language code first and asks the loader for the bytes afterwards; LoadTable parses them into
 * texts_, and text look-ups then go through CurrentTable, which finds the table for currentLang_
 * or falls back to "en". LoadTable and CurrentTable may both rewrite currentLang_ to a code the
 * table really has without storing it; ChangeLanguage is what stores and announces. The store,
 * loader and device language must be wired before Init, which reads them.
 */
#include "rules/lang/LangProxy.h"

#include <algorithm>
#include <cctype>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "rules/lang/LangueCode.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace kb {

using Kestro::LogUtil;

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continuing behind the inserted text keeps a value that contains its own placeholder from
        // being replaced forever.
        pos += to.size();
    }
}

std::string_view Trim(std::string_view s) {
    // isspace is defined only for unsigned char values and EOF, while UTF-8 bytes above 127 can be
    // negative as plain char.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// "zh-Hans" → "zh", "pt_BR" → "pt", "en" → "en".
std::string LanguagePart(std::string_view code) {
    std::string part(code.substr(0, code.find_first_of("_-")));
    for (char& c : part)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return part;
}

} // namespace

LangProxy::LangProxy() : store_(std::make_shared<FileTextStore>()) {}

bool LangProxy::isInited() {
    const LangProxy* texts = Kestro::app().Find<LangProxy>();
    return texts && texts->isInited_;
}

void LangProxy::SetStore(std::shared_ptr<ILangStore> store) {
    // store_ is never null, which lets Init and ChangeLanguage use it unchecked; a null argument
    // brings back a memory-only store.
    store_ = store ? std::move(store) : std::make_shared<FileTextStore>();
}
void LangProxy::SetLoader(LangLoader loader) {
    loader_ = std::move(loader);
}
void LangProxy::SetDeviceLangProvider(std::function<std::string()> provider) {
    deviceLang_ = std::move(provider);
}

std::string LangProxy::GetDefaultLang() const {
    return deviceLang_ ? deviceLang_() : std::string("en");
}

void LangProxy::Init(std::function<void()> OnFinish) {
    std::string lang = store_->GetValue(KEY_USER_LANG, GetDefaultLang());
    // The stored or device value may be a system name: "CHINESESIMPLIFIED" becomes "zh_CN" here,
    // while "pt-BR" is not in the map and passes unchanged.
    const auto& defines = LangueCode::LangDefines();
    if (auto it = defines.find(lang); it != defines.end())
        lang = it->second.empty() ? "en" : it->second;
    ChangeLanguage(lang);

    Kestro::OwnerRef alive = life_.alive();
    auto arrived = [this, alive, OnFinish = std::move(OnFinish)](std::optional<std::vector<uint8_t>> bytes) {
        // Has to stay the first step: the loader may answer after this proxy is gone, and
        // everything below touches its members.
        if (alive.expired())
            return;
        if (bytes) {
            LoadTable(*bytes);
        } else {
            LogUtil::LogError("Lang could not be loaded; texts show their keys");
            isInited_ = false;
            // An empty table, not an unset one: with texts_ unset getText returns an empty string,
            // with an empty table it returns the key.
            texts_.emplace();
            loadFailed_ = true;
            isInited_ = true;
        }
        // A table that failed to load says nothing about the player's language: keep the choice.
        if (!loadFailed_ && !texts_->Has(currentLang_))
            ChangeLanguage("en");
        if (OnFinish)
            OnFinish();
    };
    if (!loader_) {
        LogUtil::LogError("LangProxy has no Lang loader");
        // Without a loader the callback runs at once, so OnFinish is called before Init returns.
        arrived(std::nullopt);
        return;
    }
    loader_(std::move(arrived));
}

bool LangProxy::LoadTable(std::span<const uint8_t> bytes) {
    isInited_ = false;
    std::optional<PlistDict> root = PlistReader::Read(bytes, "Lang");
    loadFailed_ = !root;
    // An unreadable table behaves as an empty one: every look-up shows its key.
    texts_ = root ? std::move(*root) : PlistDict{};
    // Done before Init checks the code: "en_US" becomes "en" if the table has only that, so Init
    // sees a known code and does not overwrite the stored choice.
    if (!texts_->Has(currentLang_)) {
        if (auto code = MatchCode(currentLang_))
            currentLang_ = *code;
    }
    isInited_ = true;
    return !loadFailed_;
}

std::optional<std::string> LangProxy::MatchCode(std::string_view lang) const {
    if (!texts_)
        return std::nullopt;
    // The first table code contained anywhere in lang wins, so table order decides between
    // several. Entries that are not tables are passed over.
    for (size_t i = 0; i < texts_->Size(); ++i) {
        const std::string& code = texts_->NameAt(i);
        if (!code.empty() && lang.find(code) != std::string_view::npos && texts_->ValueAt(i).AsDict())
            return code;
    }
    // A device code such as "zh-Hans" or "pt-BR" names no table and contains none; its language
    // part still finds the table of that language ("zh_CN", "pt").
    std::string part = LanguagePart(lang);
    if (part.size() < 2)
        return std::nullopt;
    for (size_t i = 0; i < texts_->Size(); ++i) {
        if (LanguagePart(texts_->NameAt(i)) == part && texts_->ValueAt(i).AsDict())
            return texts_->NameAt(i);
    }
    return std::nullopt;
}

const PlistDict* LangProxy::CurrentTable() {
    if (!texts_)
        return nullptr;
    if (const PlistValue* v = texts_->Find(currentLang_); v && v->AsDict())
        return v->AsDict();
    if (auto code = MatchCode(currentLang_)) {
        currentLang_ = *code;
        // Needs no null check, because MatchCode returns only names whose value is a table.
        return texts_->Find(currentLang_)->AsDict();
    }
    const PlistValue* en = texts_->Find("en");
    return en ? en->AsDict() : nullptr;
}

std::string LangProxy::getText(std::string_view key, const Replaces& replaces) {
    if (key.empty() || !texts_)
        return {};
    const PlistDict* table = CurrentTable();
    std::string result(key);
    if (table) {
        if (const PlistValue* v = table->Find(key); v && v->AsString())
            result = *v->AsString();
    }
    // Each pair works on the result of the one before, so a value that contains "%b%" is itself
    // filled by a later pair named b.
    for (const auto& [name, value] : replaces)
        ReplaceAll(result, "%" + name + "%", value);
    return result;
}

std::string LangProxy::getText(std::string_view key, const std::vector<std::string>& replaceParams) {
    if (replaceParams.size() % 2 != 0)
        LogUtil::LogErrorFormat("getText({0}): replacement list has odd length {1}; last entry ignored", key,
                                replaceParams.size());
    Replaces replaces;
    // With three entries, i = 0 passes (1 < 3) and i = 2 stops (3 < 3 fails), so the unpaired last
    // one is left out.
    for (size_t i = 0; i + 1 < replaceParams.size(); i += 2)
        replaces.emplace_back(replaceParams[i], getText(replaceParams[i + 1]));
    return getText(key, replaces);
}

bool LangProxy::IsLangKey(std::string_view key) {
    const PlistDict* table = CurrentTable();
    return table && table->Has(key);
}

void LangProxy::ChangeLanguage(std::string_view lang) {
    // Language and store are updated before the message goes out, so receivers already see the new
    // choice. During the first Init that is before the table arrives; OnFinish marks the texts as
    // usable.
    currentLang_ = std::string(lang);
    store_->SetValue(KEY_USER_LANG, currentLang_);
    Kestro::Message::Send<MsgType::LANGUAGE_CHANGED>();
}

LangProxy::TextList LangProxy::GetLangKeys() {
    TextList out;
    // Each code is looked up as a text key, so a language the current table does not name is
    // listed under its bare code.
    for (const std::string& code : getAllKey())
        out.emplace_back(code, getText(code));
    return out;
}

LangProxy::TextList LangProxy::GetTextDic(std::string_view key) {
    TextList out;
    const PlistDict* table = CurrentTable();
    if (!table)
        return out;
    std::string_view needle = Trim(key);
    for (size_t i = 0; i < table->Size(); ++i) {
        const std::string* text = table->ValueAt(i).AsString();
        // An empty needle is contained in every name and therefore returns all entries that are
        // texts; nested tables, lists and numbers are left out.
        if (text && table->NameAt(i).find(needle) != std::string::npos)
            out.emplace_back(table->NameAt(i), *text);
    }
    return out;
}

std::vector<std::string> LangProxy::getTexts(std::string_view key) {
    std::vector<std::string> out;
    for (auto& [name, text] : GetTextDic(key))
        out.push_back(std::move(text));
    return out;
}

std::vector<std::string> LangProxy::getAllKey() const {
    std::vector<std::string> out;
    if (!texts_)
        return out;
    for (size_t i = 0; i < texts_->Size(); ++i)
        out.push_back(texts_->NameAt(i));
    return out;
}

bool LangProxy::IsChinese() const {
    // LangDefines has no entry for "CHINESE" or "CHINESETRADITIONAL", so Init can leave these
    // names in currentLang_ as they are.
    if (currentLang_ == "CHINESE" || currentLang_ == "CHINESESIMPLIFIED" ||
        currentLang_ == "CHINESETRADITIONAL")
        return true;
    // The table's own codes ("zh_CN") are Chinese too.
    return LanguagePart(currentLang_) == "zh";
}

} // namespace kb
