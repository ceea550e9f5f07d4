// The analytics SDK's offline store and its uploader, on a real SQLite file and a real collector on
// loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "LoopbackServer.h"
#include "TempDir.h"
#include "platform/services/analytics/EventStore.h"
#include "platform/services/analytics/LocalAnalyticsSdk.h"
#include "util/AppEvents.h"
#include "util/Http.h"
#include "util/LogCapture.h"

namespace {

using kb::services::EventStore;
using kb::services::LocalAnalyticsSdk;
using kb::services::StoredEvent;
using kb::services::UploadPolicy;
using Json = nlohmann::json;

StoredEvent Ev(const std::string& name) {
    StoredEvent e;
    e.type = "track";
    e.name = name;
    e.time = 1;
    e.distinctId = "d";
    e.properties = "{}";
    return e;
}

TEST(EventStore, BoundDropsTheOldestAndCountsThem) {
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    EventStore store(dir.path() / "a.db", 5);
    for (int i = 0; i < 8; ++i) {
        auto e = Ev("E" + std::to_string(i));
        ASSERT_TRUE(store.Append(e));
    }
    EXPECT_EQ(store.Count(), 5);
    EXPECT_EQ(store.Dropped(), 3);
    auto rows = store.Oldest(10);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().name, "E3");
    EXPECT_EQ(rows.back().name, "E7");
    std::set<std::string> ids;
    for (auto& r : rows)
        ids.insert(r.eventId);
    EXPECT_EQ(ids.size(), 5u);
    store.SubtractDropped(3);
    EXPECT_EQ(store.Dropped(), 0);
    EXPECT_TRUE(store.Delete({rows[0].seq, rows[1].seq}));
    EXPECT_EQ(store.Oldest(10).front().name, "E5");
}

TEST(EventStore, UserPropertiesKeepTheirSetOnceRule) {
    kbtest::TempDir dir;
    EventStore store(dir.path() / "a.db");
    EXPECT_TRUE(store.SetUserProperty("channel", "\"a\"", true));
    EXPECT_FALSE(store.SetUserProperty("channel", "\"b\"", true));
    EXPECT_EQ(store.UserProperty("channel"), "\"a\"");
    EXPECT_TRUE(store.SetUserProperty("level", "1", false));
    EXPECT_TRUE(store.SetUserProperty("level", "2", false));
    EXPECT_EQ(store.UserProperty("level"), "2");
    EXPECT_EQ(store.UserProperty("none"), std::nullopt);
}

TEST(EventStore, ADamagedFileIsSetAsideAndAFreshOneStarted) {
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    auto file = dir.path() / "a.db";
    {
        std::ofstream junk(file, std::ios::binary);
        for (int i = 0; i < 512; ++i)
            junk << "this is not a database page ";
    }
    EventStore store(file);
    ASSERT_TRUE(store.ok());
    EXPECT_FALSE(store.setAside().empty());
    EXPECT_TRUE(std::filesystem::exists(store.setAside()));
    auto e = Ev("after");
    EXPECT_TRUE(store.Append(e));
    EXPECT_EQ(store.Count(), 1);
    EXPECT_TRUE(log.Contains("was damaged; set aside"));
}

TEST(EventStore, RowsWrittenByOneConnectionSurviveAndAreReadableWithPlainSqlite) {
    kbtest::TempDir dir;
    auto file = dir.path() / "a.db";
    {
        EventStore store(file);
        auto e = Ev("Level_Start");
        e.properties = R"({"play_time":1.5})";
        ASSERT_TRUE(store.Append(e));
        // No close: the WAL holds the row, as after a kill.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw,
                                     "SELECT event_name, json_extract(properties,'$.play_time') FROM events",
                                     -1, &q, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "Level_Start");
        EXPECT_DOUBLE_EQ(sqlite3_column_double(q, 1), 1.5);
        sqlite3_finalize(q);
        sqlite3_close(raw);
    }
    EventStore again(file);
    EXPECT_EQ(again.Count(), 1);
}

