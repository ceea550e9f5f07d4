/*
 * Drives the player profile manager through the real preferences store and its save file, checking
 * what is in memory, what is stored and what survives a restart. The profile is read at the first
 * access after a launch, so tests that need a given or damaged profile relaunch, put its text into
 * the store and then touch the manager. Relaunch ends one session and begins another on the same
 * folder, which is how payments, flags and daily marks are shown to be durable. The star box and
 * owed reward tests follow a reward from being earned and stored to being paid and cleared, and
 * count store writes to show that linked changes go out together.
 */
#include <any>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "rules/player/PlayerTestEnv.h"
#include "util/DateTime.h"

namespace {
using kb::ItemType;
using kb::RewardInfo;
using kb::UserDataMgr;
using Kestro::Prefs::PrefsManager;
using nlohmann::ordered_json;

// Adds a profile view and a small level table to the shared player environment. Tests that never
// call NextFrame stay in the mode where the store writes at once, so the file and the write counts
// can be checked straight after a call.
class UserDataMgrTest : public kbtest::PlayerEnv {
protected:
    // Looked up on each call because Relaunch drops the managers. A reference taken before a
    // relaunch must not be used after it, and callbacks set on the old manager have to be set
    // again.
    UserDataMgr& user() { return Kestro::app().Get<UserDataMgr>(); }
    // Reads the save file and not the store's memory, so it shows what a restart would find. The
    // entry's value is itself JSON text inside a string, hence the second parse; null means that
    // no profile has been written.
    ordered_json StoredProfile() {
        auto store = ordered_json::parse(FileJson());
        for (const auto& e : store["StringData"])
            if (e["Key"] == "user_GamePrefs")
                return ordered_json::parse(e["Value"].get<std::string>());
        return nullptr;
    }
    // Level rows of span 100, the fourth paying [5, 5, 5].
    static void LoadLevels() {
        // The rows start at 0, 100, 200, 300 and 400 experience, and the last one spans only 50.
        // Row 3 pays 2 stars and row 5 pays 1, so a payment from the wrong row shows up as a
        // different star total.
        kestro::GameConfigAll root;
        AddLevel(root, 100);
        AddLevel(root, 100, {});
        AddLevel(root, 100, {2});
        AddLevel(root, 100, {5, 5, 5});
        AddLevel(root, 50, {1});
        LoadConfig(root);
    }
};

// The clock and the device id source are set before the first Prefs call, because that call
// creates the user and takes both values. The id must then come from the stored profile after the
// relaunch, where no source is set by the test.
TEST_F(UserDataMgrTest, FirstLaunchCreatesTheUserAndTheNextLaunchCountsOn) {
    user().SetDeviceIdSource([] { return std::string("dev-1_x"); });
    Kestro::Clock::SetFixedUtcMillis(1'710'000'000'123);
    EXPECT_FALSE(user().hasInit());
    auto& p = user().Prefs();
    EXPECT_TRUE(user().hasInit());
    ASSERT_TRUE(p.mUserData);
    EXPECT_TRUE(p.mUserData->isNewUser);
    EXPECT_EQ(p.mUserData->registTime, 1'710'000'000'123);
    EXPECT_EQ(user().TOKEN(), "dev-1_x");
    EXPECT_EQ(p.appOpenCnt, 0);
    EXPECT_TRUE(StoredProfile().is_null()); // Init itself writes nothing

    user().AddAppOpenCnt();
    EXPECT_EQ(StoredProfile()["appOpenCnt"], 1);

    // AddAppOpenCnt has put the profile on disk by now, so this launch finds a user. That turns
    // isNewUser off and lets the count go on from 1 to 2.
    Relaunch();
    EXPECT_FALSE(user().Prefs().mUserData->isNewUser);
    EXPECT_EQ(user().TOKEN(), "dev-1_x");
    user().AddAppOpenCnt();
    EXPECT_EQ(user().Prefs().appOpenCnt, 2);
    EXPECT_EQ(ordered_json::parse(user().GetMonkeyDataStr())["isNewUser"], false);
}

// Pins the stored format: member names, their order, and null or empty values for parts not yet
// used. Adding, renaming or moving a member changes the text and has to be matched here.
TEST_F(UserDataMgrTest, StoredDocumentHasEveryMemberInOrder) {
    user().Prefs();
    // An inexact float is used on purpose: 0.1f widened to double would print as 0.10000000149...,
    // while the stored text must stay 0.1. Setting an item also causes the write that
    // StoredProfile reads.
    user().SetItem(ItemType::Magnet, 0.1f, false);
    auto doc = StoredProfile();
    std::vector<std::string> names;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        names.push_back(it.key());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "appOpenCnt",     "AppOpenIntAdCnt", "HasInitCheck",     "OneDayDataResetStatus",
                         "OneDaySaveTime", "saveVersion",     "UserItemDic",      "mUserData",
                         "mGameData",      "mScoreData",      "EnableSelectMode", "EnableMagnet",
                         "Level",          "MinExp",          "MaxExp",           "lvRwGets",
                         "StarBoxOpenCnt", "mPuzzleData",     "HasFinishGuide",   "reportedEvent",
                         "hasAskIdfa"}));
    EXPECT_TRUE(doc["OneDayDataResetStatus"].is_null());
    EXPECT_TRUE(doc["mGameData"].is_null());
    EXPECT_EQ(doc["UserItemDic"].dump(), R"({"2":0.1})");
    EXPECT_EQ(doc["mScoreData"].dump(), R"({"ScoreDic":{}})");
    EXPECT_EQ(
        doc["mPuzzleData"].dump(),
        R"({"ActiveCnt":0,"isUnlock":false,"PuzzleInChallanging":null,"PuzzleHistories":[],"PuzzleInfos":[],"puzzleLevels":{}})");
    std::vector<std::string> userNames;
    for (auto it = doc["mUserData"].begin(); it != doc["mUserData"].end(); ++it)
        userNames.push_back(it.key());
    EXPECT_EQ(userNames,
              (std::vector<std::string>{"isNewUser", "userStatus", "userToken", "userType", "redType",
                                        "registTime", "wxOpenId", "invite_code", "channel", "userCountry"}));
}

