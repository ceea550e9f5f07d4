// The key and product configuration: the built-in resources in both shipped forms, the remote copy
// through the real remote-configuration service on a loopback server, and the JSON rules.
#include <gtest/gtest.h>

#include <map>

#include "LoopbackServer.h"
#include "defs/App.h"
#include "defs/platform/RemoteConfigService.h"
#include "platform/services/remoteconfig/HttpRemoteConfig.h"
#include "rules/config/ConfigServices.h"
#include "rules/config/LocalCfgManager.h"
#include "rules/config/ProductManager.h"
#include "rules/config/RemoteConfigMgr.h"
#include "util/AesUtil.h"
#include "util/Http.h"
#include "util/LogCapture.h"

namespace {

using namespace kb;
using ThirdInnerSdk::AesUtil;

// The built-in record for these tests. Its numbers differ from the defaults (3100 against 2500 for
// the hell score, 7 against 5 for tjEventLv), so a check can tell "built-in copy used" from
// "nothing loaded". It leaves members out and adds an unknown one, and neither may make parsing
// fail.
const char* kProduct = R"({"AppConfig":{"UnlockHellModeScoreLimit":3100,"PuzzleUnlockScore":1500,
  "linkDic":{"服务协议":"https://t.example/terms"}},
  "rateConfig":{"RateStartLevelCnt":4},
  "AdConfigDic":{"1000":{"IntAdStartTime":30},"3000":{"IntAdStartTime":60},"6000":{"IntAdStartTime":90}},
  "tjEventLv":7,"unknownMember":{"x":1}})";

// Name and status of each event in the order sent, so tests can check both the last event and the
// exact sequence.
struct Events {
    std::vector<std::pair<std::string, std::string>> sent;
};

// Wires the app's shared services to test doubles: resources come from a map, events go to a list
// and the remote document comes from a local server. Some tests call TearDown and SetUp themselves
// between rounds, so both must work repeatedly on one fixture object.
class ProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        events_.sent.clear();
        server_ = std::make_unique<kbtest::LoopbackServer>();
        resources_["product"] = kProduct;
        // The map is searched at the time of the call, so a test can change resources_ after SetUp
        // and the next read sees it. A name that isn't in the map gives nullopt, meaning no such
        // resource.
        ConfigResources::SetReader([this](const std::string& name) -> std::optional<std::string> {
            auto it = resources_.find(name);
            return it == resources_.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        Kestro::app().Get<ProductManager>().SetEventSink(
            [this](const std::string& n, const std::string& s) { events_.sent.emplace_back(n, s); });
        // Version and package id together form the remote key: "1.0.0" and "com.kestro.blocks"
        // give com_kestro_blocks_cfg_100, the key Document writes. Changing either here means
        // changing it there.
        Kestro::app().Get<ProductManager>().SetVersion("1.0.0");
        Kestro::app().Get<RemoteConfigMgr>().SetPackageId("com.kestro.blocks");
    }
    void TearDown() override {
        // The client side goes down before the server it talks to. The remote service is then
        // taken out of the app, as it holds the address of that server.
        Kestro::Http::Shutdown();
        server_->Stop();
        Kestro::app().remoteConfig.Set(nullptr);
        // The reader captures this fixture, so it must be removed before the fixture is destroyed.
        ConfigResources::SetReader({});
    }
    // Serves `document` as the remote-configuration document and installs the real service for it.
    void ServeRemote(const std::string& document) {
        // The document is captured by value because the handler answers requests after this
        // function has returned. The route is added first because Start opens the server and
        // supplies the address.
        server_->server().Get("/rc", [document](const httplib::Request&, httplib::Response& res) {
            res.set_content(document, "application/json");
        });
        std::string url = server_->Start() + "/rc";
        Kestro::app().remoteConfig.Set(std::make_shared<services::HttpRemoteConfig>(url));
    }
    // Starts the asynchronous fetch and pumps until its callback has run, so callers can check
    // results straight away. A failed ASSERT in here leaves only this helper; the calling test
    // goes on.
    void Fetch() {
        bool done = false;
        Kestro::app().Get<ProductManager>().GetRemoteConfig([&] { done = true; });
        ASSERT_TRUE(kbtest::PumpUntil([&] { return done; }));
    }
    // The configuration travels as a string inside the outer JSON object, not as a nested object,
    // so that cipher text fits in the same place. dump() takes care of escaping the quotes.
    static std::string Document(const std::string& value) {
        return nlohmann::json{{"com_kestro_blocks_cfg_100", value}, {"other_key", "x"}}.dump();
    }

    std::map<std::string, std::string> resources_;
    Events events_;
    std::unique_ptr<kbtest::LoopbackServer> server_;
    // Lives as long as the fixture object and is not cleared by SetUp, so lines from an earlier
    // round of the same test are still in it.
    kbtest::LogCapture log_;
};

