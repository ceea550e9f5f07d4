/*
 * Runs LangProxy on compressed tables and checks which language it picks, what it stores and which
 * texts it returns. Start writes a table through the fixture script, gives LangProxy its store,
 * loader and device language, calls Init and steps Loom until the callback reports the table. The
 * test and LangProxy share one store, so an earlier choice by the player must be written before
 * Start, and Stored shows what was left there afterwards. The final test uses FileTextStore alone
 * and checks what it keeps on disk.
 */
#include <gtest/gtest.h>

#include "LangFixture.h"
#include "defs/App.h"
#include "defs/MsgType.h"
#include "rules/lang/LangProxy.h"
#include "util/Loom.h"
#include "util/Message.h"

using kb::LangProxy;
using nlohmann::ordered_json;

namespace {

// Counts LANGUAGE_CHANGED while alive.
struct ChangeCounter {
    int count = 0;
    ChangeCounter() {
        // The object's address and the name "lang" together identify the listener, and removal has
        // to pass the same pair.
        Kestro::Message::AddListener<kb::MsgType::LANGUAGE_CHANGED>(this, "lang", [this] { ++count; });
    }
    // The listener captured this object, so it must be gone before the counter is; a later
    // announcement would otherwise write to a dead counter.
    ~ChangeCounter() { Kestro::Message::RemoveListener<kb::MsgType::LANGUAGE_CHANGED>(this, "lang"); }
};

class LangProxyTest : public testing::Test {
protected:
    void SetUp() override {
        // Loom is shared by the tests, so work left over from an earlier one must not run in this
        // test's frames.
        Kestro::Loom::Current()->Clear();
        store = std::make_shared<kb::FileTextStore>();
    }

    // Starts LangProxy on the given table with the given device language and runs frames until the
    // table has arrived.
    LangProxy& Start(const ordered_json& root, const std::string& device, const std::string& trailing = "") {
        auto path = kbtest::WriteLangFixture(root, trailing);
        LangProxy& lang = Kestro::app().Get<LangProxy>();
        lang.SetStore(store);
        lang.SetLoader(kb::FileLangLoader(path));
        lang.SetDeviceLangProvider([device] { return device; });
        // Cleared before Init, because the callback sets it and the check right after Init relies
        // on it being false.
        finished = false;
        lang.Init([this] { finished = true; });
        EXPECT_FALSE(finished) << "the table arrives on a later frame";
        // The limit of three frames turns a callback that never comes into a failed expectation
        // instead of an endless loop.
        for (int frame = 0; frame < 3 && !finished; ++frame)
            Kestro::Loom::Current()->Update(frame);
        EXPECT_TRUE(finished);
        return lang;
    }

    std::string Stored() { return store->GetValue("KEY_USER_LANG", "<none>"); }