// A collector that keeps what it received and answers with the status of the moment.
struct Collector {
    kbtest::LoopbackServer server;
    std::mutex lock;
    std::vector<Json> bodies;
    std::atomic<int> status{200};
    std::string url;
    Collector() {
        server.server().Post("/c", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard g(lock);
            bodies.push_back(Json::parse(req.body, nullptr, false));
            res.status = status;
            res.set_content("{\"code\":0}", "application/json");
        });
        url = server.Start() + "/c";
    }
    std::vector<std::string> Names() {
        std::lock_guard g(lock);
        std::vector<std::string> names;
        for (auto& b : bodies)
            for (auto& e : b["data"])
                if (e.contains("#event_name"))
                    names.push_back(e["#event_name"]);
        return names;
    }
    size_t Posts() {
        std::lock_guard g(lock);
        return bodies.size();
    }
};

class UploadTest : public ::testing::Test {
protected:
    void TearDown() override { Kestro::Http::Shutdown(); }
    UploadPolicy Policy() {
        UploadPolicy p;
        p.backoffStart = std::chrono::milliseconds(20);
        return p;
    }
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    Collector collector;
};

TEST_F(UploadTest, TwentyPendingSendOneBatchAndAcknowledgedRowsAreDeleted) {
    LocalAnalyticsSdk sdk(dir.path(), "dev-1", Policy());
    sdk.Start({"app", collector.url, true});
    sdk.Identify("dist");
    sdk.Login("kb@acc");
    sdk.SetSuperProperties(R"({"appcode":"kb"})");
    for (int i = 0; i < 19; ++i)
        sdk.Track("E" + std::to_string(i), R"({"n":1})");
    EXPECT_EQ(collector.Posts(), 0u); // 19 wait for the interval
    sdk.Track("E19", "{}");
    ASSERT_TRUE(kbtest::PumpUntil([&] { return sdk.store()->Count() == 0; }));
    ASSERT_EQ(collector.Posts(), 1u);
    Json body = collector.bodies[0];
    EXPECT_EQ(body["#app_id"], "app");
    ASSERT_EQ(body["data"].size(), 20u);
    auto first = body["data"][0];
    EXPECT_EQ(first["#type"], "track");
    EXPECT_EQ(first["#distinct_id"], "dist");
    EXPECT_EQ(first["#account_id"], "kb@acc");
    EXPECT_EQ(first["properties"]["appcode"], "kb");
    EXPECT_EQ(first["properties"]["#device_id"], "dev-1");
    EXPECT_EQ(first["#event_id"].get<std::string>().size(), 36u);
}

// A stored text that is not UTF-8 (here the name of a fuzzed row: "level_s", 31 bytes 0xFF, "tart")
// once stopped the uploader for good; it is sent with U+FFFD in its place and the row acknowledged.
TEST_F(UploadTest, AStoredTextThatIsNotUtf8IsSentWithReplacementCharacters) {
    const std::string bad = "level_s" + std::string(31, '\xff') + "tart";
    {
        EventStore store(dir.path() / EventStore::kFileName);
        auto e = Ev(bad);
        e.distinctId = "d\xc3";
        ASSERT_TRUE(store.Append(e));
        auto rows = store.Oldest(10);
        ASSERT_EQ(rows.size(), 1u);
        Json body = UploadBody("app", rows, 0);
        EXPECT_NO_THROW((void)body.dump());
    }
    LocalAnalyticsSdk sdk(dir.path(), "dev-1", Policy());
    sdk.Start({"app", collector.url, true});
    sdk.Flush();
    ASSERT_TRUE(kbtest::PumpUntil([&] { return sdk.store()->Count() == 0; }));
    std::string replaced;
    for (int i = 0; i < 31; ++i)
        replaced += "\xef\xbf\xbd";
    EXPECT_EQ(collector.Names(), std::vector<std::string>{"level_s" + replaced + "tart"});
    EXPECT_EQ(collector.bodies[0]["data"][0]["#distinct_id"], "d\xef\xbf\xbd");
}

