// Bad input around the save store, one table: each row damages a data folder the way a player's phone
// can (a bad entry, a damaged profile, an absurd level, a kill at the worst moment, a folder that cannot
// be written, a full disk, a leftover in the way), runs the real headless app or the real store on it,
// and checks that nothing the player had is lost and that what goes wrong is said.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "AppRun.h"
#include "CaseName.h"
#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"

namespace {

namespace fs = std::filesystem;
using kbtest::RunResult;
using kbtest::TempDir;
using Kestro::Prefs::PrefsManager;
using Json = nlohmann::ordered_json;

// Runs without a script have no quit line, so this frame count is what ends them.
constexpr const char* kFrames = "--frames 420";
// Home screen, design units: the star box button.
constexpr const char* kTapStarBox = "tap 290 786";

// Returns the file's exact bytes, so two results can be compared to show that a file was left
// untouched. A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A returning player's profile: finished the tutorial, holds 7 stars and 2 rotate items.
Json ReturningProfile() {
    // The numbers here are what the rows count from: one launch on this profile must turn
    // appOpenCnt 5 into 6, and items "1" and "3" are the 2 rotate items and 7 stars checked
    // afterwards.
    return Json{{"appOpenCnt", 5},
                {"UserItemDic", {{"1", 2}, {"3", 7}}},
                {"mUserData", {{"isNewUser", false}, {"userToken", "tok-7"}, {"registTime", 1700000000000}}},
                {"HasFinishGuide", true}};
}

// A store file as plain JSON (the store reads it and encrypts it at its next write). `extraInts` and
// `extraFloats` are raw JSON entries, so values no writer would produce can be planted.
void WriteStore(const TempDir& data, const std::string& profileText, const std::string& extraInts = "",
                const std::string& extraFloats = "", bool grantedFlag = true) {
    // With grantedFlag false the entry is left out altogether, so a row can check that the run
    // itself marks the starting items as granted without handing them out again.
    std::string ints = grantedFlag ? R"({"Key":"user_StartingItemsGranted","Value":1})" : "";
    if (!extraInts.empty())
        ints += (ints.empty() ? "" : ",") + extraInts;
    // The profile is stored as a string value, not as a nested object, so its text is wrapped in a
    // JSON string and dumped: {"Level":1} becomes "{\"Level\":1}" with its quotes escaped. The
    // extra entries go in unescaped, which is how a number such as 1e400 gets into the file.
    std::string text = R"({"StringData":[{"Key":"user_GamePrefs","Value":)" + Json(profileText).dump() +
                       R"(}],"IntData":[)" + ints + R"(],"FloatData":[)" + extraFloats + "]}";
    std::ofstream(data.path() / PrefsManager::SaveFileName, std::ios::binary) << text;
}

// The store as the game reads it, without writing anything.
Kestro::Prefs::PrefsModel ReadStore(const TempDir& data) {
    Kestro::Prefs::PrefsHelper::Helper helper;
    std::string error;
    auto model =
        PrefsManager::DecodeFile(ReadText(data.path() / PrefsManager::SaveFileName), &helper, &error);
    // EXPECT is used because gtest's ASSERT macros only work in functions that return void. After
    // a failed decode the caller gets an empty model, so the row goes on and its own checks see
    // default values.
    EXPECT_TRUE(model) << error;
    return model ? *model : Kestro::Prefs::PrefsModel{};
}

kb::PrefsInfo ReadProfile(const TempDir& data) {
    // Issues with single members are collected but not checked here; this helper fails only when
    // no profile comes back at all.
    kb::json::ReadIssues issues;
    auto p =
        kb::PrefsInfo::FromText(ReadStore(data).GetValueFromKey("user_GamePrefs", std::string()), issues);
    EXPECT_TRUE(p);
    return p ? *p : kb::PrefsInfo{};
}

float Item(const kb::PrefsInfo& p, kb::ItemType kind) {
    // A kind missing from the dictionary counts as 0, so a row may compare an item the player
    // never received without testing for it first.
    auto it = p.UserItemDic.find(static_cast<int>(kind));
    return it == p.UserItemDic.end() ? 0 : it->second;
}

// The files are matched by prefix, since what follows "corrupt-" is not fixed. rfind with position
// 0 can only match at the very start of the name.
std::vector<fs::path> CorruptCopies(const TempDir& data) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data.path()))
        if (e.path().filename().string().rfind("prefsData.txt.corrupt-", 0) == 0)
            out.push_back(e.path());
    return out;
}