    std::shared_ptr<kb::FileTextStore> store;
    bool finished = false;
};

const ordered_json kEnPt = {
    {"en", {{"en", "English"}, {"pt", "Português"}, {"HELLO", "Hello"}, {"ONLY_EN", "English only"}}},
    {"pt", {{"en", "English"}, {"pt", "Português"}, {"HELLO", "Olá"}}},
};

TEST_F(LangProxyTest, DeviceLanguageWithItsOwnTableIsChosenAndStored) {
    ChangeCounter changes;
    LangProxy& lang = Start(kEnPt, "pt");
    EXPECT_EQ(lang.currentLang(), "pt");
    EXPECT_EQ(Stored(), "pt");
    EXPECT_EQ(lang.getText("HELLO"), "Olá");
    EXPECT_TRUE(LangProxy::isInited());
    EXPECT_EQ(changes.count, 1);
}

TEST_F(LangProxyTest, DeviceLanguageWithoutTableFallsBackToEnglishAndStoresIt) {
    // Created before Start, since both announcements are made while the table is loading.
    ChangeCounter changes;
    LangProxy& lang = Start({{"en", {{"HELLO", "Hello"}}}, {"zh", {{"HELLO", "你好"}}}}, "pt");
    EXPECT_EQ(lang.currentLang(), "en");
    EXPECT_EQ(Stored(), "en");
    EXPECT_EQ(lang.getText("HELLO"), "Hello");
    EXPECT_EQ(changes.count, 2) << "once for the choice, once for the fallback";
}

TEST_F(LangProxyTest, StoredRegionalCodeSelectsTheLanguageInMemoryOnly) {
    // The table has no "en_US", but the code contains "en", so that table is used. The stored
    // value keeps its regional form.
    store->SetValue("KEY_USER_LANG", "en_US");
    LangProxy& lang = Start(kEnPt, "pt");
    EXPECT_EQ(lang.currentLang(), "en");
    EXPECT_EQ(Stored(), "en_US");
    EXPECT_EQ(lang.getText("HELLO"), "Hello");
}

TEST_F(LangProxyTest, SystemLanguageNamesMapToTableCodes) {
    // Unlike a regional code, a system language name is replaced in the store by its table code.
    // The stored choice also wins over the device's "en".
    store->SetValue("KEY_USER_LANG", "PORTUGUESE");
    LangProxy& lang = Start(kEnPt, "en");
    EXPECT_EQ(lang.currentLang(), "pt");
    EXPECT_EQ(Stored(), "pt");
}

TEST_F(LangProxyTest, ChineseDeviceFindsTheSimplifiedChineseTable) {
    LangProxy& lang = Start({{"en", {{"HELLO", "Hello"}}}, {"zh_CN", {{"HELLO", "你好"}}}}, "zh-Hans");
    EXPECT_EQ(lang.currentLang(), "zh_CN");
    EXPECT_EQ(lang.getText("HELLO"), "你好");
    EXPECT_TRUE(lang.IsChinese());
    EXPECT_EQ(Stored(), "zh-Hans") << "the choice is the device's; only memory follows the table";
}

TEST_F(LangProxyTest, PlaceholdersAreReplacedEverywhereInOrder) {
    ordered_json root = {{"en",
                          {{"STARS", "Get %num% stars, %num% today"},
                           {"ITEM_NAME_Magnet", "Magnet"},
                           {"REWARD", "%item% x%num%"}}}};
    LangProxy& lang = Start(root, "en");
    EXPECT_EQ(lang.getText("STARS", LangProxy::Replaces{{"num", "3"}}), "Get 3 stars, 3 today");
    // In the list form, names and values alternate, and a value that is itself a key is replaced
    // by its text. That is why both placeholders become "Magnet".
    EXPECT_EQ(lang.getText("REWARD",
                           std::vector<std::string>{"item", "ITEM_NAME_Magnet", "num", "ITEM_NAME_Magnet"}),
              "Magnet xMagnet");
    // An odd list keeps its complete pairs.
    EXPECT_EQ(lang.getText("REWARD", std::vector<std::string>{"item", "ITEM_NAME_Magnet", "num"}),
              "Magnet x%num%");
}

TEST_F(LangProxyTest, EscapesAndLineBreaksReadBackAsPlainText) {
    LangProxy& lang = Start({{"en", {{"RICH", "a<b>&c<br>d<R>e"}, {"SPACES", "x  y    z"}}}}, "en");
    // Only line break tags turn into newlines, in either spelling; other markup such as <b> is
    // left in the text.
    EXPECT_EQ(lang.getText("RICH"), "a<b>&c\nd\ne");
    // Each pair of spaces becomes one in a single pass: two become one, four become two.
    EXPECT_EQ(lang.getText("SPACES"), "x y  z");
}

TEST_F(LangProxyTest, BytesAfterTheClosingTagAreIgnored) {
    // The explicit length keeps the zero bytes, where a plain C string would end; its 14
    // characters run up to and including "<key>". The opened tags and the invalid UTF-8 behind
    // them must not reach the parser.
    LangProxy& lang = Start(kEnPt, "pt", std::string("\n\0\0<dict><key>x", 14) + "garbage \xff\xfe");
    EXPECT_EQ(lang.getText("HELLO"), "Olá");
    EXPECT_EQ(lang.getAllKey(), (std::vector<std::string>{"en", "pt"}));
}

TEST_F(LangProxyTest, MissingKeysShowThemselvesAndAnAbsentKeyShowsNothing) {
    LangProxy& lang = Start(kEnPt, "pt");
    EXPECT_EQ(lang.getText("NOT_A_KEY"), "NOT_A_KEY");
    EXPECT_EQ(lang.getText("ONLY_EN"), "ONLY_EN") << "no per-key fallback to English";
    EXPECT_EQ(lang.getText(""), "");
    EXPECT_FALSE(lang.IsLangKey("NOT_A_KEY"));
    EXPECT_TRUE(lang.IsLangKey("HELLO"));
}

TEST_F(LangProxyTest, BeforeTheTableArrivesTextsAreEmpty) {
    // The expectations hold for a LangProxy whose Init has not run: a text is empty then, whereas
    // after loading an unknown key returns itself.
    LangProxy& lang = Kestro::app().Get<LangProxy>();
    EXPECT_EQ(lang.currentLang(), "en");
    EXPECT_EQ(lang.getText("HELLO"), "");
    EXPECT_TRUE(lang.getAllKey().empty());
}

TEST_F(LangProxyTest, ChangingLanguageStoresAnnouncesAndSwitchesTexts) {
    LangProxy& lang = Start(kEnPt, "en");
    // Created after Start, so announcements made during start-up are not counted.
    ChangeCounter changes;
    lang.ChangeLanguage("pt");
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(Stored(), "pt");
    EXPECT_EQ(lang.getText("HELLO"), "Olá");
    // The selector's rows: every code with its display name, in table order.
    EXPECT_EQ(lang.GetLangKeys(), (LangProxy::TextList{{"en", "English"}, {"pt", "Português"}}));
    // A code without a table of its own, and none it contains, reads the English table.
    lang.ChangeLanguage("xx");
    EXPECT_EQ(lang.getText("HELLO"), "Hello");
    // The chosen code stays as it is even though the texts are English. During loading, by
    // contrast, a missing table switches the current language to "en".
    EXPECT_EQ(lang.currentLang(), "xx");
}

TEST_F(LangProxyTest, EntriesAreFoundByPartOfTheirName) {
    ordered_json root = {
        {"en", {{"LOADING_TIP_1", "one"}, {"OTHER", "x"}, {"LOADING_TIP_2", "two"}, {"LOADING_COUNT", 2}}}};
    LangProxy& lang = Start(root, "en");
    // Spaces around the search text are ignored, and matches come in table order. LOADING_COUNT
    // lacks the "_TIP_" part, so it is left out.
    EXPECT_EQ(lang.GetTextDic("  LOADING_TIP_ "),
              (LangProxy::TextList{{"LOADING_TIP_1", "one"}, {"LOADING_TIP_2", "two"}}));
    EXPECT_EQ(lang.getTexts("LOADING_TIP"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(lang.getText("LOADING_COUNT"), "LOADING_COUNT") << "a number is not a text";
}

TEST_F(LangProxyTest, AnUnreadableTableKeepsThePlayersChoiceAndShowsKeys) {
    store->SetValue("KEY_USER_LANG", "de");
    auto path = kbtest::FreshTempPath("broken");
    {
        std::ofstream out(path, std::ios::binary);
        out << "this is not a zlib stream";
    }
    LangProxy& lang = Kestro::app().Get<LangProxy>();
    lang.SetStore(store);
    lang.SetLoader(kb::FileLangLoader(path));
    bool done = false;
    lang.Init([&] { done = true; });
    Kestro::Loom::Current()->Update(0);
    ASSERT_TRUE(done);
    // Without a table nothing can show that "de" is missing, so the fallback to English must not
    // overwrite the stored choice.
    EXPECT_EQ(Stored(), "de");
    EXPECT_EQ(lang.getText("LB_PLAY"), "LB_PLAY");
}

TEST_F(LangProxyTest, AMissingFileStillFinishesStartUp) {
    LangProxy& lang = Kestro::app().Get<LangProxy>();
    lang.SetStore(store);
    lang.SetDeviceLangProvider([] { return std::string("fr"); });
    // The path is only made up, no file is created there. The callback must still come, or
    // start-up would wait forever.
    lang.SetLoader(kb::FileLangLoader(kbtest::FreshTempPath("absent")));
    bool done = false;
    lang.Init([&] { done = true; });
    Kestro::Loom::Current()->Update(0);
    EXPECT_TRUE(done);
    // With nothing stored, the device language is taken and saved even though no table arrived.
    EXPECT_EQ(Stored(), "fr");
}

TEST(FileTextStore, KeepsValuesAcrossInstancesAndSurvivesADamagedFile) {
    auto path = kbtest::FreshTempPath("store") += ".json";
    {
        // The block ends this instance before the next one opens, so the value can only come back
        // through the file.
        kb::FileTextStore s(path);
        s.SetValue("KEY_USER_LANG", "ja");
    }
    EXPECT_EQ(kb::FileTextStore(path).GetValue("KEY_USER_LANG", "en"), "ja");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "{ broken";
    }
    kb::FileTextStore damaged(path);
    // A file that doesn't parse counts as holding no values, so the caller's default is returned.
    EXPECT_EQ(damaged.GetValue("KEY_USER_LANG", "en"), "en");
    damaged.SetValue("KEY_USER_LANG", "tr");
    // The damaged instance is still alive here, so SetValue must have written the file itself and
    // not left that to the destructor.
    EXPECT_EQ(kb::FileTextStore(path).GetValue("KEY_USER_LANG", "en"), "tr");
}

} // namespace