// Covers broken JSON, a member of the wrong type, a document that is not an object, and text that
// is not JSON. In each case the exact text goes to a second key, and play goes on with defaults
// for what could not be read.
TEST_F(UserDataMgrTest, ProfileThatCannotBeReadWholeIsKeptAside) {
    const std::vector<std::string> bad = {R"({"Level": 3, "appOpenCnt": })",
                                          R"({"Level":"three","appOpenCnt":4})", "[1,2,3]", "plain words"};
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        Relaunch();
        // Set after Relaunch and before the first Prefs call. Earlier, a pending save of the
        // outgoing profile could overwrite it; later, the profile would already have been read.
        Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs", text);
        // Removes the copy left by the round before, so the check below can pass only if this
        // round's text was set aside.
        Kestro::app().Get<PrefsManager>().DeleteKey("user_GamePrefs.unreadable");
        user().Prefs();
        EXPECT_EQ(Kestro::app().Get<PrefsManager>().GetString("user_GamePrefs.unreadable", ""), text);
        EXPECT_EQ(user().Level(), 1);
    }
    // A member of the wrong type keeps its default, the readable rest is kept.
    // "plain words" is lost, but a profile was there: the player is not new and keeps counting.
    EXPECT_EQ(user().Prefs().appOpenCnt, 1);
    ASSERT_TRUE(user().Prefs().mUserData);
    EXPECT_FALSE(user().Prefs().mUserData->isNewUser);
    Relaunch();
    Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs",
                                                R"({"Level":"three","appOpenCnt":4,"mUserData":{}})");
    // Level falls back to 1 because "three" is no number, yet the count of 4 beside it is kept:
    // one bad member does not cost the whole profile.
    EXPECT_EQ(user().Prefs().appOpenCnt, 4);
    EXPECT_EQ(user().Level(), 1);
}

TEST_F(UserDataMgrTest, SavesAreIgnoredBeforeInitAndAFramesSavesMakeOneWrite) {
    auto& store = Kestro::app().Get<PrefsManager>();
    // Requests are compared rather than writes, because a save before Init must not even reach the
    // store. Otherwise an empty profile could replace the stored one before it had been read.
    const auto requests = store.stats().requests;
    user().Save(false);
    EXPECT_EQ(store.stats().requests, requests);
    EXPECT_FALSE(store.HasKey("user_GamePrefs"));
    user().Prefs();
    NextFrame(); // frames run: saves wait for the frame's barrier
    const auto writes = store.stats().writes;
    // The direct field change is saved by the explicit Save, while AddEvent and ChangeItem ask for
    // their own saves. All three land in the single write at the next barrier.
    user().Prefs().appOpenCnt = 41;
    user().Save(false);
    user().AddEvent("seen");
    user().ChangeItem(ItemType::Star, 3, false);
    EXPECT_EQ(store.stats().writes, writes);
    EXPECT_EQ(Kestro::Loom::Current()->PendingCount(), 0u);
    // A read within the frame already sees the new profile.
    auto inStore = ordered_json::parse(store.GetString("user_GamePrefs", ""));
    EXPECT_EQ(inStore["appOpenCnt"], 41);
    NextFrame();
    EXPECT_EQ(store.stats().writes, writes + 1);
    auto saved = StoredProfile();
    EXPECT_EQ(saved["appOpenCnt"], 41);
    EXPECT_EQ(saved["reportedEvent"], ordered_json::parse(R"(["seen"])"));
    NextFrame(); // nothing changed: nothing written
    EXPECT_EQ(store.stats().writes, writes + 1);
    user().Prefs().appOpenCnt = 42;
    user().Save(false);
    Relaunch(); // the profile going away makes its text first; the store writes it as it goes
    EXPECT_EQ(user().Prefs().appOpenCnt, 42);
}

// Checks the three effects of an item change separately: the analytics event, the ITEM_CHANGE
// message and the save. Events depend on the item kind and on a change other than zero; the
// message and the save happen for a zero change too.
TEST_F(UserDataMgrTest, ItemChangesSendTheirEvents) {
    kbtest::MsgRecorder<kb::MsgType::ITEM_CHANGE> itemChange;
    user().ChangeMagnet(5, "shop");
    events.clear();
    user().ChangeMagnet(2, "HOME");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Get_Magnet");
    EXPECT_EQ(std::get<float>(*events[0].params.Find("vol")), 2.0f);
    // The total is the amount held before the change: 5 magnets were there, 2 are added, the event
    // says 5 and the manager then holds 7.
    EXPECT_EQ(std::get<float>(*events[0].params.Find("total")), 5.0f);
    EXPECT_EQ(std::get<std::string>(*events[0].params.Find("source")), "HOME");
    EXPECT_TRUE(events[0].params.Has("play_time"));
    EXPECT_EQ(user().Magnet(), 7.0f);

    events.clear();
    const size_t before = itemChange.count();
    // Both counters are summed because a change of 0 can leave the document as it was, and the
    // store may then count a skipped write instead of a real one. Either shows that a save was
    // asked for.
    const auto writes = Kestro::app().Get<PrefsManager>().stats().writes +
                        Kestro::app().Get<PrefsManager>().stats().skippedWrites;
    user().ChangeMagnet(0, "gameUse");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(itemChange.count(), before + 1);
    EXPECT_GT(Kestro::app().Get<PrefsManager>().stats().writes +
                  Kestro::app().Get<PrefsManager>().stats().skippedWrites,
              writes);

    user().ChangeRotate(-1, "gameUse");
    user().ChangeStar(3, "Puzzle");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Spend_Rotate");
    EXPECT_EQ(events[1].name, "Get_Star");

    events.clear();
    // The amounts add to what the earlier steps left: stars 3 + 4 = 7, magnets 7 + 1 = 8, rotates
    // -1 + 2 = 1. Kind 9 is not in the list of known items but is still counted under its number.
    user().ClaimReward("RewardGet",
                       {RewardInfo::New(ItemType::BlockRotate, 2), RewardInfo::New(ItemType::Magnet, 1),
                        RewardInfo::New(ItemType::Star, 4), RewardInfo::New(9, 1)});
    ASSERT_EQ(events.size(), 2u); // stars and unlisted kinds change quietly
    EXPECT_EQ(user().Star(), 7.0f);
    EXPECT_EQ(user().GetItemValue(9, 0), 1.0f);
    Relaunch();
    EXPECT_EQ(user().Magnet(), 8.0f);
    EXPECT_EQ(user().GetItemValue(ItemType::BlockRotate, -1), 1.0f);
}

