// The SDK hub and its wrappers: the report filter, the event renaming and enrichment, identity and the
// once-per-install events, and the attribution event. The analytics SDK underneath records calls.
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "TempDir.h"
#include "defs/App.h"
#include "defs/platform/AnalyticsSdk.h"
#include "defs/platform/DeviceBridge.h"
#include "managers/analytics/ThirdSDK.h"
#include "platform/engine/PlayerPrefs.h"
#include "rules/config/ProductManager.h"
#include "util/Http.h"
#include "util/LogCapture.h"
#include "util/Loom.h"

namespace {

using namespace kb;
using Json = nlohmann::json;

// Keeps what the hub passes down, in order. Property texts are parsed on arrival, so tests compare
// values and not the spelling of the JSON, and a text that isn't JSON throws at the call that sent
// it.
struct Recorder : platform::IAnalyticsSdk {
    platform::AnalyticsSdkSettings settings;
    std::string distinct, account;
    std::vector<std::pair<std::string, Json>> tracked;
    std::vector<Json> set, setOnce;
    void Start(const platform::AnalyticsSdkSettings& s) override { settings = s; }
    std::string GetDeviceId() override { return "sdk-dev"; }
    void Identify(const std::string& d) override { distinct = d; }
    void Login(const std::string& a) override { account = a; }
    void SetSuperProperties(const std::string&) override {}
    void EnableAutoTrack() override {}
    void Track(const std::string& n, const std::string& p) override {
        tracked.emplace_back(n, Json::parse(p));
    }
    void UserSet(const std::string& p) override { set.push_back(Json::parse(p)); }
    void UserSetOnce(const std::string& p) override { setOnce.push_back(Json::parse(p)); }
};

// Fixed device values that come back in the events: the brand among the full player fields, and
// "store" as user_channel.
struct Device : platform::NoDeviceBridge {
    platform::DeviceInfo GetDeviceInfo() override {
        platform::DeviceInfo d;
        d.brand = "B";
        d.model = "M";
        d.oaid = "O";
        return d;
    }
    std::string GetChannel(const std::string&, const std::string&) override { return "store"; }
};

// Runs the hub against the recorder and a preferences file of its own. Within a test, Forget
// followed by Start acts as a second run of the same install, because the preferences stay;
// deleting them as well makes it a new install.
class HubTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::SetFilePath((dir.path() / "prefs.json").string());
        // The once-per-install marks live in the preferences, so each test starts without them.
        engine::PlayerPrefs::DeleteAll();
        Kestro::app().analyticsSdk.Set(recorder);
        Kestro::app().deviceBridge.Set(std::make_shared<Device>());
    }
    void TearDown() override {
        // The hub goes first, while the SDK and the device bridge it was started with are still
        // set.
        Kestro::app().Forget<ThirdSDK>();
        Kestro::app().analyticsSdk.Set(nullptr);
        Kestro::app().deviceBridge.Set(nullptr);
    }
    // Builds the three JSON texts that Init takes and waits until the hub reports ready. A
    // geolocation address also turns on the first-country request, so tests that leave it empty
    // make none.
    void Start(bool isGlobal, bool enable = true, const std::string& token = "abc_123",
               const std::string& geoIp = "") {
        Json keys{{"EnableThinkSDK", enable}, {"THINK_APPID", "p1"},     {"THINK_URL", "https://c.example/x"},
                  {"THINK_APPCODE", "kb"},    {"AttributionKey", "KEY"}, {"GeoIpUrl", geoIp}};
        Json product{{"thinkSDkConfig",
                      {{"IsGlobal", isGlobal},
                       {"SetFirstCountryOnInit", !geoIp.empty()},
                       {"THINK_REPORT_EVENTS", {"Level_", "AD_"}}}}};
        // The null userType is deliberate input: it should arrive as the text "null". The redType
        // of 3 comes back as Red_Type in events that aren't global.
        Json monkey{{"isNewUser", true}, {"userToken", token}, {"userType", nullptr}, {"redType", 3}};
        bool done = false;
        Kestro::app().Get<ThirdSDK>().Init(keys.dump(), product.dump(), monkey.dump(),
                                           {TST_THINK, TST_SOCIAL}, [&] { done = true; });
        // Readiness is delivered through the Loom queue, so it has to be pumped by hand. Five
        // rounds bound the wait, and the loop ends early once the callback has run.
        for (int i = 0; i < 5 && !done; ++i)
            Kestro::Loom::Current()->Update(i);
        ASSERT_TRUE(done);
    }
    // The cast relies on TST_THINK being registered as a ThinkSDK, so call this after Start.
    ThinkSDK& Think() { return *static_cast<ThinkSDK*>(Kestro::app().Get<ThirdSDK>().Wrapper(TST_THINK)); }

    kbtest::TempDir dir;
    kbtest::LogCapture log;
    // Owned by the fixture too, so its records outlive a forgotten hub and can be read across two
    // runs.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The match is by substring and heeds case: "Level_Start" contains "Level_" and passes,
