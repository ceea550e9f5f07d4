// The "Lang" file the build ships: it decodes, holds every language the game maps system languages
// to, every language has every English key, and the placeholders of each text match English.
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "LangFixture.h"
#include "defs/App.h"
#include "rules/lang/LangProxy.h"
#include "rules/lang/LangueCode.h"
#include "rules/lang/PlistReader.h"

namespace {

// Collects both placeholder forms, %name% and {0}. A multiset ignores order, which a translation
// may change, but keeps the count: "%num% of %num%" gives the same entry twice.
std::multiset<std::string> PlaceholdersOf(const std::string& text) {
    static const std::regex pattern(R"(%[A-Za-z_][A-Za-z0-9_]*%|\{[0-9]+\})");
    std::multiset<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
         ++it)
        out.insert(it->str());
    return out;
}

// Every test reads and decodes the file afresh. A failed ASSERT in SetUp keeps the test body from
// running, so the bodies may use root without checking it.
class ShippedLang : public testing::Test {
protected:
    void SetUp() override {
        auto path = kbtest::BuildDir() / "generated/assets/Lang";
        bytes = kbtest::ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        root = kb::PlistReader::Read(bytes);
        ASSERT_TRUE(root);
    }
    // Kept beside the decoded root because the selection test passes the compressed form to
    // LoadTable.
    std::vector<uint8_t> bytes;
    std::optional<kb::PlistDict> root;
};

TEST_F(ShippedLang, HoldsEnglishAndEveryMappedLanguage) {
    EXPECT_EQ(root->NameAt(0), "en");
    for (const auto& [name, code] : kb::LangueCode::LangDefines()) {
        // en_US finds "en" through the substring rule; every other code has its own table.
        std::string table = code == "en_US" ? "en" : code;
        EXPECT_TRUE(root->Find(table) && root->Find(table)->AsDict()) << name << " → " << code;
    }
}

TEST_F(ShippedLang, EveryLanguageHasEveryEnglishKeyWithTheSamePlaceholders) {
    const kb::PlistDict& en = *root->Find("en")->AsDict();
    // A nearly empty English table would let the loops below pass without checking anything.
    ASSERT_GT(en.Size(), 100u);
    for (size_t l = 0; l < root->Size(); ++l) {
        const std::string& code = root->NameAt(l);
        const kb::PlistDict* table = root->ValueAt(l).AsDict();
        ASSERT_TRUE(table) << code;
        // The walk follows the English keys, so a key that exists only in another language goes
        // unnoticed.
        for (size_t k = 0; k < en.Size(); ++k) {
            const std::string& key = en.NameAt(k);
            const kb::PlistValue* v = table->Find(key);
            ASSERT_TRUE(v && v->AsString()) << code << " lacks " << key;
            EXPECT_FALSE(v->AsString()->empty()) << code << " " << key;
            EXPECT_EQ(PlaceholdersOf(*v->AsString()), PlaceholdersOf(*en.ValueAt(k).AsString()))
                << code << " " << key;
        }
        // The selector shows every language in its own name, whatever the current language.
        for (size_t c = 0; c < root->Size(); ++c) {
            // The name of language c in this table must equal the name c's own table gives itself:
            // the "pt" entry under "en" has to read the same as the "pt" entry under "pt".
            EXPECT_EQ(*table->Find(root->NameAt(c))->AsString(),
                      *root->ValueAt(c).AsDict()->Find(root->NameAt(c))->AsString());
        }
    }
}

TEST_F(ShippedLang, TextsTheGameLooksUpByBuiltKeysExist) {
    const kb::PlistDict& en = *root->Find("en")->AsDict();
    // Only English is checked here; the previous test carries each English key over to the other
    // languages.
    std::vector<std::string> keys = {"NO_MORE_MOVES",     "LB_GUIDE_WELL_DONE",
                                     "TIP_PUZZLE_LOCKED", "LB_UNLOCK_HINT",
                                     "LB_STAR_BOX_DESC",  "LB_RESTART_HINT",
                                     "LB_SETTING_ON",     "LB_SETTING_OFF",
                                     "func_txt_info",     "keyBack_info",
                                     "confirm",           "cancel",
                                     "no_video_hints",    "INFO_PUZZLE_TITLE_HAS_RW",
                                     "INFO_PUZZLE_EXIT",  "星星宝箱"};
    for (const char* mode : {"NORMAL", "HELL", "GUIDE", "EDITOR"})
        keys.push_back(std::string("LB_GAME_") + mode);
    for (const char* period :
         {"DailyHighScore", "WeeklyHighScore", "MonthLyHighScore", "YearHighScore", "LifeHighScore"})
        keys.emplace_back(period);
    // Type and stem are joined without a separator, as in "LB_PUZZLE_TARGET1", which makes eight
    // keys.
    for (int type : {1, 2}) {
        for (const char* stem : {"LB_PUZZLE_TARGET", "LB_PUZZLE_TYPE", "LB_PUZZLE_SUCCESS", "LB_PUZZLE_FAIL"})
            keys.push_back(stem + std::to_string(type));
    }
    for (const char* shop : {"Rotate", "Magnet"}) {
        keys.push_back(std::string("SHOP_TITLE_") + shop);
        keys.push_back(std::string("SHOP_DESC_") + shop);
    }
    for (const auto& key : keys)
        EXPECT_TRUE(en.Has(key)) << key;
    // Comparing languages with each other can't notice a placeholder renamed in all of them, so
    // the exact names are fixed here.
    EXPECT_EQ(PlaceholdersOf(*en.Find("TIP_PUZZLE_LOCKED")->AsString()), std::multiset<std::string>{"%val%"});
    EXPECT_EQ(PlaceholdersOf(*en.Find("LB_STAR_BOX_DESC")->AsString()), std::multiset<std::string>{"{0}"});
    EXPECT_EQ(PlaceholdersOf(*en.Find("LB_UNLOCK_HINT")->AsString()), std::multiset<std::string>{"{0}"});
    EXPECT_EQ(PlaceholdersOf(*en.Find("LB_PUZZLE_TARGET2")->AsString()), std::multiset<std::string>{"{0}"});
}

TEST_F(ShippedLang, EveryLanguageCanBeSelected) {
    // Drops the application's LangProxy so that Get starts from a new one, without a language or
    // table from elsewhere.
    Kestro::app().Forget<kb::LangProxy>();
    kb::LangProxy& lang = Kestro::app().Get<kb::LangProxy>();
    // The table goes in directly, so neither a loader nor a Loom frame is needed.
    ASSERT_TRUE(lang.LoadTable(bytes));
    auto rows = lang.GetLangKeys();
    ASSERT_EQ(rows.size(), root->Size());
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"en", "English"}));
    for (const auto& [code, display] : rows) {
        lang.ChangeLanguage(code);
        // A missing text comes back as its own key, so any other result means the entry was found.
        EXPECT_NE(lang.getText("LB_PLAY"), "LB_PLAY") << code;
        EXPECT_EQ(lang.GetLangKeys(), rows) << "display names do not depend on the current language";
    }
    // "en_US" has no table of its own but contains "en", so the current language becomes "en".
    lang.ChangeLanguage("en_US");
    EXPECT_EQ(lang.getText("LB_PLAY"), "Play");
    EXPECT_EQ(lang.currentLang(), "en");
    // Leaves no shipped table behind for later users of the application object.
    Kestro::app().Forget<kb::LangProxy>();
}

} // namespace