// The window of a level starts at the sum of the spans before it. Past the table the last row
// repeats: level 7 starts at 450 + 50 = 500 and ends at 550.
TEST_F(UserDataMgrTest, LevelWindowFollowsTheTable) {
    LoadLevels();
    struct Case {
        int level, minExp, maxExp;
    };
    for (const Case& c : {Case{1, 0, 100}, Case{4, 300, 400}, Case{5, 400, 450}, Case{7, 500, 550}}) {
        user().SetLevel(c.level);
        user().FixCurExp();
        EXPECT_EQ(user().MinExp(), c.minExp) << c.level;
        EXPECT_EQ(user().MaxExp(), c.maxExp) << c.level;
    }
}

// A level's gifts are spread evenly over its window, with the thresholds rounded down. For 300 to
// 400 and three gifts they lie at 333, 366 and 400, and the last one coincides with the level-up.
TEST_F(UserDataMgrTest, AddExpPaysLevelRewardsAtTheirThresholdsAndLevelsUp) {
    LoadLevels();
    int levelUps = 0;
    user().AddLevelUpHook([&](int level) { levelUps = level; });
    kbtest::MsgRecorder<kb::MsgType::OnLevelUp> onLevelUp;
    // The message is one shared instance: its fields are read while it is delivered.
    struct Exp {
        int from, target, oldLevel;
        std::vector<std::string> keys;
    };
    std::vector<Exp> expUpdate;
    // The handler writes to a local vector, so it has to be removed before the test ends. It
    // copies the keys and numbers out during delivery and keeps no reference to the message.
    Kestro::Message::AddListener<kb::MsgType::ExpUpdate>(this, "exp", [&](const kb::MsgExpChange& m) {
        Exp e{m.fromExp, m.targetExp, m.OldLevel, {}};
        for (const auto& [k, rw] : m.expRewards)
            e.keys.push_back(k);
        expUpdate.push_back(e);
    });
    // The order matters: FixCurExp works out the window from the level just set, and the
    // experience is then placed at the window's start, so that the steps below count from 300.
    user().SetLevel(4);
    user().FixCurExp();
    user().SetExp(300);

    struct Step {
        int add;
        int stars;
        std::vector<std::string> keys;
    };
    // Running totals are 333, 365, 366, 399 and 400. The second and fourth steps stop one point
    // short of a threshold and must pay nothing, which catches an error of one in the rounding.
    const std::vector<Step> steps = {
        {33, 5, {"4_0"}}, {32, 5, {}}, {1, 10, {"4_1"}}, {33, 10, {}}, {1, 15, {"4_2"}}};
    for (const Step& s : steps) {
        user().AddExp(s.add);
        EXPECT_EQ(user().Star(), static_cast<float>(s.stars)) << user().Exp();
        EXPECT_EQ(expUpdate.back().keys, s.keys) << user().Exp();
    }
    EXPECT_EQ(user().Level(), 5);
    EXPECT_EQ(user().MinExp(), 400);
    EXPECT_EQ(user().MaxExp(), 450);
    EXPECT_EQ(onLevelUp.count(), 1u);
    EXPECT_EQ(levelUps, 5);
    Kestro::Message::RemoveListener<kb::MsgType::ExpUpdate>(this, "exp");
    ASSERT_EQ(expUpdate.size(), steps.size());
    EXPECT_EQ(expUpdate.back().from, 399);
    EXPECT_EQ(expUpdate.back().target, 400);
    EXPECT_EQ(expUpdate.back().oldLevel, 4);
    auto lv = EventsNamed("User_LevelUp");
    ASSERT_EQ(lv.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(*lv[0]->params.Find("total")), 5);
    EXPECT_TRUE(EventsNamed("Get_Star").empty()); // level rewards send no item event

    // A paid key is never paid again.
    user().SetLevel(4);
    user().FixCurExp();
    // Experience is now 401, beyond every threshold of level 4, so all three gifts would be due
    // again. Only the recorded keys 4_0 to 4_2 hold the stars at 15.
    user().AddExp(1);
    EXPECT_EQ(user().Star(), 15.0f);
}

// One AddExp call raises the level by one at most. With 250 points the player is at level 2, whose
// window ends at 200, and the experience is not cut down to fit that window.
TEST_F(UserDataMgrTest, AGainOverTwoLevelsLevelsUpOnce) {
    LoadLevels();
    user().FixCurExp();
    user().AddExp(250);
    EXPECT_EQ(user().Level(), 2);
    EXPECT_EQ(user().MinExp(), 100);
    EXPECT_EQ(user().MaxExp(), 200);
    EXPECT_EQ(user().Exp(), 250);
    user().AddExp(1); // the surplus counts at the next call; level 2 pays nothing
    EXPECT_EQ(user().Level(), 3);
    EXPECT_EQ(user().Star(), 0.0f);
    Relaunch();
    EXPECT_EQ(user().Level(), 3);
    EXPECT_EQ(user().Exp(), 251);
}

// An empty table gives no window to compare with. The points must still be counted, and the player
// must not level up against a window of zero width.
TEST_F(UserDataMgrTest, WithoutALevelTableExperienceIsKeptAndNothingLevels) {
    user().FixCurExp();
    user().AddExp(40);
    EXPECT_EQ(user().Exp(), 40);
    EXPECT_EQ(user().Level(), 1);
    EXPECT_TRUE(log.Contains("levelExps table is empty"));
}