fs::path Script(const TempDir& data, const std::string& name, const std::string& text) {
    // The script lies beside the data folder, not in it, so it adds nothing to the folder under
    // test. The name part keeps the scripts of different rows apart.
    fs::path p = data.path().parent_path() / (data.path().filename().string() + "-" + name + ".script");
    std::ofstream(p) << text;
    return p;
}

// The app, with `prefix` before it on the shell line (limits, dropped privileges).
RunResult RunAppWith(const TempDir& data, const std::string& prefix, const std::string& args) {
    fs::path logFile = data.path().parent_path() / (data.path().filename().string() + ".log");
    std::string cmd = prefix + " env KB_DEBUG_LOG=1 " + kbtest::BuildDir() +
                      "/bin/kestro-blocks --headless --data-dir " + data.str() + " " + args + " >" +
                      logFile.string() + " 2>&1";
    RunResult r;
    int rc = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.log = ReadText(logFile);
    fs::remove(logFile);
    return r;
}

// Polled while the app is running, so it records no test failure: a store that is absent, cannot
// be decoded or has an empty value under the key just counts as "not yet" and is asked again at
// the next poll.
bool StoreHasText(const TempDir& data, const std::string& key) {
    Kestro::Prefs::PrefsHelper::Helper helper;
    auto model = PrefsManager::DecodeFile(ReadText(data.path() / PrefsManager::SaveFileName), &helper);
    return model && !model->GetValueFromKey(key, std::string()).empty();
}

// Runs `body` in a child process on a fresh store in `data`; its exit code is the row's verdict (0:
// all held; otherwise the number of the check that failed, its reason on stderr).
int InChild(const TempDir& data, const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
        Kestro::LogUtil::SetQuiet(true);
        Kestro::app().Forget<PrefsManager>();
        PrefsManager::SetDataFolder(data.str());
        Kestro::Prefs::PrefsHelper::Init();
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

#define CHILD_CHECK(n, cond)                                                                                 \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "check %d failed: %s\n", n, #cond);                                         \
            return n;                                                                                        \
        }                                                                                                    \
    } while (0)

// Drops the capabilities that let root write anywhere, so folder permissions hold as for a player.
bool DropFileOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface takes two 32-bit halves. Both capabilities dropped here have
    // numbers below 32, so only caps[0] is edited, and caps[1] goes back as capget filled it in.
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) != 0)
        return false;
    const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    caps[0].effective &= ~drop;
    caps[0].permitted &= ~drop;
    caps[0].inheritable &= ~drop;
    return syscall(SYS_capset, &header, caps) == 0;
}

// The real store under a failing write: every change keeps the model, the notice comes once, the
// file keeps the last whole store, and once the cause is gone the next barriers write it all.
int FailingWrites(const TempDir& data, const std::function<void()>& breakIt,
                  const std::function<void()>& mend) {
    int notices = 0;
    Kestro::app().saveFailureNotice = [&notices](const std::string&) { ++notices; };
    auto& store = Kestro::app().Get<PrefsManager>();
    store.SetInt("n", 1);
    store.SetString("pad", std::string(20000, 'p'));
    const std::string before = ReadText(data.path() / PrefsManager::SaveFileName);
    breakIt();
    store.SetInt("n", 2);
    store.SetString("pad", std::string(30000, 'q'));
    // The writer reports back to the main thread; a real frame lasts long enough for it to finish.
    auto frame = [&store] {
        Kestro::AppEvents::RaiseEndOfFrame();
        store.WaitForWriter();
    };
    store.WaitForWriter();
    CHILD_CHECK(1, store.SavesFailing());
    CHILD_CHECK(2, notices == 1);
    for (int i = 0; i < 10; ++i)
        frame();
    CHILD_CHECK(3, store.SavesFailing() && notices == 1);
    CHILD_CHECK(4, ReadText(data.path() / PrefsManager::SaveFileName) == before);
    CHILD_CHECK(5, store.GetInt("n", 0) == 2);
    mend();
    for (int i = 0; i < 200 && store.SavesFailing(); ++i)
        frame();
    CHILD_CHECK(6, !store.SavesFailing());
    CHILD_CHECK(7, store.stats().retries >= 2);
    Kestro::app().Forget<PrefsManager>();
    Kestro::Prefs::PrefsHelper::Init();
    auto& again = Kestro::app().Get<PrefsManager>();
    CHILD_CHECK(8, again.GetInt("n", 0) == 2);
    CHILD_CHECK(9, again.GetString("pad", "") == std::string(30000, 'q'));
    CHILD_CHECK(10, notices == 1);
    return 0;
}