TEST_F(ProductTest, BuiltInCopyInBothShippedFormsGivesTheSameRecord) {
    for (bool encrypted : {false, true}) {
        resources_["product"] = encrypted ? AesUtil::encryptWithAES(kProduct) : kProduct;
        // Drops the record from the previous round; otherwise the encrypted round could pass on
        // what the plain one loaded.
        Kestro::app().Get<ProductManager>().ResetForTests();
        Kestro::app().Get<ProductManager>().Init();
        const auto& c = ProductManager::Config();
        ASSERT_TRUE(c.appConfig.has_value()) << encrypted;
        EXPECT_EQ(c.appConfig->UnlockHellModeScoreLimit, 3100);
        // The record has an AppConfig without this member, which then reads as 0.
        EXPECT_EQ(c.appConfig->UnlockMagnetLevelLimit, 0);
        // AppConfig::inst() must answer from the record just loaded, not from a separate copy of
        // the defaults.
        EXPECT_EQ(AppConfig::inst().PuzzleUnlockScore, 1500);
        EXPECT_EQ(c.rateConfig.RateStartLevelCnt, 4);
        EXPECT_EQ(c.rateConfig.RateNextWeekLevelCnt, 1); // a rateConfig made on its own
        EXPECT_EQ(c.tjEventLv, 7);
    }
}

TEST_F(ProductTest, RemoteValuePlainAndEncryptedGiveTheSameConfiguration) {
    std::vector<std::string> dumps;
    // Plain has to come first. The log line checked below must be absent for plain text and
    // present for cipher text, and the log is not cleared between rounds.
    for (bool encrypted : {false, true}) {
        std::string value = R"({"AppConfig":{"UnlockHellModeScoreLimit":777}})";
        ServeRemote(Document(encrypted ? AesUtil::encryptWithAES(value) : value));
        Fetch();
        EXPECT_EQ(AppConfig::inst().UnlockHellModeScoreLimit, 777);
        dumps.push_back(ToJson(ProductManager::Config()).dump());
        EXPECT_EQ(log_.Contains("abconfig jsonStr {"), encrypted);
        ASSERT_FALSE(events_.sent.empty());
        EXPECT_EQ(events_.sent.back(),
                  std::make_pair(std::string("Remote_ConfigCheck"), std::string("success")));
        // Replaces the server and empties the event list, so the second round registers its route
        // on a fresh server and can't find the first round's "success".
        TearDown();
        SetUp();
    }
    // Comparing the whole record as JSON also catches differences in members that the checks above
    // don't name.
    EXPECT_EQ(dumps[0], dumps[1]);
}