TEST_F(UploadTest, BatchesHoldAtMostFiftyAndAFailedUploadKeepsEveryRowForTheRetry) {
    collector.status = 503;
    UploadPolicy p = Policy();
    p.pendingTrigger = 1000; // only pause and quit send here
    auto sdk = std::make_unique<LocalAnalyticsSdk>(dir.path(), "dev", p);
    sdk->Start({"app", collector.url, true});
    for (int i = 0; i < 120; ++i)
        sdk->Track("E" + std::to_string(i), "{}");
    Kestro::AppEvents::RaisePause(true);
    ASSERT_TRUE(kbtest::PumpUntil([&] { return collector.Posts() >= 1; }));
    EXPECT_EQ(sdk->store()->Count(), 120); // refused: nothing deleted
    collector.status = 200;
    sdk->Flush(); // the back-off has passed by the time the uploader looks again
    ASSERT_TRUE(kbtest::PumpUntil([&] { return sdk->store()->Count() == 0; }));
    std::vector<size_t> sizes;
    {
        std::lock_guard g(collector.lock);
        for (auto& b : collector.bodies)
            sizes.push_back(b["data"].size());
    }
    for (size_t s : sizes)
        EXPECT_LE(s, 50u);
    // The refused batch is sent again with the same ids; every event arrives once acknowledged.
    auto names = collector.Names();
    std::vector<std::string> delivered(names.begin() + static_cast<long>(sizes[0]), names.end());
    ASSERT_EQ(delivered.size(), 120u);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(delivered[static_cast<size_t>(i)], "E" + std::to_string(i));
}

TEST_F(UploadTest, CollectorDownEventsWaitAndAreDeliveredByTheNextRunAtQuit) {
    auto down = collector.url;
    collector.server.Stop();
    {
        LocalAnalyticsSdk sdk(dir.path(), "dev", Policy());
        sdk.Start({"app", down, true});
        sdk.Track("Before", "{}");
        sdk.UserSetOnce(R"({"first":"x"})");
        sdk.UserSetOnce(R"({"first":"y"})"); // kept: nothing new to record
        Kestro::AppEvents::RaiseQuit();
        EXPECT_EQ(sdk.store()->Count(), 2);
    }
    Collector back;
    {
        LocalAnalyticsSdk sdk(dir.path(), "dev", Policy());
        sdk.Start({"app", back.url, true});
        sdk.Quit();
        EXPECT_EQ(sdk.store()->Count(), 0);
    }
    ASSERT_EQ(back.Posts(), 1u);
    auto data = back.bodies[0]["data"];
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0]["#event_name"], "Before");
    EXPECT_EQ(data[1]["#type"], "user_setOnce");
    EXPECT_EQ(data[1]["properties"], Json({{"first", "x"}}));
}

TEST_F(UploadTest, EventsLostToTheBoundAreReportedWithTheNextUpload) {
    UploadPolicy p = Policy();
    p.maxEvents = 5;
    LocalAnalyticsSdk sdk(dir.path(), "dev", p);
    sdk.Start({"app", collector.url, true});
    for (int i = 0; i < 8; ++i)
        sdk.Track("E" + std::to_string(i), "{}");
    sdk.Flush();
    ASSERT_TRUE(kbtest::PumpUntil([&] { return sdk.store()->Count() == 0; }));
    ASSERT_EQ(collector.Posts(), 1u);
    EXPECT_EQ(collector.bodies[0]["#dropped"], 3);
    EXPECT_EQ(collector.bodies[0]["data"].size(), 5u);
    EXPECT_EQ(collector.bodies[0]["data"][0]["#event_name"], "E3");
    EXPECT_EQ(sdk.store()->Dropped(), 0);
}

TEST(UploadQuit, QuitDoesNotWaitForAHangingCollectorAndTheEventsStay) {
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    kbtest::LoopbackServer server;
    std::atomic<bool> arrived{false}, release{false}, answered{false};
    server.server().Post("/c", [&](const httplib::Request&, httplib::Response& res) {
        arrived = true;
        for (int i = 0; i < 1200 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        answered = true;
        res.set_content("{}", "application/json");
    });
    UploadPolicy p;
    p.requestTimeoutMs = 60000;
    p.quitWait = std::chrono::milliseconds(200);
    LocalAnalyticsSdk sdk(dir.path(), "dev", p);
    sdk.Start({"app", server.Start() + "/c", true});
    sdk.Track("E", "{}");
    sdk.Flush();
    ASSERT_TRUE(kbtest::PumpUntil([&] { return arrived.load(); }));
    sdk.Quit(); // the upload in flight is aborted once the quit wait is over
    EXPECT_FALSE(answered.load()) << "quit waited for the collector's reply";
    release = true;
    EXPECT_EQ(sdk.store()->Count(), 1); // not acknowledged: kept for the next run
    server.Stop();
}

TEST_F(UploadTest, NoCollectorOrAPlainRemoteAddressKeepsEventsLocal) {
    for (std::string url : {std::string(), std::string("http://192.0.2.7/c")}) {
        kbtest::TempDir d;
        LocalAnalyticsSdk sdk(d.path(), "dev", Policy());
        sdk.Start({"app", url, true});
        EXPECT_FALSE(sdk.uploading()) << url;
        sdk.Track("E", "{}");
        EXPECT_EQ(sdk.store()->Count(), 1);
    }
}

} // namespace

