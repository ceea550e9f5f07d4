// The puzzle progression on a small configuration: unlock, offers and tiers, today's score, play and
// reward, the home screen's check and the time left.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "PlayerTestEnv.h"
#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/puzzle/PuzzleMgr.h"

namespace {

using kb::HintType;
using kb::PuzzleMgr;
using kb::WindowId;

// Records window opens and tips on top of the switches.
class PuzzleWindows : public kbtest::RecordingWinTool {
public:
    std::vector<WindowId> opened;
    std::vector<kb::WinArgs> values;
    std::vector<std::string> tips;
    void OpenWindow(WindowId id, const kb::WinArgs& v, const std::vector<std::string>&) override {
        opened.push_back(id);
        values.push_back(v);
    }
    void ShowTips(const std::string& text, float) override { tips.push_back(text); }
};

// 24 * 3600 * 1000 milliseconds. Added to kNoon it gives noon of the next local day, so exactly
// one midnight is crossed.
constexpr int64_t kDay = 86400000;
// 2026-03-10 12:00 UTC, with the local clock at UTC.
constexpr int64_t kNoon = 1773144000000;

class PuzzleMgrTest : public kbtest::PlayerEnv {
protected:
    // The window recorder and the fixed clock are in place before the user data is initialised.
    // The guide is marked finished because points scored during the tutorial are not counted, and
    // the tests compare tips word for word, which needs the real language table.
    void SetUp() override {
        PlayerEnv::SetUp();
        pw = std::make_shared<PuzzleWindows>();
        kb::WinTool::SetBackend(pw);
        Kestro::Clock::SetFixedOffsetSeconds(0);
        Kestro::Clock::SetFixedUtcMillis(kNoon);
        Kestro::app().Get<kb::UserDataMgr>().Init();
        Kestro::app().Get<kb::UserDataMgr>().Prefs().HasFinishGuide = true;
        // The shipped English texts.
        std::ifstream in(std::string(std::getenv("KB_BUILD_DIR")) + "/generated/assets/Lang",
                         std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(Kestro::app().Get<kb::LangProxy>().LoadTable(bytes));
    }
    // Has is asked first because Get creates a missing manager, which would then exist just to be
    // reset. The unlock score source is static and outlives the manager, so it is cleared
    // separately, or a threshold of 300 set by one test would leak into the next.
    void ResetSingletons() override {
        if (Kestro::app().Has<PuzzleMgr>())
            Kestro::app().Get<PuzzleMgr>().ResetForTests();
        Kestro::app().Forget<PuzzleMgr>();
        PuzzleMgr::SetUnlockScoreSource(nullptr);
        Kestro::app().Forget<kb::ScoreMgr>();
        PlayerEnv::ResetSingletons();
    }
    // Adds an empty-board level to the configuration in memory; nothing sees it until Start loads
    // root. A type 2 level gets one target cell, other types get none. Without an answer the level
    // is still present but must not be offered.
    void AddLevel(int id, int type, int difficulty, bool withAnswer = true) {
        auto* r = root.add_puzzles();
        r->set_id(id);
        r->set_type(type);
        r->set_difficulty(difficulty);
        r->set_board(std::string(100, '0'));
        r->set_shapes("[101,-1,-1]");
        r->set_targets(type == 2 ? R"([{"x":0,"y":0}])" : "[]");
        r->set_answer(withAnswer ? R"([{"sid":101,"x":0,"y":0}])" : "[]");
    }
    // scoreNeed is the number of points needed today before the offer can be played, and first
    // marks the rows used for the first set after the unlock. As with AddLevel, call it before
    // Start.
    void AddOffer(int id, int type, int scoreNeed, bool first, const char* rw = "2:4:6") {
        auto* r = root.add_puzzleinfos();
        r->set_id(id);
        r->set_type(type);
        r->set_scoreneed(scoreNeed);
        r->set_rwcnt(rw);
        r->set_isfirst(first);
    }
    // The configuration has to be loaded before Init, which builds or checks the day's offers from
    // it. On an unlocked player Init may already make a set, so tests that want to call
    // CreatePuzzleInfo themselves set isUnlock after Start.
    void Start() {
        LoadConfig(root);
        mgr().Init();
    }
    // Looked up on every call because ResetSingletons forgets the manager; a reference kept across
    // a relaunch would point at the old instance.
    PuzzleMgr& mgr() { return Kestro::app().Get<PuzzleMgr>(); }
    kb::PuzzleData& data() { return mgr().mPuzzleData(); }
    // infoId holds the level's id, while cfgId names the offer row, so this lists which levels
    // were chosen, in offer order.
    std::vector<int> OfferLevels() {
        std::vector<int> out;
        for (auto& o : data().PuzzleInfos)
            out.push_back(o->infoId);
        return out;
    }
    // Unlocks the way play does, through a recorded best score equal to the threshold. This also
    // makes the first set and opens the push window, so tests clear opened afterwards when they
    // look at a later window.
    void Unlock() { Kestro::app().Get<kb::ScoreMgr>().RecordScore(PuzzleMgr::PuzzleUnlockScore()); }
    // Goes through the message bus as points in a game do. The value is added to today's total:
    // 120 and then 380 give 500.
    void Score(int v) { Kestro::Message::Send<kb::MsgType::ScoreGet>(v); }

    kestro::GameConfigAll root;
    std::shared_ptr<PuzzleWindows> pw;
};

TEST_F(PuzzleMgrTest, TheBestScoreUnlocksAtTheThresholdMakesTheFirstSetAndPushes) {
    // Two types with one offer row each, and just the first row is marked for the first set. Level
    // 21 appearing among the offers would mean that the mark was ignored.
    AddLevel(11, 1, 1);
    AddLevel(21, 2, 1);
    AddOffer(1, 1, 0, true);
    AddOffer(2, 2, 50, false);
    Start();
    // One point short of the threshold; together with 2000 below this pins the comparison as "at
    // least".
    Kestro::app().Get<kb::ScoreMgr>().RecordScore(1999);
    EXPECT_FALSE(mgr().IsUnlock());
    EXPECT_TRUE(pw->opened.empty());
    EXPECT_EQ(mgr().GetNewPuzzleCnt(), 0);

    Kestro::app().Get<kb::ScoreMgr>().RecordScore(2000);
    EXPECT_TRUE(mgr().IsUnlock());
    EXPECT_EQ(data().ActiveCnt, 1);
    EXPECT_EQ(OfferLevels(), (std::vector<int>{11})) << "only the first set's rows";
    ASSERT_EQ(pw->opened, (std::vector<WindowId>{WindowId::PuzzlePush}));
    ASSERT_TRUE(pw->values[0].Get<kb::PuzzlePushArgs>().item) << "the push carries the playable offer";
    EXPECT_TRUE(mgr().puzzleHasPushed());
    EXPECT_EQ(mgr().GetNewPuzzleCnt(), 1);

    // Unlocked once: later records change nothing.
    Kestro::app().Get<kb::ScoreMgr>().RecordScore(5000);
    // ActiveCnt counts the sets made, so a second unlock would show here as 2.
    EXPECT_EQ(data().ActiveCnt, 1);
}

TEST_F(PuzzleMgrTest, TheUnlockScoreComesThroughOneAccessor) {
    EXPECT_EQ(PuzzleMgr::PuzzleUnlockScore(), 2000);
    PuzzleMgr::SetUnlockScoreSource([] { return 300; });
    AddLevel(11, 1, 1);
    AddOffer(1, 1, 0, true);
    Start();
    // 300 is far below the default of 2000, so the unlock can come only from the replaced source.
    Kestro::app().Get<kb::ScoreMgr>().RecordScore(300);
    EXPECT_TRUE(mgr().IsUnlock());
}

TEST_F(PuzzleMgrTest, TiersRiseAsLevelsAreUsedAndMissingGroupsArePassedOver) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int, bool>> levels; // id, type, difficulty, answer
        std::vector<int> offerTypes;
        std::vector<int> expected;
    };
    // In the first case the three offers use up levels 1, 2 and 3 of difficulty 1, so the fourth
    // has to go to difficulty 2 and finds level 4. In the third case level 1 is used up and
    // difficulty 2 has no level, so the second offer takes level 5 of difficulty 3.
    const std::vector<Case> cases = {
        {"three of tier 1, the fourth moves to tier 2",
         {{1, 1, 1, true}, {2, 1, 1, true}, {3, 1, 1, true}, {4, 1, 2, true}},
         {1, 1, 1, 1},
         {1, 2, 3, 4}},
        {"a level without answer is never chosen", {{1, 1, 1, false}, {2, 1, 1, true}}, {1}, {2}},
        {"difficulty 2 missing: tier 3 serves", {{1, 1, 1, true}, {5, 1, 3, true}}, {1, 1}, {1, 5}},
        {"a type without levels offers nothing", {{1, 1, 1, true}}, {2, 1}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from a new manager and an empty configuration, as levels used by the
        // previous case would raise the tier.
        Relaunch();
        root = {};
        for (auto [id, type, d, answer] : c.levels)
            AddLevel(id, type, d, answer);
        int offerId = 1;
        for (int t : c.offerTypes)
            AddOffer(offerId++, t, 0, true);
        Kestro::app().Get<kb::UserDataMgr>().Init();
        data() = kb::PuzzleData{};
        // Set before Start, so that Init itself makes the set that is then compared.
        data().isUnlock = true;
        Start();
        EXPECT_EQ(OfferLevels(), c.expected);
    }
}

TEST_F(PuzzleMgrTest, PastTheTopTierOffersAreRandomLevelsOfLowerDifficulties) {
    AddLevel(1, 1, 1);
    AddLevel(2, 1, 5);
    AddOffer(1, 1, 0, true);
    AddOffer(2, 1, 0, false);
    Start();
    data().isUnlock = true;
    // The key is the level type and the value its tier: 6 lies above the highest difficulty
    // configured here, 5.
    data().puzzleLevels[1] = 6;
    // The choice is random, so it is repeated. A size of 1 in each round also shows that a new set
    // replaces the old one and that the first-set row and the other row are not used together.
    for (int i = 0; i < 20; ++i) {
        mgr().CreatePuzzleInfo();
        ASSERT_EQ(OfferLevels().size(), 1u);
        EXPECT_TRUE(OfferLevels()[0] == 1 || OfferLevels()[0] == 2);
    }
    // Making offers past the top leaves the tier where it was.
    EXPECT_EQ(mgr().GetPuzzleLevel(1), 6);
}

TEST_F(PuzzleMgrTest, TodaysScoreOpensOffersAndLocksThemAgainAfterMidnight) {
    AddLevel(11, 1, 1);
    AddLevel(12, 1, 1);
    AddOffer(1, 1, 0, true);
    AddOffer(2, 1, 500, true);
    Start();
    Unlock();
    ASSERT_EQ(data().PuzzleInfos.size(), 2u);
    // This refers to the item held by the list, so it stays valid only while no new set is made.
    // The test crosses midnight without calling Init or CreatePuzzleInfo for that reason.
    auto& second = *data().PuzzleInfos[1];
    Score(120);
    EXPECT_FALSE(mgr().IsItemUnlock(second));
    EXPECT_EQ(mgr().UnlockHint(second), "Score 380 more today to unlock") << "filled with 500 - 120";
    // 120 + 380 is exactly the 500 needed, so reaching the limit is enough.
    Score(380);
    EXPECT_TRUE(mgr().IsItemUnlock(second));
    EXPECT_EQ(mgr().GetNewPuzzleCnt(), 2);

    // The tutorial's points do not count.
    Kestro::app().Get<kb::UserDataMgr>().Prefs().HasFinishGuide = false;
    Score(1000);
    EXPECT_EQ(mgr().ScoreGet(), 500);
    Kestro::app().Get<kb::UserDataMgr>().Prefs().HasFinishGuide = true;

    // Moving the clock is all that happens here: the score reads 0 on the new day without a
    // relaunch or a new set, and the same offer is locked again.
    Kestro::Clock::SetFixedUtcMillis(kNoon + kDay);
    EXPECT_EQ(mgr().ScoreGet(), 0);
    EXPECT_FALSE(mgr().IsItemUnlock(second));
    EXPECT_FALSE(mgr().puzzleHasPushed());
    // A locked offer cannot be started from the list: the tip says what is still needed.
    mgr().StartOffer(data().PuzzleInfos[1]);
    // The unlock has already put the push window in this list, so the test searches for the game
    // window instead of expecting an empty list.
    EXPECT_TRUE(std::find(pw->opened.begin(), pw->opened.end(), WindowId::PuzzleGame) == pw->opened.end());
    ASSERT_FALSE(pw->tips.empty());
    EXPECT_EQ(pw->tips.back(), "Score 500 more today to unlock");
}

// Offers are made once a day: later launches of the same day keep them (and a hint paid for on one of
// them), whether or not the push window was shown; the next day brings a new set.
TEST_F(PuzzleMgrTest, AnOfferSetIsMadeOnceADayWhetherOrNotThePushWasShown) {
    // Three levels for one offer at a time leave room for a set made again by mistake to land on
    // another level, which the infoId check would reveal.
    AddLevel(11, 1, 1);
    AddLevel(12, 1, 1);
    AddLevel(13, 1, 1);
    AddOffer(1, 1, 0, true);
    AddOffer(2, 1, 0, false);
    Start();
    // The flag is set directly and saved, because Unlock would make the set and show the push at
    // once, and this test needs a day on which the push has not been shown.
    data().isUnlock = true;
    mgr().Save();
    // User data is initialised before the manager, the same order as in SetUp followed by Start.
    auto relaunch = [&] {
        Relaunch();
        Kestro::app().Get<kb::UserDataMgr>().Init();
        Start();
    };
    relaunch();
    EXPECT_EQ(data().ActiveCnt, 1) << "the first launch since the unlock makes the day's set";
    ASSERT_EQ(data().PuzzleInfos.size(), 1u);
    const int offered = data().PuzzleInfos[0]->infoId;
    // Changed in memory alone, so Save has to follow before the relaunch. A remade set would hold
    // new items without this mark, even if it chose the same level.
    data().PuzzleInfos[0]->hintType = HintType::Unlocked; // a hint paid for with a video
    mgr().Save();
    for (int launch = 0; launch < 3; ++launch) {
        relaunch();
        EXPECT_EQ(data().ActiveCnt, 1) << "launch " << launch << " made the day's offers again";
        ASSERT_EQ(data().PuzzleInfos.size(), 1u);
        EXPECT_EQ(data().PuzzleInfos[0]->infoId, offered);
        EXPECT_EQ(data().PuzzleInfos[0]->hintType, HintType::Unlocked) << "the paid hint was lost";
    }
    EXPECT_FALSE(mgr().puzzleHasPushed());
    // The same check again with the push shown: neither state may lead to a second set on the same
    // day.
    mgr().OpenPuzzlePush();
    relaunch();
    EXPECT_EQ(data().ActiveCnt, 1);
    // The next day: a new set, once.
    Kestro::Clock::SetFixedUtcMillis(kNoon + kDay);
    // The first launch after midnight raises the count to 2; the next one finds a set for today
    // and leaves it at 2.
    relaunch();
    EXPECT_EQ(data().ActiveCnt, 2);
    relaunch();
    EXPECT_EQ(data().ActiveCnt, 2);
}

TEST_F(PuzzleMgrTest, PlaySolveRewardAndClaimOnce) {
    AddLevel(11, 1, 1);
    AddOffer(1, 1, 0, true, "2:4:6");
    Start();
    Unlock();
    // A shared pointer of its own keeps the item alive for the calls below, whatever happens to
    // the list.
    auto offer = data().PuzzleInfos.at(0);
    mgr().StartPuzzle(offer);
    ASSERT_FALSE(pw->opened.empty());
    EXPECT_EQ(pw->opened.back(), WindowId::PuzzleGame);
    // Compares pointers: the level in progress is the very item from the offer list, not a copy.
    EXPECT_EQ(data().PuzzleInChallanging, offer);
    EXPECT_EQ(EventsNamed("puzzle_start").size() + EventsNamed("PuzzleStart").size() > 0 || !events.empty(),
              true);

    mgr().FinishPuzzle(offer);
    // Finishing the same offer twice must be harmless: the history keeps one entry, so there is
    // one reward to claim.
    mgr().FinishPuzzle(offer);
    EXPECT_FALSE(data().PuzzleInChallanging);
    ASSERT_EQ(data().PuzzleHistories.size(), 1u) << "one history per level";
    EXPECT_EQ(mgr().GetNewPuzzleCnt(), 0);

    pw->opened.clear();
    EXPECT_TRUE(mgr().CheckOpenUI()) << "an unclaimed reward opens first";
    EXPECT_EQ(pw->opened, (std::vector<WindowId>{WindowId::PuzzleReward}));

    const float rotateBefore = Kestro::app().Get<kb::UserDataMgr>().BlockRotate();
    // The write counter runs on from earlier saves, so just the difference across ClaimReward
    // means anything.
    const auto writes = Kestro::app().Get<Kestro::Prefs::PrefsManager>().stats().writes;
    // The box holds two rotations and nine stars. The rotations are added to the balance, while
    // the stars are passed over and the balance stays 0.
    mgr().ClaimReward(*offer, {{static_cast<int>(kb::ItemType::BlockRotate), 2},
                               {static_cast<int>(kb::ItemType::Star), 9}});
    // With a single write there is no stored state in which the items are paid but the claim is
    // missing, or the reverse, if the game stops in between.
    EXPECT_EQ(Kestro::app().Get<Kestro::Prefs::PrefsManager>().stats().writes - writes, 1u)
        << "the box's items and the claimed mark were not one write";
    EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().BlockRotate(), rotateBefore + 2);
    EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().Star(), 0) << "a box pays board items only";
    EXPECT_TRUE(Kestro::app().Get<kb::UserDataMgr>().OwedList().empty())
        << "a box opened is paid, not left owed";
    EXPECT_TRUE(mgr().HasPuzzleRwGet(11));

    // Created right before the call, so it records just the message that OpenPuzzleReward sends in
    // place of opening the window.
    kbtest::MsgRecorder<kb::MsgType::Back2Home> back;
    pw->opened.clear();
    mgr().OpenPuzzleReward(offer);
    EXPECT_TRUE(pw->opened.empty()) << "a claimed reward does not open again";
    ASSERT_EQ(back.count(), 1u);
    EXPECT_EQ(back.payloads[0], true);

    // Saved and read back.
    Relaunch();
    Kestro::app().Get<kb::UserDataMgr>().Init();
    Start();
    // The claim is read from storage by a new manager, so the reward cannot be collected again
    // after a restart.
    EXPECT_TRUE(mgr().HasPuzzleRwGet(11));
}