// A remote record replaces the built-in one and is not laid over it. The built-in copy says 4 for
// RateStartLevelCnt and 3100 for the hell score, yet after the fetch both are back at their
// defaults, 2147483647 and 2500.
TEST_F(ProductTest, RemoteValueSettingOnlyTjEventLvKeepsEveryOtherDefault) {
    ServeRemote(Document(R"({"tjEventLv":9})"));
    Fetch();
    const auto& c = ProductManager::Config();
    EXPECT_EQ(c.tjEventLv, 9);
    EXPECT_EQ(c.rateConfig.RateStartLevelCnt, 2147483647);
    // The record itself holds no AppConfig, while AppConfig::inst() still gives a usable object
    // filled with defaults.
    EXPECT_FALSE(c.appConfig.has_value());
    EXPECT_EQ(AppConfig::inst().UnlockHellModeScoreLimit, 2500);
    EXPECT_TRUE(c.thinkSDkConfig.IsGlobal);
    EXPECT_EQ(c.thinkSDkConfig.THINK_REPORT_EVENTS, ProductConfig::DefaultReportEvents());
}

TEST_F(ProductTest, NoNetworkMissingKeyOrGarbageKeepTheBuiltInCopyAndReportFaild) {
    const struct {
        const char* name;
        std::optional<std::string> document; // nullopt: no address at all
    } cases[] = {
        {"no address", std::nullopt},
        {"key missing", nlohmann::json{{"com_kestro_blocks_cfg_200", "{}"}}.dump()},
        {"neither JSON nor cipher text", Document("certainly not a configuration")},
        {"JSON that does not parse", Document("{\"tjEventLv\": 3,")},
        {"reply is not an object", "[1,2,3]"},
    };
    for (const auto& c : cases) {
        if (c.document)
            ServeRemote(*c.document);
        else
            Kestro::app().remoteConfig.Set(std::make_shared<services::HttpRemoteConfig>(""));
        Fetch();
        // 3100 and 7 come from the built-in copy. Plain defaults would give 2500 and 5, so this
        // shows that the fallback was really read.
        EXPECT_EQ(AppConfig::inst().UnlockHellModeScoreLimit, 3100) << c.name;
        EXPECT_EQ(ProductManager::Config().tjEventLv, 7) << c.name;
        // Exactly one start event and one result event per fetch. SetUp empties the list between
        // cases, which keeps the count at two.
        ASSERT_EQ(events_.sent.size(), 2u) << c.name;
        EXPECT_EQ(events_.sent[0].first, "Remote_ConfigCheckStart");
        // The status is compared letter for letter, so the spelling here has to match the one the
        // manager sends.
        EXPECT_EQ(events_.sent[1], std::make_pair(std::string("Remote_ConfigCheck"), std::string("faild")))
            << c.name;
        TearDown();
        SetUp();
    }
}

// The fallback takes the same decoding path as a remote value: the log line that goes with cipher
// text appears although nothing was fetched.
TEST_F(ProductTest, EncryptedBuiltInCopyServesTheFallBackPath) {
    resources_["product"] = AesUtil::encryptWithAES(kProduct);
    Kestro::app().remoteConfig.Set(std::make_shared<services::HttpRemoteConfig>(""));
    Fetch();
    EXPECT_EQ(AppConfig::inst().UnlockHellModeScoreLimit, 3100);
    EXPECT_TRUE(log_.Contains("abconfig jsonStr {"));
}