// A returning player who has run once, so the bundles are already in the data folder.
void ReturningPlayerAfterOneRun(const TempDir& data) {
    WriteStore(data, ReturningProfile().dump());
    // This run must come before the fault: a later start could not copy the bundles into a folder
    // it cannot write to.
    auto warm = kbtest::RunApp(data, kFrames);
    ASSERT_EQ(warm.exitCode, 0) << warm.log;
}

// The mean of red, green and blue at a point given as fractions of the picture's size; -1 unreadable.
int Brightness(const fs::path& png, float fx, float fy) {
    // Positions are fractions, so the checks hold for any picture size: 0.11 of a width of 1080 is
    // column 118. Both must be at least 0 and below 1, as 1 would point just past the last column
    // or row.
    SDL_Surface* img = IMG_Load(png.string().c_str());
    if (!img)
        return -1;
    // The conversion fixes the byte order in memory to red, green, blue, alpha, whatever format
    // the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(img);
    if (!rgba)
        return -1;
    const int x = static_cast<int>(fx * rgba->w), y = static_cast<int>(fy * rgba->h);
    // Rows are stepped by pitch, the real length of a row in bytes, which can be more than four
    // bytes times the width.
    const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    const int mean = (p[0] + p[1] + p[2]) / 3;
    SDL_FreeSurface(rgba);
    return mean;
}

struct Row {
    const char* name;
    // The function returns void, so a failed ASSERT in a row leaves only that row.
    std::function<void(const TempDir&)> run; // arranges, runs the app or the store, and checks
};