// "level_start" doesn't. "APP_Active" isn't covered by the two configured entries and passes
// thanks to the appended defaults.
TEST_F(HubTest, FilterMatchesSubstringsAndTheAppendedDefaults) {
    Start(true);
    const struct {
        const char* name;
        bool passes;
    } cases[] = {{"Level_Start", true},    {"AD_Show", true}, {"APP_Active", true},
                 {"TrackingClient", true}, {"Buy", false},    {"Puzzle_Start", false},
                 {"level_start", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Think().PassesFilter(c.name), c.passes) << c.name;
    // "AD_Show" and the other ad names were already matched by "AD_": not appended.
    EXPECT_EQ(Think().Config().THINK_REPORT_EVENTS,
              (std::vector<std::string>{"Level_", "AD_", "TrackingClient", "APP_Active", "APP_Open"}));
}

// Follows one install through two runs, with a token that already carries the app code "kb" in
// front.
TEST_F(HubTest, IdentityOncePerInstallEventsAndGlobalPlayerFields) {
    Start(true, true, "kb@abc_123");
    EXPECT_EQ(recorder->settings.appId, "p1");
    // The distinct id is the account without its "_123" ending, while the login below uses the
    // whole text.
    EXPECT_EQ(recorder->distinct, "kb@abc");
    EXPECT_EQ(recorder->account, "kb@abc_123"); // the app code is not doubled
    // A first run sends both events at start, the install event ahead of the open event.
    ASSERT_EQ(recorder->tracked.size(), 2u);
    EXPECT_EQ(recorder->tracked[0].first, "APP_Active");
    EXPECT_EQ(recorder->tracked[1].first, "APP_Open");
    Kestro::app().Get<ThirdSDK>().SendAnalyticsEvent("Level_Start", std::nullopt,
                                                     EventParams{{"play_time", 1.5f}});
    auto props = recorder->tracked.back().second;
    // Compared as a whole, so a global build that added further player fields would fail here. 1.5
    // has an exact binary form, so the float survives the trip through JSON unchanged.
    EXPECT_EQ(props, Json({{"play_time", 1.5f}, {"user_token", "kb@abc_123"}, {"user_channel", "store"}}));
    // Start passed a null userType; it is sent as text.
    EXPECT_EQ(recorder->setOnce[0]["user_type"], "null");
    // The mask leaves the last four characters, "_123", readable.
    EXPECT_TRUE(log.Contains("\"userToken\":\"…_123\"")) << "the token is masked in the log";
    EXPECT_FALSE(log.Contains("kb@abc_123\"")) << "the token is masked in the log";

    // A second run of the same install sends no "APP_Active".
    Kestro::app().Forget<ThirdSDK>();
    // The recorder is shared by both runs, so the first run's events are removed before counting.
    recorder->tracked.clear();
    Start(true);
    ASSERT_EQ(recorder->tracked.size(), 1u);
    EXPECT_EQ(recorder->tracked[0].first, "APP_Open");
}

// Covers two steps on ad events: the name gets the ad type as a suffix, and the JSON text under
// adInfoStr is spread into single properties.
TEST_F(HubTest, AdEventsAreRenamedAndTheirInfoMerged) {
    Start(false);
    // The adunit decides whether a name changes at all; the adtype just supplies the suffix, with
    // "NONE" when it is absent. An adtype without an adunit leaves the name as it was.
    const struct {
        EventParams params;
        const char* name;
    } cases[] = {
        {EventParams{{"adunit", std::string("u1")}, {"adtype", std::string("Reward")}}, "AD_Show_Reward"},
        {EventParams{{"adunit", std::string("u1")}}, "AD_Show_NONE"},
        {EventParams{{"adtype", std::string("Reward")}}, "AD_Show"},
    };
    for (const auto& c : cases) {
        Kestro::app().Get<ThirdSDK>().SendAnalyticsEvent("AD_Show", std::nullopt, c.params);
        EXPECT_EQ(recorder->tracked.back().first, c.name);
    }
    // Holds one value of each kind the merge treats differently: a plain text, a number, a key the
    // event already has, a null and a nested object.
    EventParams info{
        {"adInfoStr", std::string(R"({"network":"n","revenue":0.5,"adunit":"other","x":null,"o":{"a":1}})")},
        {"adunit", std::string("u1")}};
    Kestro::app().Get<ThirdSDK>().SendAnalyticsEvent("AD_Close", std::nullopt, info);
    auto p = recorder->tracked.back().second;
    EXPECT_FALSE(p.contains("adInfoStr"));
    EXPECT_EQ(p["adunit"], "u1"); // present already: kept
    EXPECT_EQ(p["network"], "n");
    EXPECT_EQ(p["revenue"], 0.5);
    // Nulls and objects are turned into text, while the number above stays a number.
    EXPECT_EQ(p["x"], "null");
    EXPECT_EQ(p["o"], "{\"a\":1}");
    EXPECT_EQ(p["mPkgName"], "com.kestro.blocks");
    // Not global: the full player fields.
    EXPECT_EQ(p["Red_Type"], 3);
    EXPECT_EQ(p["brand"], "B");
    EXPECT_EQ(p["wx_openid"], "");
    // Neither readable info nor an adunit here: the text is removed rather than passed on, and
    // mPkgName isn't added.
    Kestro::app().Get<ThirdSDK>().SendAnalyticsEvent("AD_Close", std::nullopt,
                                                     EventParams{{"adInfoStr", std::string("nope")}});
    EXPECT_FALSE(recorder->tracked.back().second.contains("adInfoStr"));
    EXPECT_FALSE(recorder->tracked.back().second.contains("mPkgName"));
}

TEST_F(HubTest, FirstOpenAsksTheGeolocationServiceAndKeepsOnlyAJsonCountry) {
    // Each reply gets its own server and a new install, since the country is asked for on the
    // first open.
    for (std::string reply :
         {std::string(R"({"country":"DE","ip":"x"})"), std::string("<html>busy</html>")}) {
        kbtest::LoopbackServer geo;
        bool asked = false;
        geo.server().Get("/geo", [&](const httplib::Request&, httplib::Response& res) {
            asked = true;
            res.set_content(reply, "application/json");
        });
        engine::PlayerPrefs::DeleteAll();
        Kestro::app().Forget<ThirdSDK>();
        recorder->setOnce.clear();
        Start(false, true, "abc_123", geo.Start() + "/geo");
        // Counted after Start, so the records made during start-up don't take part in the
        // comparison below.
        size_t before = recorder->setOnce.size();
        ASSERT_TRUE(kbtest::PumpUntil([&] { return asked; }));
        // The result isn't asserted, because for the HTML reply no further record is expected and
        // the wait simply runs out.
        kbtest::PumpUntil([&] { return recorder->setOnce.size() > before; }, 40);
        bool json = reply.front() == '{';
        // The JSON reply adds exactly one record and the HTML one none, although both were served
        // as application/json: the body decides, not the content type.
        ASSERT_EQ(recorder->setOnce.size(), before + (json ? 1 : 0)) << reply;
        if (json) {
            EXPECT_EQ(recorder->setOnce.back()["first_country"], "DE");
            EXPECT_TRUE(recorder->setOnce.back().contains("androidid"));
        }
        // Ends the client side while this round's server is still alive; the server is destroyed
        // at the closing brace.
        Kestro::Http::Shutdown();
    }
}

// Checks the parsing on its own, without a server. Whatever isn't an object with a usable text
// under "country" gives no answer.
TEST(GeoIp, OnlyAShortUtf8CountryTextIsAnAnswer) {
    struct Case {
        std::string reply;
        std::optional<std::string> country;
    };
    // The length limit lies below 65 characters. The last case uses an ordinary literal, because
    // escapes such as \xff aren't processed in a raw string.
    const std::vector<Case> cases = {
        {R"({"country":"DE"})", "DE"},
        {R"({"ip":"1.2.3.4","country":"United Kingdom"})", "United Kingdom"},
        {R"({"country":""})", std::nullopt},
        {R"({"country":7})", std::nullopt},
        {R"({"country":null})", std::nullopt},
        {R"(["country","DE"])", std::nullopt},
        {"<html>502</html>", std::nullopt},
        {"", std::nullopt},
        {R"({"country":")" + std::string(65, 'x') + R"("})", std::nullopt},
        {"{\"country\":\"\xff\xfe\"}", std::nullopt}, // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(kb::GeoIpCountry(c.reply), c.country) << c.reply;
}

// Start still requires the ready callback, so a disabled wrapper must report ready as well. The
// empty appId shows that the SDK underneath was never started.
TEST_F(HubTest, SwitchedOffTheWrapperIsReadyAtOnceAndDropsEverything) {
    Start(true, false);
    Kestro::app().Get<ThirdSDK>().SendAnalyticsEvent("Level_Start", std::nullopt, EventParams{});
    EXPECT_TRUE(recorder->tracked.empty());
    EXPECT_TRUE(recorder->settings.appId.empty());
}

// The event needs three things at once: a level past the limit, a recent registration and no
// earlier report. The later steps break one of the first two at a time.
TEST_F(HubTest, AttributionSendsUpc5OnceForAYoungInstallPastTheLevel) {
    Start(true);
    int level = 6;
    // Times are in milliseconds. Two hours of age pass and 25 hours further down don't, so the
    // limit lies in between.
    int64_t now = 1'000'000'000'000, regist = now - 2 * 3600 * 1000LL;
    std::vector<std::string> reported;
    // The callbacks read the locals by reference, so changing level or regist later needs no
    // second SetPlayer. The two callbacks on reported act as the once-only memory.
    Kestro::app().Get<AttributionMgr>().SetPlayer({[&] { return level; },
                                                   [&] { return regist; },
                                                   [&](const std::string& e) {
                                                       return std::find(reported.begin(), reported.end(),
                                                                        e) != reported.end();
                                                   },
                                                   [&](const std::string& e) { reported.push_back(e); },
                                                   {},
                                                   [&] { return now; }});
    // The second round repeats init as well, and finds "upc5" already reported.
    for (int i = 0; i < 2; ++i) {
        Kestro::app().Get<AttributionMgr>().init();
        Kestro::app().Get<AttributionMgr>().SendEvent();
    }
    EXPECT_EQ(reported, std::vector<std::string>{"upc5"});
    EXPECT_TRUE(log.Contains("attribution: event upc5"));

    // Clearing the list lifts the once-only block, so age alone holds the event back in the first
    // step; level 6 would still pass.
    reported.clear();
    regist = now - 25 * 3600 * 1000LL; // too old
    Kestro::app().Get<AttributionMgr>().SendEvent();
    // The reverse case: the registration is as recent as can be, and level 5 alone stops the
    // event.
    level = 5; // not past tjEventLv
    regist = now;
    Kestro::app().Get<AttributionMgr>().SendEvent();
    EXPECT_TRUE(reported.empty());
}

} // namespace