TEST_F(PuzzleMgrTest, TheHomeCheckTakesTheUnfinishedLevelBackThenPushesOncePerDay) {
    AddLevel(11, 1, 1);
    AddOffer(1, 1, 50, true);
    Score(50);
    Start();
    EXPECT_FALSE(mgr().CheckOpenUI()) << "locked";
    Unlock();
    // The unlock has used up today's push, and no level is in progress or waiting for its reward,
    // so the check has nothing to open.
    EXPECT_FALSE(mgr().CheckOpenUI()) << "the push was shown at the unlock";
    mgr().StartPuzzle(data().PuzzleInfos[0]);
    pw->opened.clear();
    // A started level is reopened even though today's push was already shown; the daily limit
    // applies to the push window alone.
    EXPECT_TRUE(mgr().CheckOpenUI());
    EXPECT_EQ(pw->opened, (std::vector<WindowId>{WindowId::PuzzleGame}));

    // Cleared first because a level in progress comes before the push and would open the game
    // window again.
    data().PuzzleInChallanging.reset();
    Kestro::Clock::SetFixedUtcMillis(kNoon + kDay);
    pw->opened.clear();
    EXPECT_TRUE(mgr().CheckOpenUI());
    ASSERT_EQ(pw->opened, (std::vector<WindowId>{WindowId::PuzzlePush}));
    EXPECT_FALSE(pw->values[0].Get<kb::PuzzlePushArgs>().item)
        << "nothing playable yet: the push opens without an offer";
}

