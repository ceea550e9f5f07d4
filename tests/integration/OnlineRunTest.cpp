// The real program against a loopback collector and remote-configuration server given by --services:
// the events of a short session arrive once each and in order; with the collector down they wait in
// the store across a restart; the remote Hell unlock score is the one in use (it opens the mode choice).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "AppRun.h"
#include "LoopbackServer.h"
#include "Players.h"

namespace {

using kbtest::RunApp;
using kbtest::TempDir;
using Json = nlohmann::json;

// A returning player one point short of level 2 with a saved Normal game where one bar clears the
// bottom row and then nothing fits, as a plain-JSON save store (the game encrypts it on its next write).
void WriteEndgamePlayer(const TempDir& data) {
    // A filled cell is life 1 with type 0, a free one is life 0 with type 4. The two fields change
    // together.
    auto cell = [](bool filled) {
        return Json{{"life", filled ? 1 : 0}, {"icon", ""}, {"type", filled ? 0 : 4}};
    };
    Json rows = Json::array();
    // Rows 0 to 8 form a checkerboard: a cell is filled when x + y is odd, so row 0 is filled at x
    // = 1, 3, 5, 7, 9 and no two free cells share an edge.
    for (int y = 0; y < 9; ++y) {
        Json row = Json::array();
        for (int x = 0; x < 10; ++x)
            row.push_back(cell((x + y) % 2 == 1));
        rows.push_back(row);
    }
    // The bottom row is free at x = 0 and 1 and filled from 2 to 9, so a bar over those two cells
    // completes it.
    Json last = Json::array();
    for (int x = 0; x < 10; ++x)
        last.push_back(cell(x >= 2));
    rows.push_back(last);
    Json games{{"0", {{"puzzlePanelLst", rows}, {"puzzlePrepareList", {1, 9, 10, -1}}, {"score", 150}}}};
    Json prefs{{"appOpenCnt", 5},
               {"HasFinishGuide", true},
               {"HasInitCheck", true},
               {"EnableSelectMode", false},
               {"Level", 1},
               {"MinExp", 0},
               {"MaxExp", 100},
               {"UserItemDic", {{"1", 3.0}, {"2", 2.0}, {"3", 7.0}, {"4", 99.0}}},
               {"mGameData", {{"gameType", 0}, {"gameDataDic", games}}}};
    // The profile goes in as a string, not as a nested object: prefs.dump() makes the text and
    // store.dump() then escapes its quotes.
    Json store{{"StringData", {{{"Key", "user_GamePrefs"}, {"Value", prefs.dump()}}}},
               {"IntData", Json::array()},
               {"UintData", Json::array()},
               {"FloatData", Json::array()},
               {"BoolData", Json::array()},
               {"LongData", Json::array()}};
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before any run reads it.
    std::ofstream(data.path() / "prefsData.txt") << store.dump();
}

// Continue the saved game, drop the bar of two (slot 0) on the bottom row, wait for the failure window.
const std::string kSession = "wait 5\ntap 540 1230\nwait 1.5\ndrag " + kbtest::GameLayout{}.Slot(0) + " " +
                             kbtest::GameLayout{}.Finger(0.5, 9) + " 0.5\nwait 7\nquit\n";

// Records the events posted to /collect. The handler runs on the server's threads while the test
// reads from its own, so events is guarded by lock. The handler also keeps a pointer to this
// object, which therefore has to stay in place while the server runs.
struct Collector {
    kbtest::LoopbackServer server;
    std::mutex lock;
    std::vector<Json> events;
    std::string url;
    explicit Collector(int port = 0) {
        server.server().Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            // With exceptions turned off, a body that is not JSON parses to a discarded value. It
            // fails is_object() below, adds no events and still gets the code 0 reply.
            Json body = Json::parse(req.body, nullptr, false);
            std::lock_guard g(lock);
            // is_object() has to come first, since indexing an array or a number by key throws. An
            // object without "data" yields null here and is skipped.
            if (body.is_object() && body["data"].is_array())
                for (auto& e : body["data"])
                    events.push_back(e);
            res.set_content("{\"code\":0}", "application/json");
        });
        // A given port lets a collector appear at an address that an earlier run already used;
        // with 0 the server picks its own in Start().
        if (port) {
            server.server().bind_to_port("127.0.0.1", port);
            std::thread([this] { server.server().listen_after_bind(); }).detach();
            // The listener starts on another thread, so the constructor holds back until it is
            // running. Otherwise a program started right afterwards could find nobody listening.
            while (!server.server().is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            server.Start();
        }
        url = "http://127.0.0.1:" + std::to_string(port ? port : server.port()) + "/collect";
    }
    // Returns a copy in order of arrival, leaving out events without a name. It takes the lock
    // itself and the mutex is not recursive, so a caller must not already hold it.
    std::vector<std::string> Names() {
        std::lock_guard g(lock);
        std::vector<std::string> names;
        for (auto& e : events)
            if (e.contains("#event_name"))
                names.push_back(e["#event_name"]);
        return names;
    }
};