namespace {

// A writer process killed in the middle of its writes: every event it had committed is there, the file
// is sound, and the store goes on.
TEST(EventStore, AKilledWriterLeavesASoundFileWithEveryCommittedEvent) {
    kbtest::TempDir dir;
    auto file = dir.path() / "a.db";
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        Kestro::LogUtil::SetQuiet(true);
        EventStore store(file);
        for (int i = 0;; ++i) {
            auto e = Ev("E" + std::to_string(i));
            if (!store.Append(e))
                ::_exit(3);
            char c = 1;
            if (i == 200 && ::write(fds[1], &c, 1) != 1)
                ::_exit(4);
        }
    }
    ::close(fds[1]);
    char c;
    ASSERT_EQ(::read(fds[0], &c, 1), 1); // 201 events committed; the writer is busy with more
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    EventStore store(file);
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store.setAside().empty()) << "the killed writer left a damaged file";
    int64_t n = store.Count();
    EXPECT_GE(n, 201);
    auto rows = store.Oldest(static_cast<int>(n));
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(rows[static_cast<size_t>(i)].name, "E" + std::to_string(i)); // no gap, no torn row
    auto e = Ev("after");
    EXPECT_TRUE(store.Append(e));
}

} // namespace

namespace {

// Runs `body` in a forked child (so it may limit its own file sizes); its return value is the exit
// code, 0 when every check in it held.
int InChild(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        Kestro::LogUtil::SetQuiet(true);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A full disk, as a process limited in the size of the files it writes sees one (the writes fail).
void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void Unlimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

StoredEvent Big(int i) {
    auto e = Ev("E" + std::to_string(i));
    e.properties = R"({"pad":")" + std::string(900, 'x') + R"("})";
    return e;
}

// A disk that is full when the game starts, or fills up while it runs, pauses the store: the sound file
// stays where it is with every queued event, new events wait, and all of them are stored once the
// disk has room again.
TEST(EventStore, AFullDiskPausesTheStoreAndKeepsItsFileAndEveryEvent) {
    kbtest::TempDir dir;
    auto file = dir.path() / "a.db";
    {
        EventStore store(file);
        for (int i = 0; i < 40; ++i) {
            auto e = Big(i);
            ASSERT_TRUE(store.Append(e));
        }
    }
    ASSERT_GT(std::filesystem::file_size(file), 8192u);
    // Full at the start.
    EXPECT_EQ(InChild([&] {
                  LimitFileSize(4096);
                  EventStore store(file);
                  if (!store.setAside().empty() || !std::filesystem::exists(file))
                      return 1; // a sound file set aside: its queued events would never be sent
                  if (!store.paused())
                      return 2;
                  auto e = Big(40);
                  if (store.Append(e) || store.held() != 1)
                      return 3;
                  if (store.Resume())
                      return 4; // still full
                  Unlimit();
                  if (!store.Resume() || store.paused() || store.held() != 0 || store.Count() != 41)
                      return 5;
                  return 0;
              }),
              0);
    {
        EventStore store(file);
        EXPECT_TRUE(store.setAside().empty());
        EXPECT_EQ(store.Count(), 41);
    }
    // Full while it runs.
    EXPECT_EQ(InChild([&] {
                  EventStore store(file);
                  if (!store.ok() || store.paused())
                      return 1;
                  auto wal = std::filesystem::path(file.string() + "-wal");
                  std::error_code ec;
                  LimitFileSize(std::max<uintmax_t>(std::filesystem::file_size(wal, ec), 4096));
                  int written = 0, i = 100;
                  while (!store.paused() && i < 400) {
                      auto e = Big(i++);
                      written += store.Append(e);
                  }
                  if (!store.paused() || store.held() != 1)
                      return 2;
                  for (int k = 0; k < 5; ++k) {
                      auto e = Big(i++);
                      if (store.Append(e))
                          return 3; // paused: held, not written, until the next try
                  }
                  if (store.held() != 6 || !store.setAside().empty())
                      return 4;
                  Unlimit();
                  if (!store.Resume() || store.Count() != 41 + written + 6)
                      return 5;
                  auto rows = store.Oldest(1000);
                  for (size_t k = 1; k < rows.size(); ++k)
                      if (rows[k].seq <= rows[k - 1].seq)
                          return 6;
                  return rows.back().name == "E" + std::to_string(i - 1) ? 0 : 7;
              }),
              0);
}

// A file that is a sound database but not the store's (another layout) would refuse every event for
// ever: it is set aside once and the store rebuilt.
TEST(EventStore, ADatabaseWithOtherTablesIsSetAsideAndRebuiltOnce) {
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    auto file = dir.path() / "a.db";
    for (const char* foreign :
         {"CREATE TABLE events(id INTEGER, payload TEXT); INSERT INTO events VALUES(1,'x');",
          "CREATE TABLE meta(k TEXT, v INTEGER);"}) {
        std::filesystem::remove(file);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, foreign, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
        log.Clear();
        EventStore store(file);
        ASSERT_TRUE(store.ok()) << foreign;
        EXPECT_FALSE(store.setAside().empty()) << foreign;
        EXPECT_TRUE(std::filesystem::exists(store.setAside()));
        EXPECT_TRUE(log.Contains("holds tables that are not the store's")) << foreign;
        auto e = Ev("after");
        EXPECT_TRUE(store.Append(e)) << foreign;
        EXPECT_TRUE(store.SetUserProperty("level", "1", false));
        EXPECT_EQ(store.Count(), 1);
        EventStore again(file);
        EXPECT_TRUE(again.setAside().empty()) << "the rebuilt store is the store's";
        EXPECT_EQ(again.Count(), 1);
    }
}

// Past the bound the oldest go a batch at a time (a hundredth of the bound), counted, with one log
// line for the whole session; rows deleted by another connection (the uploader) are not dropped again.
TEST(EventStore, TheBoundDropsTheOldestInBatchesWithOneLogLine) {
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    auto file = dir.path() / "a.db";
    EventStore store(file, 1000);
    for (int i = 0; i < 1000; ++i) {
        auto e = Ev("E" + std::to_string(i));
        ASSERT_TRUE(store.Append(e));
    }
    EXPECT_EQ(store.Dropped(), 0);
    auto e = Ev("E1000");
    ASSERT_TRUE(store.Append(e));
    EXPECT_EQ(store.Count(), 991);
    EXPECT_EQ(store.Dropped(), 10);
    EXPECT_EQ(store.Oldest(1).front().name, "E10");
    for (int i = 1001; i < 1030; ++i) {
        auto more = Ev("E" + std::to_string(i));
        ASSERT_TRUE(store.Append(more));
    }
    EXPECT_EQ(store.Count(), 1000);
    EXPECT_EQ(store.Dropped(), 30);
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Warning), 1u);
    // The uploader's connection delivers 500; the writer's own count is behind, nothing more is dropped.
    {
        EventStore uploader(file, 1000);
        std::vector<int64_t> seqs;
        for (auto& r : uploader.Oldest(500))
            seqs.push_back(r.seq);
        ASSERT_TRUE(uploader.Delete(seqs));
    }
    for (int i = 0; i < 20; ++i) {
        auto more = Ev("F" + std::to_string(i));
        ASSERT_TRUE(store.Append(more));
    }
    EXPECT_EQ(store.Count(), 520);
    EXPECT_EQ(store.Dropped(), 30);
}

// A forked child starts with a copy of its parent's memory: its event ids must still be its own.
TEST(EventStore, AForkedChildNeverRepeatsItsParentsEventIds) {
    EventStore::NewEventId(); // the generator is made in the parent
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        for (int i = 0; i < 8; ++i) {
            std::string id = EventStore::NewEventId();
            if (::write(fds[1], id.data(), id.size()) != static_cast<ssize_t>(id.size()))
                ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string theirs;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        theirs.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(theirs.size(), 8u * 36u);
    for (int i = 0; i < 8; ++i) {
        std::string mine = EventStore::NewEventId();
        EXPECT_EQ(theirs.find(mine), std::string::npos) << mine << " was made by the child too";
    }
}

} // namespace