// Sets up two boxes, costing 30 and 50 stars and holding 10 and 4 rewards, and a window that pays
// what it is shown.
class StarBoxTest : public UserDataMgrTest {
protected:
    // The argument is the share of a box that goes to rotates; the rest goes to magnets. Both
    // parts are cut to whole numbers: at 0.3 the second box gives 1 rotate (1.2) and 2 magnets
    // (2.8), so one reward of the 4 is lost.
    void LoadBoxes(float bit) {
        kestro::GameConfigAll root;
        AddLevel(root, 100);
        root.mutable_constants()->set_starboxrwbit(bit);
        auto* a = root.add_starboxs();
        a->set_starneed(30);
        a->set_rwval(10);
        auto* b = root.add_starboxs();
        b->set_starneed(50);
        b->set_rwval(4);
        LoadConfig(root);
    }
    // What the window showed last. It keeps its value when no window opens, so a test clears it
    // before checking that nothing was shown.
    std::vector<RewardInfo> shown;
    // Stands in for the screen: it looks the reward up by id, pays it and then reports that it has
    // finished. Without the PayOwed call the reward would stay owed and be paid at a later start.
    void Wire() {
        user().SetRewardWindow([this](int64_t owedId, std::function<void()> onFinish) {
            const kb::OwedReward* owed = user().FindOwed(owedId);
            ASSERT_TRUE(owed) << "the window opened for a reward that is not owed";
            EXPECT_EQ(owed->pack, "comStarBox");
            EXPECT_EQ(owed->source, "HOME");
            // Copied before paying, because PayOwed removes the entry and the pointer from
            // FindOwed must not be used afterwards.
            shown = owed->rewards;
            EXPECT_TRUE(user().PayOwed(owedId));
            if (onFinish)
                onFinish();
        });
        // The placeholder is filled with the price of the next box, giving "50 stars open the
        // box". Other keys come back unchanged, so no language table is needed.
        user().SetLocalizer([](const std::string& key) {
            return key == "LB_STAR_BOX_DESC" ? std::string("{0} stars open the box") : key;
        });
    }
};

// Walks through both boxes and beyond: opened, too few stars, opened with magnets switched off,
// and none left. StarBoxOpenCnt selects the next box, so the steps depend on each other.
TEST_F(StarBoxTest, SplitsBetweenRotateAndMagnet) {
    LoadBoxes(0.3f);
    Wire();
    user().SetStar(35);
    EXPECT_EQ(user().StarNeed(), 30);
    bool finished = false;
    user().OpenStarBox("HOME", [&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(shown, (std::vector<RewardInfo>{RewardInfo::New(ItemType::BlockRotate, 3),
                                              RewardInfo::New(ItemType::Magnet, 7)}));
    EXPECT_EQ(user().Star(), 5.0f);
    EXPECT_EQ(user().Prefs().StarBoxOpenCnt, 1);
    EXPECT_EQ(EventsNamed("Spend_Star").size(), 1u);

    // Too few for the next box: the dialog, and no star changes.
    user().OpenStarBox("HOME", nullptr);
    ASSERT_EQ(windows->dialogs.size(), 1u);
    const auto& d = windows->dialogs[0];
    EXPECT_EQ(d.titleTxt, "星星宝箱");
    EXPECT_EQ(d.infoTxt, "50 stars open the box");
    EXPECT_EQ(d.dialogType, kb::DialogType::Yes);
    EXPECT_EQ(d.yesTitle, "confirm");
    EXPECT_EQ(d.noTitle, "cancel");
    EXPECT_EQ(d.page, "starBoxHint");
    EXPECT_EQ(user().Star(), 5.0f);

    // With magnets off there is no split: the second box gives all 4 as rotates, and nothing is
    // lost to rounding.
    user().Prefs().EnableMagnet = false;
    user().SetStar(50);
    user().OpenStarBox("HOME", nullptr);
    EXPECT_EQ(shown, (std::vector<RewardInfo>{RewardInfo::New(ItemType::BlockRotate, 4)}));
    // Every box opened: nothing at all happens.
    EXPECT_EQ(user().StarNeed(), -1);
    shown.clear();
    user().SetStar(500);
    user().OpenStarBox("HOME", nullptr);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(windows->dialogs.size(), 1u);
    EXPECT_EQ(user().Star(), 500.0f);
}

// The manager pays by itself when there is no window to do it. At a share of 0.5 the 10 rewards
// split into 5 and 5.
TEST_F(StarBoxTest, WithoutARewardWindowTheRewardsAreStillGranted) {
    LoadBoxes(0.5f);
    user().SetStar(30);
    user().OpenStarBox("HOME", nullptr);
    EXPECT_EQ(user().BlockRotate(), 5.0f);
    EXPECT_EQ(user().Magnet(), 5.0f);
}

// The box's rewards are written with the spend; a kill at any moment before the claim costs nothing.
TEST_F(StarBoxTest, ABoxOpenedButNotClaimedIsPaidAtTheNextStartOnce) {
    LoadBoxes(0.3f);
    user().SetStar(35);
    // The window opens and the process dies before the claim.
    user().SetRewardWindow([](int64_t, std::function<void()>) {});
    // No frame has run, so changes that were not held together would each reach the file on their
    // own. Exactly one write means that a kill cannot leave the stars spent and the rewards
    // missing.
    const auto before = Kestro::app().Get<PrefsManager>().stats().writes;
    user().OpenStarBox("HOME", nullptr);
    EXPECT_EQ(Kestro::app().Get<PrefsManager>().stats().writes - before, 1u)
        << "the spend, the count and the rewards were not one write";
    Relaunch();
    // Relaunch also dropped the idle window and no presenter is set, so this start pays the reward
    // itself.
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().Star(), 5.0f);
    EXPECT_EQ(user().Prefs().StarBoxOpenCnt, 1);
    EXPECT_EQ(user().BlockRotate(), 3.0f);
    EXPECT_EQ(user().Magnet(), 7.0f);
    EXPECT_EQ(EventsNamed("Get_Magnet").size(), 1u);
    Relaunch();
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().Magnet(), 7.0f) << "paid twice";

    // Claimed in the window: nothing is left to pay.
    Wire();
    user().SetStar(50);
    user().OpenStarBox("HOME", nullptr);
    Relaunch();
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().BlockRotate(), 3.0f + 1.0f);
    EXPECT_FALSE(Kestro::app().Get<PrefsManager>().HasKey("user_OwedRewards"));
}

