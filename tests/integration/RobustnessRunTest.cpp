// The real program headless: a run ended by SIGTERM or SIGINT goes through the normal quit path, the
// command line refuses what would run for ever or write to the player's real folder, a start's log
// holds no id in clear, and an analytics file of another layout is set aside once and events are kept
// again.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppRun.h"
#include "Shot.h"

namespace {

namespace fs = std::filesystem;
using kbtest::TempDir;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The tutorial board of a first start is on screen: its dark blue cells fill much of the picture.
void ExpectTutorialBoard(const fs::path& png) {
    kbtest::Shot shot(png.string());
    ASSERT_TRUE(shot.ok()) << png;
    const kbtest::GameLayout board;
    const kbtest::Rgb cell = shot.At(board.CellX(0), board.CellY(1));
    EXPECT_GT(shot.Share(cell, 6, board.cellX, board.cellY, board.cellX + 10 * board.cell,
                         board.cellY + 10 * board.cell),
              0.5)
        << "board cell colour " << ToText(cell);
    EXPECT_GT(cell.b, cell.r + 20) << ToText(cell);
}

TEST(QuitSignals, AHeadlessRunEndedBySigtermOrSigintQuitsThroughTheNormalPath) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        TempDir data;
        const fs::path log = data.path().parent_path() / (data.path().filename().string() + ".log");
        const fs::path script = data.path().parent_path() / (data.path().filename().string() + ".script");
        const fs::path shot = data.path().parent_path() / (data.path().filename().string() + ".png");
        // No frame limit and no "quit": only the signal ends this run.
        std::ofstream(script) << "wait 4\nwindows\n";
        const std::string program = kbtest::BuildDir() + "/bin/kestro-blocks";
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen(log.c_str(), "w", stdout);
            ::dup2(::fileno(stdout), 2);
            ::execl(program.c_str(), program.c_str(), "--headless", "--data-dir", data.str().c_str(),
                    "--window", "540x960", "--script", script.c_str(), "--screenshot", shot.c_str(), nullptr);
            ::_exit(127);
        }
        // Until the script has seen the first screen (a guard against a run that never gets there).
        bool landed = false;
        for (int i = 0; i < 1200 && !landed; ++i) {
            landed = ReadAll(log).find("script: windows: ") != std::string::npos;
            if (!landed)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(landed) << ReadAll(log);
        ::kill(child, sig);
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 600 && done == 0; ++i) {
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        const std::string text = ReadAll(log);
        ASSERT_NE(done, 0) << "the run ignored the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << text;
        EXPECT_NE(text.find("signal " + std::to_string(sig) + ": quitting"), std::string::npos);
        // The quit path ran to its end: the last frame was saved as asked, and the save is on disk.
        ExpectTutorialBoard(shot);
        EXPECT_TRUE(fs::exists(data.path() / "prefsData.txt"));
        EXPECT_TRUE(fs::exists(data.path() / "PlayerPrefs.json"));
        for (const auto& f : {log, script, shot})
            fs::remove(f);
    }
}

TEST(CommandLine, ArgumentsThatWouldRunForEverOrLeaveTheDataFolderAreRefused) {
    TempDir data;
    struct Case {
        std::string args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--data-dir ''", "--data-dir: expected a folder, got an empty name"},
        {"--data-dir ' '", "--data-dir: expected a folder, got an empty name"},
        {"--data-dir " + data.str() + " --script " + data.str(), "--script " + data.str() + ": not a file"},
    };
    const fs::path log = data.path().parent_path() / (data.path().filename().string() + ".cli.log");
    for (const auto& c : cases) {
        std::string cmd =
            kbtest::BuildDir() + "/bin/kestro-blocks --headless " + c.args + " >" + log.string() + " 2>&1";
        int rc = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(rc)) << c.args;
        EXPECT_EQ(WEXITSTATUS(rc), 2) << c.args;
        EXPECT_NE(ReadAll(log).find(c.message), std::string::npos) << c.args << ": " << ReadAll(log);
    }
    fs::remove(log);
    EXPECT_TRUE(fs::is_empty(data.path())) << "a refused run writes nothing";
}

// The device id is also the new player's token: a start shows its last four digits at most.
TEST(Secrets, AStartLogsNoIdOrTokenInClear) {
    TempDir data;
    auto run = kbtest::RunApp(data, "--frames 300");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::string id = ReadAll(data.path() / "device_id.txt").substr(0, 32);
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(run.log.find(id), std::string::npos) << "the device id is logged in clear";
    EXPECT_EQ(run.log.find(id.substr(0, 12)), std::string::npos);
    EXPECT_TRUE(run.Logged("\"deviceId\":\"\u2026" + id.substr(28) + "\"")) << run.log.substr(0, 2000);
}

// An analytics.db whose tables are not the store's (an older layout, another program's file) refused
// every event for ever; the start sets it aside and the events of this run are stored.
TEST(AnalyticsRun, AFileWithOtherTablesIsSetAsideOnceAndEventsAreStoredAgain) {
    TempDir data;
    const fs::path db = data.path() / "analytics.db";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE events(id INTEGER, payload TEXT);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto count = [&] {
        sqlite3* r = nullptr;
        int64_t n = -1;
        if (sqlite3_open(db.c_str(), &r) == SQLITE_OK) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(r, "SELECT COUNT(*) FROM events WHERE event_name='APP_Open'", -1, &q,
                                   nullptr) == SQLITE_OK &&
                sqlite3_step(q) == SQLITE_ROW)
                n = sqlite3_column_int64(q, 0);
            sqlite3_finalize(q);
        }
        sqlite3_close(r);
        return n;
    };
    for (int start = 1; start <= 2; ++start) {
        auto run = kbtest::RunApp(data, "--frames 300");
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_EQ(run.Logged("holds tables that are not the store's"), start == 1) << "start " << start;
        EXPECT_EQ(count(), start) << "start " << start << ": its APP_Open is stored";
    }
    size_t aside = 0;
    for (auto& e : fs::directory_iterator(data.path()))
        aside += e.path().filename().string().rfind("analytics.db.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1u);
}

} // namespace