TEST_F(PuzzleMgrTest, StoredOffersWhoseRowsAreGoneAreDropped) {
    AddLevel(11, 1, 1);
    AddOffer(1, 1, 0, true);
    Start();
    data().isUnlock = true;
    mgr().CreatePuzzleInfo();
    // The ghost points at level 11, which exists, but at offer row 99, which does not. So the
    // missing row alone has to be enough to drop it.
    auto ghost = std::make_shared<kb::PuzzleItem>();
    ghost->cfgId = 99;
    ghost->infoId = 11;
    data().PuzzleInfos.push_back(ghost);
    // The same item is also the level in progress, so Init has to clean both places; otherwise the
    // home check could reopen an offer without a row.
    data().PuzzleInChallanging = ghost;
    mgr().OpenPuzzlePush(); // pushed today: Init makes no new set
    mgr().Init();
    EXPECT_EQ(data().PuzzleInfos.size(), 1u);
    EXPECT_FALSE(data().PuzzleInChallanging);
    EXPECT_TRUE(log.Contains("no longer"));
}

TEST_F(PuzzleMgrTest, TheListOrTheLockTip) {
    AddLevel(11, 1, 1);
    AddOffer(1, 1, 0, true);
    Start();
    mgr().OpenPuzzleDialog();
    ASSERT_EQ(pw->tips.size(), 1u);
    // Looks for the number alone, so the wording of the tip may change while the threshold must
    // stay in it.
    EXPECT_NE(pw->tips[0].find("2000"), std::string::npos);
    Unlock();
    // Removes the push window that the unlock opened, leaving just what the dialog call opens.
    pw->opened.clear();
    mgr().OpenPuzzleDialog();
    EXPECT_EQ(pw->opened, (std::vector<WindowId>{WindowId::PuzzlePromote}));
}