std::string Services(const TempDir& data, const std::map<std::string, std::string>& members) {
    // The shipped ads, banner shown, but no interstitial unit: a remote product copy brings the default
    // pacing, whose interstitial would cover the board the script plays on, and these sessions are
    // about what reaches the servers.
    Json j = Json::parse(kbtest::kNoInterstitialUnits);
    j["EnableThinkSDK"] = true;
    for (auto& [k, v] : members)
        j[k] = v;
    auto path = data.path().parent_path() / (data.path().filename().string() + ".services.json");
    std::ofstream(path) << j.dump();
    return path.string();
}

std::string Script(const TempDir& data) {
    auto path = data.path() / "session.script";
    std::ofstream(path) << kSession;
    return path.string();
}

// Returns -1 when the store cannot be opened or has no events table, so a missing store is not
// mistaken for an empty one, which gives 0.
int64_t StoredEvents(const TempDir& data) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open((data.path() / "analytics.db").c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM events", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        // The statement is finalized before the close, because sqlite3_close refuses a connection
        // that still has one. Both calls accept null, so the failure paths can share them.
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return n;
}

// A missing name gives names.size(), which is larger than any real index. An order check therefore
// proves something only once both names are known to be present, as the counts before it
// establish.
size_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

TEST(OnlineRun, ASessionsEventsArriveOnceEachInOrderAndTheRemoteThresholdIsUsed) {
    TempDir data;
    WriteEndgamePlayer(data);
    Collector collector;
    kbtest::LoopbackServer rc;
    // The configuration value is itself JSON text inside a string, hence the inner dump().
    rc.server().Get("/rc", [](const httplib::Request&, httplib::Response& res) {
        Json value{{"AppConfig", {{"UnlockHellModeScoreLimit", 160}}}};
        res.set_content(Json{{"com_kestro_blocks_cfg_100", value.dump()}}.dump(), "application/json");
    });
    std::string rcUrl = rc.Start() + "/rc";
    auto run = RunApp(data, "--frames 3000 --services " +
                                Services(data, {{"THINK_URL", collector.url}, {"RemoteConfigUrl", rcUrl}}) +
                                " --script " + Script(data));
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Logged("product configuration: Hell unlocks at 160")) << run.log;
    // The game's 150 points and the cleared row pass the remote score, not the built-in 2500: the
    // mode choice is open.
    EXPECT_TRUE(kbtest::ReadProfile(data).EnableSelectMode);
    EXPECT_TRUE(run.Logged("page:GameFaildWindow") || run.Logged("Level_Finish")) << "the game did not end";

    auto names = collector.Names();
    for (const char* name : {"APP_Open", "Remote_ConfigCheckStart", "Remote_ConfigCheck", "Level_Start",
                             "User_LevelUp", "Level_Finish"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_LT(IndexOf(names, "APP_Open"), IndexOf(names, "Level_Start"));
    EXPECT_LT(IndexOf(names, "Level_Start"), IndexOf(names, "User_LevelUp"));
    // The collector's order is the order the game sent them in (its log), past the report filter.
    std::vector<std::string> sent;
    std::regex eventMap("EventMap: (\\S+)");
    for (std::sregex_iterator it(run.log.begin(), run.log.end(), eventMap), end; it != end; ++it) {
        std::string name = (*it)[1];
        for (const char* entry : {"Level_", "Get_", "Spend_", "Guide_", "Remote_", "AD_", "UI_OPEN",
                                  "UI_CLOSE", "BTN_CLICK", "User_", "Puzzle_"})
            if (name.find(entry) != std::string::npos) {
                // The search matches anywhere in the name, so one name could fit several entries;
                // stopping at the first adds it once per log line.
                sent.push_back(name);
                break;
            }
    }
    std::vector<std::string> received;
    for (auto& n : names)
        if (n != "APP_Active" && n != "APP_Open")
            received.push_back(n);
    // Events before the hub started are dropped, as the SDKs cannot take them yet.
    ASSERT_GE(sent.size(), received.size());
    // Compares the tail of the sent list: with 12 sent and 10 received, the first 2 are passed
    // over and the other 10 must match one by one. A gap or a swap in the middle fails. The size
    // check above keeps the start iterator inside the list.
    EXPECT_EQ(std::vector<std::string>(sent.end() - static_cast<long>(received.size()), sent.end()),
              received);
    std::set<std::string> ids;
    // Taken after Names() has returned, since that call locks the same mutex.
    std::lock_guard g(collector.lock);
    for (auto& e : collector.events) {
        EXPECT_TRUE(ids.insert(e["#event_id"].get<std::string>()).second) << "delivered twice: " << e.dump();
        if (e.value("#event_name", "") == "Remote_ConfigCheck") {
            EXPECT_EQ(e["properties"]["source"], "success");
        }
        if (e.value("#event_name", "") == "Level_Finish") {
            EXPECT_TRUE(e["properties"].contains("play_time"));
            EXPECT_EQ(e["properties"]["user_channel"], "desktop");
            EXPECT_FALSE(e["properties"]["user_token"].get<std::string>().empty());
        }
        if (e.value("#event_name", "") == "User_LevelUp") {
            // The profile starts at level 1, so the one level-up reports 2.
            EXPECT_EQ(e["properties"]["total"], 2);
        }
    }
    EXPECT_EQ(StoredEvents(data), 0) << "acknowledged events stay in the store";
}

TEST(OnlineRun, WithTheCollectorDownEventsWaitInTheStoreAcrossARestartAndArriveOnce) {
    TempDir data;
    WriteEndgamePlayer(data);
    // The probe finds a free port and is gone at the end of the block. The first run then has an
    // address where nobody answers, and the second can use the same one.
    int port;
    {
        kbtest::LoopbackServer probe;
        probe.Start();
        port = probe.port();
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/collect";
    auto services = Services(data, {{"THINK_URL", url}});
    auto down = RunApp(data, "--frames 3000 --services " + services + " --script " + Script(data));
    ASSERT_EQ(down.exitCode, 0) << down.log;
    int64_t waiting = StoredEvents(data);
    EXPECT_GT(waiting, 5) << down.log;
    EXPECT_TRUE(down.Logged("they wait in the store"));
    // The same session opens the mode choice when the remote score is 160; here no remote address
    // is given.
    EXPECT_FALSE(kbtest::ReadProfile(data).EnableSelectMode) << "the built-in 2500 was not used";

    Collector back(port);
    // This run has no script and plays no game, so the single Level_Finish below must come from
    // the first run's store.
    auto up = RunApp(data, "--frames 400 --services " + services);
    ASSERT_EQ(up.exitCode, 0) << up.log;
    auto names = back.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Level_Finish"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "APP_Open"), 2); // one per run
    EXPECT_EQ(std::count(names.begin(), names.end(), "APP_Active"), 1);
    std::set<std::string> ids;
    {
        std::lock_guard g(back.lock);
        for (auto& e : back.events)
            EXPECT_TRUE(ids.insert(e["#event_id"].get<std::string>()).second) << "delivered twice";
        // At least, not exactly: the second run adds events of its own to those that waited.
        EXPECT_GE(static_cast<int64_t>(back.events.size()), waiting);
    }
    EXPECT_EQ(StoredEvents(data), 0);
    back.server.Stop();
}

TEST(OnlineRun, AServicesFileThatIsNoJsonObjectStopsBeforeStartUp) {
    TempDir data;
    // Valid JSON of the wrong kind, an object cut short, and an empty file.
    const struct { const char* text; } cases[] = {{"[1, 2]"}, {"{\"THINK_URL\": "}, {""}};
    for (const auto& c : cases) {
        auto path = data.path() / "bad.json";
        std::ofstream(path) << c.text;
        auto run = RunApp(data, "--frames 5 --services " + path.string());
        EXPECT_EQ(run.exitCode, 2) << c.text;
        EXPECT_TRUE(run.Logged("expected a file holding one JSON object")) << run.log;
    }
    // A path with no file behind it ends with the same exit code as bad content.
    auto run = RunApp(data, "--frames 5 --services " + (data.path() / "none.json").string());
    EXPECT_EQ(run.exitCode, 2);
}

} // namespace