// ---- rewards owed ------------------------------------------------------------------------------------

class OwedRewardsTest : public UserDataMgrTest {
protected:
    static constexpr const char* kKey = "user_OwedRewards";
    std::vector<RewardInfo> Magnets(int n) { return {RewardInfo::New(ItemType::Magnet, n)}; }
    bool Stored() { return Kestro::app().Get<PrefsManager>().HasKey(kKey); }
};

TEST_F(OwedRewardsTest, AnEarnedRewardIsStoredUntilPaidAndIsPaidOnce) {
    user().Prefs();
    const int64_t id = user().EarnReward("shop", "ui://Shop/magnet", Magnets(3));
    EXPECT_GT(id, 0);
    // Killed before "receive": the next launch still owes it.
    Relaunch();
    ASSERT_EQ(user().OwedList().size(), 1u);
    // A copy, so that the checks do not depend on the list, which changes when the reward is paid.
    const kb::OwedReward owed = user().OwedList().front();
    EXPECT_EQ(owed.id, id);
    EXPECT_EQ(owed.source, "shop");
    EXPECT_EQ(owed.pack, "ui://Shop/magnet");
    EXPECT_EQ(owed.rewards, Magnets(3));
    EXPECT_EQ(user().Magnet(), 0.0f);

    // Taken just before paying. If adding the magnets and clearing the record were two writes, a
    // kill between them would pay twice or not at all.
    const auto writes = Kestro::app().Get<PrefsManager>().stats().writes;
    EXPECT_TRUE(user().PayOwed(id));
    EXPECT_EQ(Kestro::app().Get<PrefsManager>().stats().writes - writes, 1u)
        << "the payment and the clearing were not one write";
    EXPECT_FALSE(user().PayOwed(id)) << "a second tap paid again";
    EXPECT_EQ(user().Magnet(), 3.0f);
    ASSERT_EQ(EventsNamed("Get_Magnet").size(), 1u);
    EXPECT_FALSE(Stored());
    Relaunch();
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().Magnet(), 3.0f);
    EXPECT_TRUE(user().OwedList().empty());
    // Ids are not handed out twice while rewards are owed, across launches too.
    const int64_t a = user().EarnReward("HOME", "comStarBox", Magnets(1));
    Relaunch();
    const int64_t b = user().EarnReward("HOME", "comStarBox", Magnets(2));
    EXPECT_NE(a, b);
    EXPECT_TRUE(user().PayOwed(b));
    // Only b is paid: 3 + 2 = 5. The single magnet of a is still owed, which shows that paying one
    // entry leaves the others alone.
    EXPECT_EQ(user().Magnet(), 5.0f);
}

TEST_F(OwedRewardsTest, AStartWithRewardsOwedShowsThemOrPaysThem) {
    user().Prefs();
    const int64_t a = user().EarnReward("shop", "ui://Shop/magnet", Magnets(3));
    const int64_t b = user().EarnReward("HOME", "comStarBox", {RewardInfo::New(ItemType::BlockRotate, 2)});
    // With a presenter: handed over, paid only when the window pays them.
    Relaunch();
    std::vector<int64_t> presented;
    // The presenter receives only ids, in the order in which they were earned. Handing them over
    // does not settle them: a reward stays owed until PayOwed is called with its id.
    user().SetOwedPresenter([&](std::vector<int64_t> ids) { presented = std::move(ids); });
    user().ResumeAfterLaunch();
    EXPECT_EQ(presented, (std::vector<int64_t>{a, b}));
    EXPECT_EQ(user().Magnet(), 0.0f);
    // The window pays one, then the start's own pay-out comes too late for it.
    EXPECT_TRUE(user().PayOwed(a));
    EXPECT_FALSE(user().PayOwed(a));
    // Without a presenter (no screens): paid at once, exactly once.
    Relaunch();
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().Magnet(), 3.0f);
    EXPECT_EQ(user().BlockRotate(), 2.0f);
    EXPECT_TRUE(log.Contains("they are paid now"));
    Relaunch();
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().Magnet(), 3.0f);
    EXPECT_EQ(user().BlockRotate(), 2.0f);
    // The recorded events outlast Relaunch, so this counts the whole test: one magnet event, from
    // the window's payment, and none from the starts that followed.
    EXPECT_EQ(EventsNamed("Get_Magnet").size(), 1u);
}