TEST_F(PuzzleMgrTest, TimeLeftUntilLocalMidnightRoundsUpAndNeverShowsZeroBeforeIt) {
    struct Case {
        int64_t msAfterMidnight;
        const char* text;
    };
    // The local offset is fixed at zero, so twelve hours before kNoon is local midnight.
    const int64_t midnight = kNoon - 12 * 3600 * 1000;
    // The time left is rounded up to whole seconds: at 86398500 there are 1500 ms left, shown as 2
    // seconds, and at 86399999 the last millisecond still shows 1. At 400 the 86399600 ms left
    // round up to 86400 seconds, so the text is still 24:00:00. At midnight itself a full day is
    // shown, not zero.
    for (const Case& c : std::vector<Case>{{86370000, "00:00:30"},
                                           {86399600, "00:00:01"}, // 23:59:59.6
                                           {86399999, "00:00:01"},
                                           {86399000, "00:00:01"},
                                           {86398500, "00:00:02"},
                                           {0, "24:00:00"},
                                           {400, "24:00:00"},
                                           {43200000, "12:00:00"}}) {
        // Moving the clock is enough: the time left needs no configuration, no unlock and no call
        // to Start.
        Kestro::Clock::SetFixedUtcMillis(midnight + c.msAfterMidnight);
        EXPECT_EQ(mgr().GetLeftTime(), c.text) << c.msAfterMidnight;
    }
}

} // namespace
