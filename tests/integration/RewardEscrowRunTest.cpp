// Every way a player earns items, in the real program headless with the shipped ad settings (ads on,
// banner shown), killed with SIGKILL between the earning and its "receive": the next start pays what
// was earned exactly once (the save's item counts, the reward window back on screen where there is one
// to receive in), and a third start pays nothing more.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "AppRun.h"
#include "Shot.h"
#include "rules/config/GameConfig.h"
#include "rules/player/PlayerRecords.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"

namespace {

namespace fs = std::filesystem;
using kbtest::TempDir;
using Kestro::Prefs::PrefsManager;
using Json = nlohmann::json;
using Items = std::map<int, float>; // item kind -> amount

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a run left in the save, read the way the game reads it (nothing when the file cannot be read).
struct Saved {
    bool ok = false;
    Json profile;
    kb::OwedRewards owed;
};

Saved ReadSaved(const TempDir& data) {
    Saved s;
    Kestro::Prefs::PrefsHelper::Helper helper;
    auto model = PrefsManager::DecodeFile(ReadText(data.path() / PrefsManager::SaveFileName), &helper);
    if (!model)
        return s;
    const std::string profile = model->GetValueFromKey("user_GamePrefs", std::string());
    s.profile = Json::parse(profile, nullptr, false);
    const std::string owed = model->GetValueFromKey("user_OwedRewards", std::string());
    kb::json::ReadIssues issues;
    if (!owed.empty()) {
        auto read = kb::OwedRewards::FromText(owed, issues);
        if (!read)
            return s;
        s.owed = *read;
    }
    s.ok = s.profile.is_object();
    return s;
}

Items ItemsOf(const Saved& s) {
    Items out;
    if (s.profile.contains("UserItemDic"))
        for (const auto& [k, v] : s.profile["UserItemDic"].items())
            if (std::stoi(k) != static_cast<int>(kb::ItemType::Exp))
                out[std::stoi(k)] = v.get<float>();
    return out;
}

float Item(const Items& items, kb::ItemType kind) {
    auto it = items.find(static_cast<int>(kind));
    return it == items.end() ? 0 : it->second;
}

// The items once everything owed in the save is paid.
Items WhenPaid(const Saved& s) {
    Items out = ItemsOf(s);
    for (const auto& o : s.owed.owed)
        for (const auto& r : o.rewards)
            out[r.type] += static_cast<float>(r.val);
    return out;
}

std::string ToText(const Items& items) {
    std::string t;
    for (const auto& [k, v] : items)
        t += std::to_string(k) + ":" + std::to_string(v) + " ";
    return t;
}

// The shipped tables, for what the star box and the first level pay.
const kestro::GameConfigAll& ShippedConfig() {
    static bool loaded =
        kb::GameConfig::LoadData(ReadText(kbtest::BuildDir() + "/generated/assets/GameConfig"));
    EXPECT_TRUE(loaded);
    return kb::GameConfig::getConfig();
}

// A returning player (tutorial done, 7 stars, 3 rotate items, 2 magnets) whose saved game's bar in slot
// 0 clears the bottom row (12 points; the slots sit higher with the banner shown), as the save store's
// plain JSON, with the shipped ad settings.
Json ReturningPlayer() {
    Json rows = Json::array();
    for (int y = 0; y < 10; ++y) {
        Json row = Json::array();
        for (int x = 0; x < 10; ++x) {
            const bool filled = y < 9 ? (x + y) % 2 == 1 : x >= 2;
            row.push_back({{"life", filled ? 1 : 0}, {"icon", ""}, {"type", filled ? 0 : 4}});
        }
        rows.push_back(row);
    }
    return {
        {"appOpenCnt", 5},
        {"HasFinishGuide", true},
        {"HasInitCheck", true},
        {"UserItemDic", {{"1", 3.0}, {"2", 2.0}, {"3", 7.0}}},
        {"mUserData", {{"isNewUser", false}, {"userToken", "tok-24"}, {"registTime", 1700000000000}}},
        {"mGameData",
         {{"gameType", 0},
          {"gameDataDic",
           {{"0", {{"puzzlePanelLst", rows}, {"puzzlePrepareList", {1, 101, 101, -1}}, {"score", 500}}}}}}}};
}

void WritePlayer(const TempDir& data, const Json& prefs) {
    Json store = {{"StringData",
                   {{{"Key", "user_GamePrefs"}, {"Value", prefs.dump()}},
                    {{"Key", "user_KEY_USER_LANG"}, {"Value", "en"}}}},
                  {"IntData", {{{"Key", "user_StartingItemsGranted"}, {"Value", 1}}}},
                  {"UintData", Json::array()},
                  {"FloatData", Json::array()},
                  {"BoolData", Json::array()},
                  {"LongData", Json::array()}};
    std::ofstream(data.path() / PrefsManager::SaveFileName) << store.dump();
    std::ofstream(data.path() / "localAdNetwork.json") << "{}"; // the shipped settings
}

fs::path ScriptFile(const TempDir& data, const std::string& name, const std::string& text) {
    fs::path p = data.path() / (name + ".script");
    std::ofstream(p) << text;
    return p;
}

// Runs the app on a script and kills it with SIGKILL once `ready` holds; false when it never did. What
// it logged until then goes to `log`.
bool RunAndKillWhen(const TempDir& data, const fs::path& script, const std::function<bool()>& ready,
                    std::string& log) {
    const bool killed = kbtest::RunAppAndKillWhen(
        data, "--frames 100000 --window 540x960 --script " + script.string(), ready, &log);
    fs::remove(script);
    return killed;
}

bool ClaimButtonShown(const kbtest::Shot& shot) {
    const kbtest::Rgb c = shot.At(540, 1440); // the reward window's green "receive"
    return c.g > c.r + 40 && c.g > c.b + 40;
}

int Count(const std::string& log, const std::string& what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++n;
    return n;
}

// ---- the table ---------------------------------------------------------------------------------------

enum class KillAt {
    Owed,     // the moment the save holds the reward as owed
    OnScreen, // the reward window is on screen (its shot was written)
    Paid,     // sources paid as they are earned: once the save holds the payment
};

struct Source {
    const char* name;
    std::function<void(Json& prefs)> prepare;
    // The run that earns: "{SHOT}" is where the reward window is shot.
    std::string earn;
    KillAt killAt;
    // For KillAt::Paid: the save holds the payment.
    std::function<bool(const Saved& before, const Saved& now)> paid;
    // What the source pays, against the prepared items (checked on the final save).
    std::function<void(const Items& before, const Items& after)> expectGain;
    bool windowAtRestart; // a reward window to receive in after the restart
    const char* event;    // an item event the restart's receive sends once ("" for none)
    const char* earnedBy; // what the earning run logged before the kill ("" for nothing to check)
    // How the restart's reward window is received: its button, or the back key on it.
    const char* receiveBy = "tap 540 1460";
};

constexpr const char* kVideo = "local ad network: rewarded test ad test-rewarded on screen for 5 s";

constexpr const char* kShopEarn = "wait 4.5\ntap 540 1650\nwait 1.5\ntap 800 1768\nwait 6.8\ntap 985 105\n"
                                  "wait 1.5\nshot {SHOT}\nwait 600\nquit\n";
constexpr const char* kStarBoxEarn = "wait 4.5\ntap 290 786\nwait 2\nshot {SHOT}\nwait 600\nquit\n";

void ShopGain(const Items& before, const Items& after) {
    EXPECT_FLOAT_EQ(Item(after, kb::ItemType::Magnet), Item(before, kb::ItemType::Magnet) + 3);
    EXPECT_FLOAT_EQ(Item(after, kb::ItemType::BlockRotate), Item(before, kb::ItemType::BlockRotate));
}

void StarBoxGain(const Items& before, const Items& after) {
    const auto& cfg = ShippedConfig();
    ASSERT_GT(cfg.starboxs_size(), 0);
    const auto& box = cfg.starboxs(0);
    const float bit = cfg.constants().starboxrwbit();
    EXPECT_FLOAT_EQ(Item(after, kb::ItemType::Star), Item(before, kb::ItemType::Star) - box.starneed());
    EXPECT_FLOAT_EQ(Item(after, kb::ItemType::BlockRotate),
                    Item(before, kb::ItemType::BlockRotate) + std::trunc(box.rwval() * bit));
    EXPECT_FLOAT_EQ(Item(after, kb::ItemType::Magnet),
                    Item(before, kb::ItemType::Magnet) + std::trunc((1 - bit) * box.rwval()));
}

// Level 1, one point short of its end, every gift but the last one already paid.
void AtTheEndOfLevelOne(Json& prefs) {
    const auto& level = ShippedConfig().levelexps(0);
    ASSERT_GT(level.rwstars_size(), 0);
    prefs["Level"] = 1;
    prefs["MinExp"] = 0;
    prefs["MaxExp"] = level.exp();
    prefs["UserItemDic"]["4"] = level.exp() - 1;
    Json got = Json::array();
    for (int i = 0; i + 1 < level.rwstars_size(); ++i)
        got.push_back("1_" + std::to_string(i));
    prefs["lvRwGets"] = got;
}

void LevelGain(const Items& before, const Items& after) {
    const auto& level = ShippedConfig().levelexps(0);
    EXPECT_FLOAT_EQ(Item(after, kb::ItemType::Star),
                    Item(before, kb::ItemType::Star) + level.rwstars(level.rwstars_size() - 1));
}

// Level 2101 solved, its reward boxes not opened yet: the home screen opens them.
void SolvedPuzzle(Json& prefs) {
    const Json item = {{"cfgId", 2}, {"hintType", 0}, {"infoId", 2101}};
    prefs["mPuzzleData"] = {{"ActiveCnt", 1},
                            {"isUnlock", true},
                            {"PuzzleInChallanging", nullptr},
                            {"PuzzleHistories", {{{"puzzleItem", item}, {"rwGet", false}}}},
                            {"PuzzleInfos", {item}},
                            {"puzzleLevels", Json::object()}};
}

float BoardItems(const Items& items) {
    return Item(items, kb::ItemType::BlockRotate) + Item(items, kb::ItemType::Magnet);
}

void SomeBoxPaid(const Items& before, const Items& after) {
    EXPECT_GT(BoardItems(after), BoardItems(before)) << "the box paid nothing";
}

const Source kSources[] = {
    {"ShopPackKilledWhenOwed", nullptr, kShopEarn, KillAt::Owed, nullptr, ShopGain, true,
     "EventMap: Get_Magnet\n----------------\nvol:3\n", kVideo},
    {"ShopPackKilledWithTheRewardWindowOnScreen", nullptr, kShopEarn, KillAt::OnScreen, nullptr, ShopGain,
     true, "EventMap: Get_Magnet\n----------------\nvol:3\n", kVideo},
    {"StarBoxKilledWhenOwed", nullptr, kStarBoxEarn, KillAt::Owed, nullptr, StarBoxGain, true,
     "EventMap: Get_Magnet\n", "EventMap: Spend_Star"},
    {"StarBoxKilledWithTheRewardWindowOnScreen", nullptr, kStarBoxEarn, KillAt::OnScreen, nullptr,
     StarBoxGain, true, "EventMap: Get_Magnet\n", "EventMap: Spend_Star", "key back"},
    {"LevelUpGiftKilledOnceSaved", AtTheEndOfLevelOne,
     "wait 4.5\ntap 540 1230\nwait 3\ndrag 120 1420 153 1500 0.5\nwait 600\nquit\n", KillAt::Paid,
     [](const Saved&, const Saved& now) { return now.profile.value("Level", 1) == 2; }, LevelGain, false, "",
     "EventMap: User_LevelUp"},
    {"FreePuzzleBoxKilledOnceOpened", SolvedPuzzle, "wait 5\ntap 200 1208\nwait 600\nquit\n", KillAt::Paid,
     [](const Saved& before, const Saved& now) {
         return BoardItems(ItemsOf(now)) > BoardItems(ItemsOf(before));
     },
     SomeBoxPaid, false, "", "page:PuzzleReward"},
    {"PuzzleBoxAfterAVideoKilledOnceOpened", SolvedPuzzle,
     "wait 5\ntap 200 1208\nwait 1.5\ntap 540 1208\nwait 6.8\ntap 985 105\nwait 600\nquit\n", KillAt::Paid,
     // Two boxes paid: more than the free one alone, which the table cannot know; the second box is
     // seen as a second rise of the items.
     nullptr, SomeBoxPaid, false, "", kVideo},
};

void PrintTo(const Source& s, std::ostream* os) {
    *os << s.name;
}

class RewardEscrowRun : public ::testing::TestWithParam<Source> {};

TEST_P(RewardEscrowRun, KilledBeforeReceiveTheNextStartPaysExactlyOnce) {
    const Source& src = GetParam();
    TempDir data;
    Json prefs = ReturningPlayer();
    if (src.prepare)
        src.prepare(prefs);
    WritePlayer(data, prefs);
    const Saved prepared = ReadSaved(data);
    ASSERT_TRUE(prepared.ok);
    const Items before = ItemsOf(prepared);

    // 1. Earn, and die before "receive".
    const fs::path earnShot = data.path() / "earned.png";
    std::string earn = src.earn;
    if (auto at = earn.find("{SHOT}"); at != std::string::npos)
        earn.replace(at, 6, earnShot.string());
    float lastBoard = BoardItems(before);
    int rises = 0;
    auto ready = [&] {
        const Saved now = ReadSaved(data);
        if (!now.ok)
            return false;
        switch (src.killAt) {
        case KillAt::Owed:
            return !now.owed.owed.empty();
        case KillAt::OnScreen:
            return !now.owed.owed.empty() && fs::exists(earnShot) && kbtest::Shot(earnShot.string()).ok();
        case KillAt::Paid:
            if (src.paid)
                return src.paid(prepared, now);
            if (BoardItems(ItemsOf(now)) > lastBoard) {
                lastBoard = BoardItems(ItemsOf(now));
                ++rises;
            }
            return rises == 2;
        }
        return false;
    };
    std::string earnLog;
    ASSERT_TRUE(RunAndKillWhen(data, ScriptFile(data, "earn", earn), ready, earnLog))
        << "the reward was never earned\n"
        << earnLog;
    if (*src.earnedBy) {
        EXPECT_NE(earnLog.find(src.earnedBy), std::string::npos) << earnLog;
    }
    if (src.killAt == KillAt::OnScreen) {
        kbtest::Shot shot(earnShot.string());
        EXPECT_TRUE(ClaimButtonShown(shot)) << "the reward window was not on screen when killed";
    }
    fs::remove(earnShot);
    const Saved killed = ReadSaved(data);
    ASSERT_TRUE(killed.ok) << "the save cannot be read after the kill";
    const Items owedAtKill = WhenPaid(killed);
    if (src.killAt != KillAt::Paid)
        EXPECT_FALSE(killed.owed.owed.empty()) << "nothing was owed at the kill";
    else
        EXPECT_TRUE(killed.owed.owed.empty()) << "paid as earned, yet left owed";

    // 2. The next start: the reward window again where there is one to receive in, then "receive".
    const fs::path restartShot = data.path() / "restart.png";
    const fs::path receivedShot = data.path() / "received.png";
    const std::string restart = "wait 6.5\nshot " + restartShot.string() + "\n" + src.receiveBy +
                                "\nwait 1.5\nshot " + receivedShot.string() + "\nwindows\nquit\n";
    auto next = kbtest::RunScript(data, restart);
    ASSERT_EQ(next.exitCode, 0) << next.log;
    {
        kbtest::Shot atStart(restartShot.string()), received(receivedShot.string());
        ASSERT_TRUE(atStart.ok() && received.ok());
        if (src.windowAtRestart) {
            EXPECT_TRUE(next.Logged("were not received; they are shown again")) << next.log;
            EXPECT_TRUE(next.Logged("page:RewardGet"));
            EXPECT_TRUE(ClaimButtonShown(atStart)) << "the reward window is not on screen at the start";
            EXPECT_FALSE(ClaimButtonShown(received)) << "the reward window stayed after receive";
            EXPECT_FALSE(next.Logged("page:DIALOG_EXIT")) << "the back key asked to quit over the window";
        } else {
            EXPECT_FALSE(next.Logged("page:RewardGet"));
            EXPECT_FALSE(ClaimButtonShown(atStart));
            EXPECT_EQ(next.Windows().find("PuzzleReward"), std::string::npos) << "the boxes opened again";
        }
    }
    fs::remove(restartShot);
    fs::remove(receivedShot);
    if (*src.event) {
        EXPECT_EQ(Count(next.log, src.event), 1) << next.log;
    }
    const Saved paid = ReadSaved(data);
    ASSERT_TRUE(paid.ok);
    EXPECT_TRUE(paid.owed.owed.empty()) << "still owed after receive";
    EXPECT_EQ(ToText(ItemsOf(paid)), ToText(owedAtKill)) << "not paid exactly once";
    src.expectGain(before, ItemsOf(paid));

    // 3. Another start pays nothing more.
    auto third = kbtest::RunApp(data, "--frames 420");
    ASSERT_EQ(third.exitCode, 0) << third.log;
    EXPECT_FALSE(third.Logged("were not received"));
    EXPECT_EQ(ToText(ItemsOf(ReadSaved(data))), ToText(owedAtKill)) << "paid twice";
}

INSTANTIATE_TEST_SUITE_P(EverySource, RewardEscrowRun, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Source>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