// A record that cannot be read whole: a log line, the text kept aside, what can be read paid once.
TEST_F(OwedRewardsTest, AnUnreadableRecordIsLoggedKeptAndPaysOnlyWhatCanBeRead) {
    struct Case {
        const char* name;
        const char* stored;
        float magnets; // paid at the start
    };
    // A bad reward costs only itself, while an entry without a usable id or source is dropped
    // whole. For a repeated id the first entry counts, so 3 is paid and not 8. Amounts out of
    // range are dropped, not clamped: of -3, 1e12 and 2 only the 2 is paid. A kind given as the
    // text "2" does not count as a number.
    const Case cases[] = {
        {"not JSON", "{\"owed\":[{", 0},
        {"not an object", "[1,2]", 0},
        {"no list", R"({"next":3,"owed":7})", 0},
        {"an unknown item kind",
         R"({"owed":[{"id":1,"source":"shop","rewards":[{"type":9,"val":4},{"type":2,"val":3}]}]})", 3},
        {"the same id twice",
         R"({"owed":[{"id":2,"source":"shop","rewards":[{"type":2,"val":3}]},{"id":2,"source":"shop","rewards":[{"type":2,"val":5}]}]})",
         3},
        {"an amount out of range",
         R"({"owed":[{"id":1,"source":"shop","rewards":[{"type":2,"val":-3},{"type":2,"val":1e12},{"type":2,"val":2}]}]})",
         2},
        {"no id",
         R"({"owed":[{"source":"shop","rewards":[{"type":2,"val":3}]},{"id":0,"source":"s","rewards":[]}]})",
         0},
        {"no source", R"({"owed":[{"id":4,"rewards":[{"type":2,"val":3}]}]})", 0},
        {"a reward that is no object",
         R"({"owed":[{"id":4,"source":"shop","rewards":[7,{"type":"2","val":3},{"type":2,"val":1}]}]})", 1},
        {"a wild next id", R"({"next":-5,"owed":[{"id":1,"source":"shop","rewards":[{"type":2,"val":1}]}]})",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relaunch();
        // Clears the profile and the set-aside text of the case before, so magnets start at 0. It
        // has to come before the record is set and before the manager is first used.
        Kestro::app().Get<PrefsManager>().DeleteAll();
        Kestro::app().Get<PrefsManager>().SetString(kKey, c.stored);
        log.Clear();
        user().ResumeAfterLaunch();
        EXPECT_TRUE(log.Contains("the owed rewards cannot be read whole")) << "no log line";
        EXPECT_EQ(Kestro::app().Get<PrefsManager>().GetString("user_OwedRewards.unreadable", ""), c.stored);
        EXPECT_EQ(user().Magnet(), c.magnets);
        EXPECT_TRUE(user().OwedList().empty());
        Relaunch();
        user().ResumeAfterLaunch();
        EXPECT_EQ(user().Magnet(), c.magnets) << "paid twice";
        // A reward earned afterwards still gets an id of its own.
        const int64_t id = user().EarnReward("shop", "", Magnets(1));
        Relaunch();
        EXPECT_TRUE(user().PayOwed(id));
        EXPECT_EQ(user().Magnet(), c.magnets + 1);
    }
}

// The star box's record of older versions becomes an owed reward; a damaged one is kept, not paid.
TEST_F(OwedRewardsTest, TheOlderStarBoxRecordIsTakenOver) {
    user().Prefs();
    Kestro::app().Get<PrefsManager>().SetString(
        "user_OpenedStarBox", R"({"source":"HOME","rewards":[{"type":1,"val":3},{"type":2,"val":7}]})");
    Relaunch();
    std::vector<int64_t> presented;
    user().SetOwedPresenter([&](std::vector<int64_t> ids) { presented = std::move(ids); });
    user().ResumeAfterLaunch();
    ASSERT_EQ(presented.size(), 1u);
    const kb::OwedReward* owed = user().FindOwed(presented[0]);
    ASSERT_TRUE(owed);
    EXPECT_EQ(owed->source, "HOME");
    EXPECT_EQ(owed->pack, "comStarBox");
    EXPECT_EQ(owed->rewards, (std::vector<RewardInfo>{RewardInfo::New(ItemType::BlockRotate, 3),
                                                      RewardInfo::New(ItemType::Magnet, 7)}));
    EXPECT_FALSE(Kestro::app().Get<PrefsManager>().HasKey("user_OpenedStarBox"));
    // The reward was presented but not paid, so it must have been saved as owed. The old key is
    // gone, and this start can pay only from the new record.
    Relaunch();
    user().ResumeAfterLaunch(); // no presenter: paid
    EXPECT_EQ(user().Magnet(), 7.0f);
    EXPECT_EQ(user().BlockRotate(), 3.0f);

    Kestro::app().Get<PrefsManager>().SetString("user_OpenedStarBox", "{garbled");
    Relaunch();
    log.Clear();
    user().ResumeAfterLaunch();
    EXPECT_TRUE(log.Contains("opened star box of an older version cannot be read"));
    EXPECT_EQ(Kestro::app().Get<PrefsManager>().GetString("user_OpenedStarBox.unreadable", ""), "{garbled");
    EXPECT_FALSE(Kestro::app().Get<PrefsManager>().HasKey("user_OpenedStarBox"));
    EXPECT_EQ(user().Magnet(), 7.0f);
}

// Level gifts have nothing to tap: owed and paid with their keys in one write, never left owed.
TEST_F(OwedRewardsTest, LevelGiftsArePaidWithTheirKeysInOneWrite) {
    LoadLevels();
    // The window is worked out from this level, and the experience is then set to its start at
    // 300. The write count is taken after this setup so that only AddExp is measured.
    user().Prefs().Level = 4;
    user().FixCurExp();
    user().SetExp(user().MinExp());
    const auto writes = Kestro::app().Get<PrefsManager>().stats().writes;
    user().AddExp(100); // all three gifts of the level and the level-up
    EXPECT_EQ(Kestro::app().Get<PrefsManager>().stats().writes - writes, 1u);
    EXPECT_EQ(user().Star(), 15.0f);
    EXPECT_FALSE(Stored());
    Relaunch();
    EXPECT_EQ(user().Star(), 15.0f);
    EXPECT_EQ(user().Level(), 5);
    EXPECT_EQ(user().Prefs().lvRwGets.size(), 3u);
    EXPECT_TRUE(user().OwedList().empty());
}

// The flag for the grant has a key of its own, apart from the profile. Each round damages only the
// profile, so the flag must both refuse the items and mark the player as returning.
TEST_F(UserDataMgrTest, StartingItemsAreHandedOutOncePerInstallEvenWhenTheProfileIsLost) {
    // Pairs of item kind and amount: 3 of kind 1 (rotates) and 2 of kind 2 (magnets).
    const std::vector<std::pair<int, float>> items = {{1, 3}, {2, 2}};
    EXPECT_TRUE(user().GrantStartingItems(items));
    EXPECT_EQ(user().BlockRotate(), 3.0f);
    EXPECT_FALSE(user().GrantStartingItems(items)); // the same launch asks again
    for (const char* damage : {"", "{\"mUserData\":7}", "not json"}) {
        SCOPED_TRACE(damage);
        Relaunch();
        Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs", damage);
        ASSERT_TRUE(user().Prefs().mUserData);
        EXPECT_FALSE(user().Prefs().mUserData->isNewUser);
        EXPECT_FALSE(user().GrantStartingItems(items));
    }
    // An install from before the flag: a returning player gets the flag, not the items.
    Relaunch();
    Kestro::app().Get<PrefsManager>().DeleteKey("user_StartingItemsGranted");
    Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs", R"({"mUserData":{"userToken":"t"}})");
    EXPECT_FALSE(user().GrantStartingItems(items));
    EXPECT_EQ(Kestro::app().Get<PrefsManager>().GetInt("user_StartingItemsGranted", 0), 1);
}

TEST_F(UserDataMgrTest, AStoreLostWholeDoesNotHandTheStartingItemsOutAgain) {
    // Has to be called before the grant, so that the flag is also written to the file beside the
    // store when it is set.
    PrefsManager::KeepBesideStore("user_StartingItemsGranted"); // as start-up does
    const std::vector<std::pair<int, float>> items = {{1, 3}, {2, 2}};
    EXPECT_TRUE(user().GrantStartingItems(items));
    NextFrame();
    Relaunch();
    // The store, its last good copy and every set-aside copy gone: only what lives beside it is left.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename() != PrefsManager::BesideFileName)
            std::filesystem::remove_all(e.path());
    // With no profile and no store left, the player counts as returning only because of the file
    // beside it. The lost items are not given back: rotates stay at 0.
    ASSERT_TRUE(user().Prefs().mUserData);
    EXPECT_FALSE(user().Prefs().mUserData->isNewUser);
    EXPECT_FALSE(user().GrantStartingItems(items));
    EXPECT_EQ(user().BlockRotate(), 0.0f);
    EXPECT_TRUE(log.Contains("user_StartingItemsGranted is taken from install.json"));
}

TEST_F(UserDataMgrTest, AnOverflowingNumberCostsOnlyItsMemberAndNoTextIsLogged) {
    // 1e400 does not fit a double, and the JSON library's normal parse rejects a whole document
    // for it. The profile reader must lose only that one item and keep the 7 stars, the level and
    // the token.
    Kestro::app().Get<PrefsManager>().SetString(
        "user_GamePrefs", R"({"mUserData":{"userToken":"t"},"UserItemDic":{"3":7,"4":1e400},"Level":4})");
    EXPECT_EQ(user().Level(), 4);
    EXPECT_EQ(user().Star(), 7.0f);
    EXPECT_EQ(user().TOKEN(), "t");
    Relaunch();
    // The library's parse errors quote the last text read, so passing such a message on to the log
    // would reveal part of the profile.
    Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs", R"({"Level":4,"secret-words")");
    log.Clear();
    user().Prefs();
    EXPECT_TRUE(log.Contains("cannot be read whole"));
    EXPECT_FALSE(log.Contains("secret-words"));
}

TEST_F(UserDataMgrTest, TheLastThreeUnreadableProfilesAreKept) {
    // Each round needs its own launch, because a profile is read once per launch. The copies move
    // down one place each time: after four rounds 4, 3 and 2 are kept and "broken 1" has dropped
    // out.
    for (int i = 1; i <= 4; ++i) {
        Relaunch();
        Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs", "broken " + std::to_string(i));
        user().Prefs();
    }
    auto& store = Kestro::app().Get<PrefsManager>();
    EXPECT_EQ(store.GetString("user_GamePrefs.unreadable", ""), "broken 4");
    EXPECT_EQ(store.GetString("user_GamePrefs.unreadable.2", ""), "broken 3");
    EXPECT_EQ(store.GetString("user_GamePrefs.unreadable.3", ""), "broken 2");
    EXPECT_FALSE(store.HasKey("user_GamePrefs.unreadable.4"));
}

TEST_F(UserDataMgrTest, ValuesOutOfRangeAreClampedOnReadWithAWarning) {
    // Each row names one member, the raw JSON stored for it, how to read it back and the limit
    // expected. Levels start at 1 and counts at 0, and item kind 4 has an upper limit of its own.
    const struct {
        const char* member;
        const char* stored;
        std::function<double(const kb::PrefsInfo&)> read;
        double expected;
    } cases[] = {
        {"Level", "2147483647", [](const kb::PrefsInfo& p) { return p.Level; }, UserDataMgr::kMaxLevel},
        {"Level", "-3", [](const kb::PrefsInfo& p) { return p.Level; }, 1},
        {"appOpenCnt", "2147483647", [](const kb::PrefsInfo& p) { return p.appOpenCnt; },
         UserDataMgr::kMaxCount},
        {"StarBoxOpenCnt", "-1", [](const kb::PrefsInfo& p) { return p.StarBoxOpenCnt; }, 0},
        {"MaxExp", "-5", [](const kb::PrefsInfo& p) { return p.MaxExp; }, 0},
        {"UserItemDic", R"({"2":-4})", [](const kb::PrefsInfo& p) { return p.UserItemDic.at(2); }, 0},
        {"UserItemDic", R"({"1":1e20})", [](const kb::PrefsInfo& p) { return p.UserItemDic.at(1); },
         UserDataMgr::kMaxItemAmount},
        {"UserItemDic", R"({"4":1e20})", [](const kb::PrefsInfo& p) { return p.UserItemDic.at(4); },
         UserDataMgr::kMaxExpAmount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.stored);
        Relaunch();
        Kestro::app().Get<PrefsManager>().SetString("user_GamePrefs", std::string(R"({"mUserData":{},")") +
                                                                          c.member + "\":" + c.stored + "}");
        log.Clear();
        // Both sides are compared as float because item amounts are floats, and a large limit may
        // not be held exactly in one.
        EXPECT_FLOAT_EQ(static_cast<float>(c.read(user().Prefs())), static_cast<float>(c.expected));
        EXPECT_TRUE(log.Contains("is out of range")) << "no warning";
    }
}

// A stored level at the top of the int range is first clamped, and the stored window of 0 to 0 is
// worked out again. With the empty window every point would count as reaching the end of the
// level.
TEST_F(UserDataMgrTest, TheLastLevelNeitherOverflowsNorPaysOnEveryPoint) {
    LoadLevels();
    Kestro::app().Get<PrefsManager>().SetString(
        "user_GamePrefs", R"({"mUserData":{},"Level":2147483647,"MinExp":0,"MaxExp":0})");
    user().ResumeAfterLaunch();
    EXPECT_EQ(user().Level(), UserDataMgr::kMaxLevel);
    EXPECT_LT(user().MinExp(), user().MaxExp());
    user().SetExp(user().MaxExp() - 1);
    // The first point reaches the end of the window and pays the last row's star. The level cannot
    // rise further, so the other 499 points stay past the threshold and must find the gift already
    // recorded.
    for (int i = 0; i < 500; ++i)
        user().AddExp(1);
    EXPECT_EQ(user().Level(), UserDataMgr::kMaxLevel);
    EXPECT_EQ(user().Star(), 1.0f) << "the last row's one reward, once";
}

TEST_F(UserDataMgrTest, DailyValuesResetAtTheirFirstReadOfANewDay) {
    using Kestro::DateTime;
    // Takes local time at one hour ahead of UTC and sets the clock to the matching UTC time.
    // Midnight on the 11th is 23:00 UTC on the 10th, so a reset that went by the UTC date would
    // fail here.
    auto at = [](int day, int hour) {
        Kestro::Clock::SetFixedOffsetSeconds(3600);
        Kestro::Clock::SetFixedUtcMillis(DateTime(2024, 3, day, hour).AddHours(-1).StampMillis());
    };
    at(10, 9);
    EXPECT_EQ(user().GetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 0), 0);
    user().SetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 7);
    user().SetOneDayData<bool>("KEY_PUZZLE_HAS_PUSHED", true); // written, never read
    EXPECT_EQ(user().GetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 0), 7);

    // Each key has its own reset mark, renewed by reads and not by writes. The 9 set here is
    // therefore replaced by the default at the first read, in the store as well, while the 4 set
    // after that read stays.
    at(11, 0);
    user().SetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 9); // before the day's first read: reset anyway
    EXPECT_EQ(user().GetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 0), 0);
    EXPECT_EQ(Kestro::app().Get<PrefsManager>().GetInt("KEY_PUZZLE_SCORE", -1), 0);
    EXPECT_TRUE(user().GetOneDayData<bool>("KEY_PUZZLE_HAS_PUSHED", false)); // first read of a new key
    user().SetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 4);
    EXPECT_EQ(user().GetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 0), 4);
    EXPECT_TRUE(Kestro::app().Get<PrefsManager>().HasKeyForBool("KEY_PUZZLE_HAS_PUSHED"));
    EXPECT_EQ(*user().Prefs().OneDaySaveTime, "2024-03-11");

    Relaunch();
    at(11, 23);
    // The reset mark is saved with the profile, so a relaunch later on the same day keeps the 4
    // instead of resetting it again.
    EXPECT_EQ(user().GetOneDayData<int32_t>("KEY_PUZZLE_SCORE", 0), 4);
    at(12, 1);
    EXPECT_FALSE(user().GetOneDayData<bool>("KEY_PUZZLE_HAS_PUSHED", false));
}