// The suffix is the version with its dots removed, so "2.0.10" gives "_2010". Text with other
// characters, empty text and 99999.99999, whose joined digits exceed 32 bits, give no suffix at
// all.
TEST_F(ProductTest, VersionSuffixAndRemoteKey) {
    const struct {
        const char* version;
        std::optional<std::string> suffix;
    } cases[] = {{"2.0.10", "_2010"},        {"1.2.3", "_123"},  {"1.0.0", "_100"},
                 {"1.0-beta", std::nullopt}, {"", std::nullopt}, {"99999.99999", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ProductManager::VersionSuffix(c.version), c.suffix) << c.version;
    EXPECT_EQ(Kestro::app().Get<RemoteConfigMgr>().ConfigKey("_2010"), "com_kestro_blocks_cfg_2010");
}

TEST_F(ProductTest, JsonRulesListsReplaceWrongTypesKeepDefaultsTiersInStoredOrder) {
    auto c = ParseProductConfig(R"({"thinkSDkConfig":{"THINK_REPORT_EVENTS":["Only_"]},
        "tjEventLv":"high","rateConfig":{"RateStartLevelCnt":1.5},
        "AdConfigDic":{"3000":{"IntAdStartTime":60},"1000":{"IntAdStartTime":30},"bad":{}}})");
    ASSERT_TRUE(c);
    // The list from the file takes the place of the default events; it is not appended to them.
    EXPECT_EQ(c->thinkSDkConfig.THINK_REPORT_EVENTS, std::vector<std::string>{"Only_"});
    EXPECT_EQ(c->tjEventLv, 5);
    // Integers outside 32 bits keep the default, a huge unsigned one included.
    for (const char* lv : {"2147483648", "-2147483649", "18446744073709551615"})
        EXPECT_EQ(ParseProductConfig(std::string(R"({"tjEventLv":)") + lv + "}")->tjEventLv, 5) << lv;
    // The smallest int32 is still accepted, so the limits tested above are exact at the lower end.
    EXPECT_EQ(ParseProductConfig(R"({"tjEventLv":-2147483648})")->tjEventLv, -2147483648);
    EXPECT_EQ(c->rateConfig.RateStartLevelCnt, 1);
    // Stored order, not sorted: 1500 meets 3000 first.
    EXPECT_EQ(c->adConfig(1500).IntAdStartTime, 60);
    // 500 is below both thresholds, and 3000 is stored first, so it wins over the closer 1000.
    EXPECT_EQ(c->adConfig(500).IntAdStartTime, 60);
    EXPECT_EQ(c->adConfig(7000).IntAdStartTime, 2); // the default
    auto shipped = ParseProductConfig(kProduct);
    // With the tiers stored as 1000, 3000, 6000, a score of 1500 passes the first and stops at
    // 3000, hence 60. 6500 is above them all and gets the default.
    EXPECT_EQ(shipped->adConfig(1500).IntAdStartTime, 60);
    EXPECT_EQ(shipped->adConfig(6500).IntAdStartTime, 2);
    // A record written out reads back the same.
    auto again = ParseProductConfig(ToJson(*shipped).dump());
    EXPECT_EQ(ToJson(*again).dump(), ToJson(*shipped).dump());
    EXPECT_FALSE(ParseProductConfig("[]"));
}

TEST_F(ProductTest, TheTierIsTheFirstStoredThresholdAtOrAboveTheBestScore) {
    auto c = ParseProductConfig(R"({"AdConfigDic":{
        "1000":{"IntAdStartTime":10},"3000":{"IntAdStartTime":30},"6000":{"IntAdStartTime":60},"bad":{}}})");
    ASSERT_TRUE(c);
    // Four members go in and three tiers come out: a key that is not a number is dropped without
    // spoiling the others.
    ASSERT_EQ(c->AdConfigDic->size(), 3u);
    const struct {
        float score;
        int start;
    } cases[] = {{0, 10}, {1000, 10}, {1500, 30}, {3000, 30}, {5999, 60}, {6000, 60}, {6001, 2}};
    for (const auto& t : cases)
        EXPECT_EQ(c->adConfig(t.score).IntAdStartTime, t.start) << t.score;
    // Member absent, null, empty object and wrong type must all end in the same default AdConfig,
    // so callers need no check of their own.
    const struct {
        const char* json;
    } noTiers[] = {
        {"{}"}, {R"({"AdConfigDic":null})"}, {R"({"AdConfigDic":{}})"}, {R"({"AdConfigDic":[1]})"}};
    for (const auto& t : noTiers)
        EXPECT_EQ(ParseProductConfig(t.json)->adConfig(10), AdConfig{}) << t.json;
}