const Row kRows[] = {
    {"one bad save entry",
     [](const TempDir& data) {
         // A wrong-typed switch and a number no double holds; the rest of the store is the player's.
         WriteStore(data, ReturningProfile().dump(), R"({"Key":"SoundSwitch","Value":"abc"})",
                    R"({"Key":"volume","Value":1e400},{"Key":"speed","Value":1.5})");
         // Taken before the run, because the app rewrites the store; the copy it sets aside must
         // match these bytes exactly.
         const std::string original = ReadText(data.path() / PrefsManager::SaveFileName);
         auto run = kbtest::RunApp(data, kFrames);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("a save entry cannot be read and is left out: IntData key \"SoundSwitch\""))
             << run.log;
         EXPECT_TRUE(run.Logged("left out: FloatData key \"volume\""));
         EXPECT_FALSE(run.Logged("SAVE FILE IN WRONG FORMAT"));
         EXPECT_TRUE(run.Logged("page:HOME")) << "the returning player did not land on the home screen";
         EXPECT_FALSE(run.Logged("start-up: new player"));
         auto profile = ReadProfile(data);
         EXPECT_FLOAT_EQ(Item(profile, kb::ItemType::Star), 7);
         EXPECT_EQ(profile.appOpenCnt, 6);
         EXPECT_DOUBLE_EQ(ReadStore(data).GetValueFromKey("speed", 0.0), 1.5);
         auto copies = CorruptCopies(data);
         // Two entries were bad, yet the damaged file is set aside just once.
         ASSERT_EQ(copies.size(), 1u);
         EXPECT_EQ(ReadText(copies[0]), original);
     }},
    {"damaged mUserData that is not a record",
     [](const TempDir& data) {
         Json p = ReturningProfile();
         p["mUserData"] = "#broken";
         // With the guide flag false, the user record broken and the granted flag absent, only the
         // launch count and the items still show that this player is not new.
         p["HasFinishGuide"] = false;
         WriteStore(data, p.dump(), "", "", false);
         auto run = kbtest::RunApp(data, kFrames);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_FALSE(run.Logged("start-up: new player")) << run.log;
         auto profile = ReadProfile(data);
         ASSERT_TRUE(profile.mUserData);
         EXPECT_FALSE(profile.mUserData->isNewUser);
         EXPECT_EQ(profile.appOpenCnt, 6) << "the launches were counted from zero again";
         EXPECT_FLOAT_EQ(Item(profile, kb::ItemType::BlockRotate), 2) << "the starting items came again";
         auto store = ReadStore(data);
         // The profile text that could not be read in full is kept unchanged under a second key,
         // so nothing in it is lost when the profile is written again.
         EXPECT_EQ(store.GetValueFromKey("user_GamePrefs.unreadable", std::string()), p.dump());
         EXPECT_EQ(store.GetValueFromKey("user_StartingItemsGranted", 0), 1);
     }},
    {"damaged mUserData members",
     [](const TempDir& data) {
         Json p = ReturningProfile();
         // Two members have the wrong type and two are good; the good ones, "tok-7" and 3, must
         // survive next to the bad ones.
         p["mUserData"] = {
             {"isNewUser", "no"}, {"userToken", "tok-7"}, {"registTime", "yesterday"}, {"userStatus", 3}};
         WriteStore(data, p.dump());
         auto run = kbtest::RunApp(data, kFrames);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("page:HOME"));
         EXPECT_FALSE(run.Logged("start-up: new player"));
         auto profile = ReadProfile(data);
         ASSERT_TRUE(profile.mUserData);
         EXPECT_EQ(profile.mUserData->userToken.value_or(""), "tok-7");
         EXPECT_EQ(profile.mUserData->userStatus, 3);
         EXPECT_FLOAT_EQ(Item(profile, kb::ItemType::Star), 7);
     }},
    {"level 2147483647",
     [](const TempDir& data) {
         Json p = ReturningProfile();
         // This is the largest 32-bit int, so adding even 1 to it overflows. The 3e30 below fits a
         // float but is far beyond what an int can hold.
         p["Level"] = 2147483647;
         p["MinExp"] = 2147483000;
         p["MaxExp"] = 2147483647;
         p["StarBoxOpenCnt"] = -4;
         p["UserItemDic"]["4"] = 3e30;
         WriteStore(data, p.dump());
         auto run = kbtest::RunApp(data, kFrames);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("the stored Level 2147483647 is out of range, 100000 is used")) << run.log;
         EXPECT_TRUE(run.Logged("the stored StarBoxOpenCnt -4 is out of range, 0 is used"));
         EXPECT_FALSE(run.Logged("runtime error")) << run.log; // UBSan
         EXPECT_TRUE(run.Logged("page:HOME"));
         auto profile = ReadProfile(data);
         EXPECT_EQ(profile.Level, kb::UserDataMgr::kMaxLevel);
         EXPECT_LT(profile.MinExp, profile.MaxExp);
         EXPECT_LE(Item(profile, kb::ItemType::Exp), kb::UserDataMgr::kMaxExpAmount);

         // Experience on top of it pays each of the level's rewards once, not stars on every point.
         Kestro::app().Forget<PrefsManager>();
         PrefsManager::SetDataFolder(data.str());
         Kestro::Prefs::PrefsHelper::Init();
         kb::GameConfig::Reset();
         ASSERT_TRUE(kb::GameConfig::LoadData(ReadText(kbtest::BuildDir() + "/generated/assets/GameConfig")));
         auto& user = Kestro::app().Get<kb::UserDataMgr>();
         user.ResetForTests();
         user.Init();
         user.ResumeAfterLaunch();
         const float starsBefore = user.Star();
         const auto* row = user.getLevelCfg(user.Level());
         ASSERT_TRUE(row);
         int most = 0;
         for (int s : row->rwstars())
             most += s;
         for (int i = 0; i < 3000; ++i)
             user.AddExp(1);
         EXPECT_EQ(user.Level(), kb::UserDataMgr::kMaxLevel);
         EXPECT_LE(user.Star() - starsBefore, static_cast<float>(most));
         user.ResetForTests();
         Kestro::app().Forget<PrefsManager>();
         kb::GameConfig::Reset();
     }},
    {"kill between star-box open and claim",
     [](const TempDir& data) {
         WriteStore(data, ReturningProfile().dump());
         const std::string pending =
             std::string(kb::UserDataMgr::KEY_PREFIX) + kb::UserDataMgr::KEY_OWED_REWARDS;
         auto script = Script(data, "box", std::string("wait 4.5\n") + kTapStarBox + "\nwait 30\nquit\n");
         ASSERT_TRUE(kbtest::RunAppAndKillWhen(data, "--frames 4000 --script " + script.string(), [&] {
             return StoreHasText(data, pending);
         })) << "the star box never opened";
         auto opened = ReadProfile(data);
         EXPECT_FLOAT_EQ(Item(opened, kb::ItemType::Star), 7 - 5) << "the spend was not saved with the box";
         EXPECT_EQ(opened.StarBoxOpenCnt, 1);
         const Json owed = Json::parse(ReadStore(data).GetValueFromKey(pending, std::string()));
         ASSERT_EQ(owed["owed"].size(), 1u);
         float rotate = 0, magnet = 0;
         for (const auto& rw : owed["owed"][0]["rewards"])
             (rw["type"] == 1 ? rotate : magnet) += rw["val"].get<float>();
         ASSERT_GT(rotate + magnet, 0);

         // The next start shows the box's rewards again; "receive" pays them.
         auto receive = Script(data, "receive", "wait 6.5\ntap 540 1460\nwait 1\nquit\n");
         auto next = kbtest::RunApp(data, "--frames 4000 --script " + receive.string());
         fs::remove(receive);
         fs::remove(script);
         ASSERT_EQ(next.exitCode, 0) << next.log;
         EXPECT_TRUE(next.Logged("rewards earned before the last exit were not received")) << next.log;
         auto paid = ReadProfile(data);
         EXPECT_FLOAT_EQ(Item(paid, kb::ItemType::BlockRotate), 2 + rotate);
         EXPECT_FLOAT_EQ(Item(paid, kb::ItemType::Magnet), magnet);
         EXPECT_FLOAT_EQ(Item(paid, kb::ItemType::Star), 2);
         EXPECT_EQ(ReadStore(data).GetValueFromKey(pending, std::string()), "");
         // Paid once only.
         auto third = kbtest::RunApp(data, kFrames);
         EXPECT_FALSE(third.Logged("rewards earned before the last exit"));
         EXPECT_FLOAT_EQ(Item(ReadProfile(data), kb::ItemType::BlockRotate), 2 + rotate);
     }},
    {"damaged save with a last good copy, headless app",
     [](const TempDir& data) {
         ReturningPlayerAfterOneRun(data); // its load keeps the file as the last good copy
         ASSERT_TRUE(fs::exists(data.path() / PrefsManager::LastGoodFileName));
         std::ofstream(data.path() / PrefsManager::SaveFileName, std::ios::binary) << "\x01\x02 damaged";
         std::ofstream(data.path() / "localAdNetwork.json") << "{}"; // the shipped settings: ads on
         const fs::path shot = data.path().parent_path() / (data.path().filename().string() + "-tip.png");
         auto script = Script(data, "tip", "wait 4.7\nshot " + shot.string() + "\nwindows\nquit\n");
         auto run = RunAppWith(data, "", "--frames 480 --script " + script.string());
         // On the picture: the tip's dark band across the home screen, where the backdrop is bright.
         EXPECT_LT(Brightness(shot, 0.11f, 0.66f), 60) << "no tip band on the home screen";
         EXPECT_GT(Brightness(shot, 0.11f, 0.80f), 75) << "the home backdrop is not there";
         fs::remove(shot);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("SAVE FILE IN WRONG FORMAT")) << run.log;
         EXPECT_TRUE(run.Logged("the save is restored from prefsData.txt.good")) << run.log;
         EXPECT_TRUE(run.Logged("the damaged-save tip is on screen")) << run.log;
         EXPECT_TRUE(run.Logged("page:HOME")) << "the returning player landed in the tutorial";
         EXPECT_NE(run.Windows().find("HOME"), std::string::npos) << run.Windows();
         EXPECT_FALSE(run.Logged("new player, "));
         // The progress is back on disk, and the damaged file is kept aside.
         auto profile = ReadProfile(data);
         EXPECT_FLOAT_EQ(Item(profile, kb::ItemType::Star), 7);
         EXPECT_FLOAT_EQ(Item(profile, kb::ItemType::BlockRotate), 2);
         EXPECT_TRUE(profile.HasFinishGuide);
         ASSERT_EQ(CorruptCopies(data).size(), 1u);
         EXPECT_EQ(ReadText(CorruptCopies(data)[0]), "\x01\x02 damaged");
         // Told once: the next start reads the restored file whole and says nothing.
         auto next = kbtest::RunApp(data, kFrames);
         EXPECT_FALSE(next.Logged("damaged-save")) << next.log;
     }},
    {"save that cannot be opened (EACCES), headless app",
     [](const TempDir& data) {
         ReturningPlayerAfterOneRun(data); // its load keeps the file as the last good copy
         const fs::path save = data.path() / PrefsManager::SaveFileName;
         const std::string before = ReadText(save);
         fs::permissions(save, fs::perms::none);
         const std::string asPlayer = geteuid() == 0 ? "setpriv --inh-caps=-dac_override,-dac_read_search "
                                                       "--bounding-set=-dac_override,-dac_read_search"
                                                     : "";
         auto script = Script(data, "eacces", "wait 4.7\nwindows\nquit\n");
         auto run = RunAppWith(data, asPlayer, "--frames 480 --script " + script.string());
         fs::permissions(save, fs::perms::owner_read | fs::perms::owner_write);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("exists but cannot be read (Permission denied)")) << run.log;
         EXPECT_TRUE(run.Logged("this run plays on the last good copy")) << run.log;
         EXPECT_FALSE(run.Logged("SAVE FILE IN WRONG FORMAT"));
         EXPECT_TRUE(run.Logged("the save-failure tip is on screen")) << run.log;
         EXPECT_NE(run.Windows().find("HOME"), std::string::npos) << run.Windows();
         EXPECT_FALSE(run.Logged("new player, "));
         // Nothing lost: the file is exactly as it was, nothing set aside, nothing left beside it.
         EXPECT_EQ(ReadText(save), before);
         EXPECT_TRUE(CorruptCopies(data).empty());
         EXPECT_FALSE(fs::exists(data.path() / "prefsData.txt.tmp"));
         EXPECT_EQ(ReadProfile(data).appOpenCnt, 6);
     }},
    {"read-only folder, headless app",
     [](const TempDir& data) {
         ReturningPlayerAfterOneRun(data);
         const std::string before = ReadText(data.path() / PrefsManager::SaveFileName);
         fs::permissions(data.path(), fs::perms::owner_read | fs::perms::owner_exec);
         // Root writes anywhere; without these capabilities the folder's permissions hold.
         const fs::path shot = data.path().parent_path() / (data.path().filename().string() + "-tip.png");
         auto script = Script(data, "tip", "wait 4.7\nshot " + shot.string() + "\nquit\n");
         const std::string asPlayer = geteuid() == 0 ? "setpriv --inh-caps=-dac_override,-dac_read_search "
                                                       "--bounding-set=-dac_override,-dac_read_search"
                                                     : "";
         auto run = RunAppWith(data, asPlayer, "--frames 480 --script " + script.string());
         fs::permissions(data.path(), fs::perms::owner_all);
         // On the picture: the tip's dark band across the home screen, where the backdrop is bright.
         EXPECT_LT(Brightness(shot, 0.11f, 0.66f), 60) << "no tip band on the home screen";
         EXPECT_GT(Brightness(shot, 0.11f, 0.80f), 75) << "the home backdrop is not there";
         fs::remove(shot);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("the save file cannot be written")) << run.log;
         EXPECT_TRUE(run.Logged("the save-failure tip is on screen")) << run.log;
         EXPECT_TRUE(run.Logged("page:HOME"));
         EXPECT_EQ(ReadText(data.path() / PrefsManager::SaveFileName), before);
     }},
    {"read-only folder, retried at the next barrier",
     [](const TempDir& data) {
         const int verdict = InChild(data, [&data] {
             if (!DropFileOverride())
                 return 50;
             // Capabilities are per thread: the store's writer thread starts after the drop.
             Kestro::app().Forget<PrefsManager>();
             Kestro::Prefs::PrefsHelper::Init();
             return FailingWrites(
                 data, [&] { fs::permissions(data.path(), fs::perms::owner_read | fs::perms::owner_exec); },
                 [&] { fs::permissions(data.path(), fs::perms::owner_all); });
         });
         EXPECT_EQ(verdict, 0);
     }},
    {"full disk, headless app",
     [](const TempDir& data) {
         ReturningPlayerAfterOneRun(data);
         // A store larger than the file-size limit: every write of it fails as on a full disk.
         Json p = ReturningProfile();
         p["appOpenCnt"] = 9;
         WriteStore(data, p.dump(), "", "", true);
         {
             Kestro::app().Forget<PrefsManager>();
             PrefsManager::SetDataFolder(data.str());
             Kestro::Prefs::PrefsHelper::Init();
             Kestro::app().Get<PrefsManager>().SetString("pad", std::string(300000, 'p'));
             Kestro::app().Forget<PrefsManager>();
         }
         const std::string before = ReadText(data.path() / PrefsManager::SaveFileName);
         // The signal at its default: the game itself ignores it, so the write fails with EFBIG.
         auto run = RunAppWith(data, "trap - XFSZ; prlimit --fsize=200000", "--frames 480");
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("the save file cannot be written")) << run.log;
         EXPECT_TRUE(run.Logged("the save-failure tip is on screen")) << run.log;
         EXPECT_EQ(ReadText(data.path() / PrefsManager::SaveFileName), before)
             << "a partial save replaced the file";
         EXPECT_FALSE(fs::exists(data.path() / "prefsData.txt.tmp"));
         EXPECT_EQ(ReadProfile(data).appOpenCnt, 9);
     }},
    {"full disk, retried at the next barrier",
     [](const TempDir& data) {
         const int verdict = InChild(data, [&data] {
             std::signal(SIGXFSZ, SIG_IGN);
             return FailingWrites(
                 data,
                 [] {
                     rlimit small{25000, RLIM_INFINITY};
                     setrlimit(RLIMIT_FSIZE, &small);
                 },
                 [] {
                     rlimit all{RLIM_INFINITY, RLIM_INFINITY};
                     setrlimit(RLIMIT_FSIZE, &all);
                 });
         });
         EXPECT_EQ(verdict, 0);
     }},
    {"temp path in the way",
     [](const TempDir& data) {
         WriteStore(data, ReturningProfile().dump());
         fs::create_directories(data.path() / "prefsData.txt.tmp" / "inside");
         std::ofstream(data.path() / "prefsData.txt.tmp" / "inside" / "f") << "x";
         auto run = kbtest::RunApp(data, kFrames);
         ASSERT_EQ(run.exitCode, 0) << run.log;
         EXPECT_TRUE(run.Logged("cleared a directory in the way of saving: prefsData.txt.tmp")) << run.log;
         EXPECT_FALSE(run.Logged("the save file cannot be written"));
         EXPECT_FALSE(run.Logged("progress cannot be saved"));
         EXPECT_FALSE(fs::exists(data.path() / "prefsData.txt.tmp"));
         EXPECT_EQ(ReadProfile(data).appOpenCnt, 6);
     }},
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// One case a row, so the rows run side by side.
class BadInput : public testing::TestWithParam<Row> {};

TEST_P(BadInput, TheSaveStoreLosesNothingAndSaysWhatWentWrong) {
    TempDir data;
    GetParam().run(data);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, BadInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             return kbtest::CaseName(info.param.name);
                         });

} // namespace