// The mark is part of the profile, so an event reported once is still known after a restart. The
// raw stored text is checked too, to pin the list's form.
TEST_F(UserDataMgrTest, EventsAreRecordedOnce) {
    EXPECT_FALSE(user().HasEventReported("upc5"));
    user().AddEvent("upc5");
    EXPECT_TRUE(user().HasEventReported("upc5"));
    Relaunch();
    EXPECT_TRUE(user().HasEventReported("upc5"));
    EXPECT_EQ(user().GetValue("GamePrefs", "").find(R"("reportedEvent":["upc5"])") != std::string::npos,
              true);
}

} // namespace

namespace {
// The shipped tables, as the build makes them.
TEST_F(UserDataMgrTest, ANewPlayerProgressesOnTheShippedTables) {
    const char* build = std::getenv("KB_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const auto path = std::filesystem::path(build) / "generated" / "assets" / "GameConfig";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no built configuration at " << path;
    ASSERT_TRUE(kb::GameConfig::LoadData(ReadAll(path)));
    const auto& cfg = kb::GameConfig::getConfig();
    ASSERT_GT(cfg.levelexps_size(), 1);
    for (const auto& row : cfg.levelexps())
        EXPECT_GT(row.exp(), 0) << "level " << row.id();

    user().FixCurExp();
    EXPECT_EQ(user().MinExp(), 0);
    EXPECT_EQ(user().MaxExp(), cfg.levelexps(0).exp());
    // Adding exactly the first level's span ends at the top of its window. That passes each gift
    // threshold at once, so the stars must equal the sum of the row's gifts.
    user().AddExp(cfg.levelexps(0).exp());
    EXPECT_EQ(user().Level(), 2);
    int stars = 0;
    for (int s : cfg.levelexps(0).rwstars())
        stars += s;
    EXPECT_EQ(user().Star(), static_cast<float>(stars));

    ASSERT_GT(cfg.starboxs_size(), 0);
    const auto& box = cfg.starboxs(0);
    const float bit = cfg.constants().starboxrwbit();
    // Replaces the stars won above with the exact price, so the balance after opening must be 0.
    user().SetStar(static_cast<float>(box.starneed()));
    user().OpenStarBox("HOME", nullptr); // no reward window: granted at once
    // The same arithmetic as in the manager, with each share cut down separately; rounding to
    // nearest could give one reward too many.
    EXPECT_EQ(user().BlockRotate(), std::trunc(box.rwval() * bit));
    EXPECT_EQ(user().Magnet(), std::trunc((1 - bit) * box.rwval()));
    EXPECT_EQ(user().Star(), 0.0f);
}
} // namespace