// From a fuzzed record: a loading time of 2.9e99 fits a double but not a float, and read as infinity
// (a wait that never ends, written back as null). It keeps its default, as any wrong member does.
TEST_F(ProductTest, ANumberBeyondTheFloatRangeKeepsItsDefault) {
    // The literal is 99 eights and a five, about 8.9e99, while a float ends near 3.4e38. The tiers
    // on either side are there to show that only this one member is affected.
    auto c = ParseProductConfig(R"({"AdConfigDic":{"5":{"Ine":0},"1100":{"adLoadingTime":)" +
                                std::string(99, '8') + R"(5},"2000":{"adLoadingTime":2.5}}})");
    ASSERT_TRUE(c);
    // Score 1000 passes tier 5 and stops at 1100, whose oversized number was refused, leaving the
    // default of 1. Score 1500 goes on to tier 2000 and reads 2.5.
    EXPECT_FLOAT_EQ(c->adConfig(1000).adLoadingTime, 1);
    EXPECT_FLOAT_EQ(c->adConfig(1500).adLoadingTime, 2.5f);
    auto again = ParseProductConfig(ToJson(*c).dump());
    ASSERT_TRUE(again);
    EXPECT_EQ(ToJson(*again).dump(), ToJson(*c).dump());
}

TEST_F(ProductTest, KeyConfigPlainOrEncryptedAndOverridesForARun) {
    const std::string keys = R"({"EnableThinkSDK":false,"THINK_APPID":"app-1","maxSdkKey":"k"})";
    for (bool encrypted : {false, true}) {
        resources_["keyConfig"] = encrypted ? AesUtil::encryptWithAES(keys) : keys;
        // Forget makes the next Get build a new manager, so nothing read in the previous round
        // remains. Overrides are set before Initialize, which reads the key configuration and
        // applies them.
        Kestro::app().Forget<LocalCfgManager>();
        auto& m = Kestro::app().Get<LocalCfgManager>();
        ASSERT_TRUE(m.SetOverrides(R"({"EnableThinkSDK":true,"THINK_URL":"http://127.0.0.1:9/c"})"));
        m.Initialize();
        EXPECT_TRUE(m.ThirdConfig().EnableThinkSDK);
        // Members not named in the overrides keep the key configuration's value, while
        // EnableThinkSDK and THINK_URL come from the overrides.
        EXPECT_EQ(m.ThirdConfig().THINK_APPID, "app-1");
        EXPECT_EQ(m.ThirdConfig().THINK_URL, "http://127.0.0.1:9/c");
        EXPECT_EQ(m.ThirdConfig().THINK_APPCODE, "THINK_APPCODE"); // a missing text member: its own name
        auto j = nlohmann::json::parse(LocalKeyConfig().GetKeyCfg());
        EXPECT_EQ(j["maxSdkKey"], "k"); // members of other SDKs pass through to the ad manager
    }
    EXPECT_FALSE(Kestro::app().Get<LocalCfgManager>().SetOverrides("[1]"));
    // Unreadable key configuration ends as an empty object, so code that parses GetKeyCfg still
    // receives valid JSON.
    resources_["keyConfig"] = "garbage";
    Kestro::app().Forget<LocalCfgManager>();
    Kestro::app().Get<LocalCfgManager>().Initialize();
    EXPECT_EQ(Kestro::app().Get<LocalCfgManager>().GetKeyCfg(), "{}");
}

// A tester's settings file with a member of the wrong type is not silently ignored: each such member is
// logged and the key configuration's value kept; the well-typed members still apply.
TEST_F(ProductTest, WrongTypedOverridesAreLoggedAndKeepTheKeyConfigurationsValue) {
    resources_["keyConfig"] = R"({"EnableThinkSDK":false,"THINK_URL":"","maxSdkKey":"k","intKeys":["a"]})";
    Kestro::app().Forget<LocalCfgManager>();
    auto& m = Kestro::app().Get<LocalCfgManager>();
    // Needed for the exact count of warnings below.
    log_.Clear();
    // Five members have the wrong type and two are usable. GeoIpUrl is refused although the key
    // configuration lacks it, while newMember, also absent there, is taken as it stands.
    ASSERT_TRUE(m.SetOverrides(R"({"EnableThinkSDK":"yes","THINK_URL":8601,"GeoIpUrl":null,"maxSdkKey":7,)"
                               R"("intKeys":"b","THINK_APPID":"app-2","newMember":1})"));
    m.Initialize();
    EXPECT_FALSE(m.ThirdConfig().EnableThinkSDK);
    EXPECT_EQ(m.ThirdConfig().THINK_URL, "");
    EXPECT_EQ(m.ThirdConfig().THINK_APPID, "app-2");
    auto j = nlohmann::json::parse(m.GetKeyCfg());
    EXPECT_EQ(j["maxSdkKey"], "k");
    EXPECT_EQ(j["intKeys"], nlohmann::json::array({"a"}));
    EXPECT_EQ(j["newMember"], 1);
    for (const char* name : {"EnableThinkSDK", "THINK_URL", "GeoIpUrl", "maxSdkKey", "intKeys"})
        EXPECT_TRUE(log_.Contains(std::string("service settings: \"") + name + "\"")) << name;
    // One warning for each refused member, no more: a second message about the same member would
    // break the count.
    EXPECT_EQ(log_.Count(Kestro::LogUtil::Level::Warning), 5u);
    // The two replaced members are THINK_APPID and newMember; refused ones are not counted.
    EXPECT_TRUE(log_.Contains("key configuration: 2 members replaced for this run"));
}

TEST_F(ProductTest, ServiceAnswersWithTheRateSettingsAndTheTierOfTheMoment) {
    Kestro::app().Get<ProductManager>().Init();
    float best = 500;
    // The source is asked on each call, so changing best is enough to move to another tier: 500
    // falls under 1000 and gives 30, 2000 falls under 3000 and gives 60.
    Kestro::app().Get<ProductManager>().SetHighScoreSource([&] { return best; });
    ProductConfigService service;
    EXPECT_EQ(nlohmann::json::parse(service.RateConfigJson())["RateStartLevelCnt"], 4);
    EXPECT_EQ(nlohmann::json::parse(service.AdConfigJson())["IntAdStartTime"], 30);
    best = 2000;
    EXPECT_EQ(nlohmann::json::parse(service.AdConfigJson())["IntAdStartTime"], 60);
}

// Uses its own server and service object instead of the fixture, because it checks the service
// alone without ProductManager.
TEST(HttpRemoteConfig, MinimumIntervalAnswersFromTheLastFetchAndActivationGatesValues) {
    kbtest::LoopbackServer server;
    int hits = 0;
    server.server().Get("/rc", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content(R"({"a":"1","n":5})", "application/json");
    });
    services::HttpRemoteConfig rc(server.Start() + "/rc");
    rc.SetDefaults({{"d", "fallback"}});
    bool done = false;
    rc.SetConfigSettings(2000, 60000, [&] { done = true; });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return done; }));
    for (int i = 0; i < 2; ++i) {
        done = false;
        rc.FetchAsync(0, [&] { done = true; });
        ASSERT_TRUE(kbtest::PumpUntil([&] { return done; }));
        EXPECT_EQ(rc.LastFetchStatus(), platform::FetchStatus::Success);
    }
    // Two fetches reported success but the server was asked once, so the second was answered from
    // the reply already held.
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(rc.GetValue("a"), ""); // fetched, not active yet
    done = false;
    rc.ActivateAsync([&] { done = true; });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return done; }));
    EXPECT_EQ(rc.GetValue("a"), "1");
    // The document holds the number 5, not a string. Values are handed out as text whatever their
    // JSON type.
    EXPECT_EQ(rc.GetValue("n"), "5");
    // A key missing from the document falls back to the defaults set above; one missing from both
    // gives an empty string.
    EXPECT_EQ(rc.GetValue("d"), "fallback");
    EXPECT_EQ(rc.GetValue("none"), "");
    // Has to run while the local server still exists, as the server is destroyed at the end of
    // this scope.
    Kestro::Http::Shutdown();
}

} // namespace
