/*
 * Exercises the game manager end to end: starting, restarting and switching modes, going through
 * the tutorial, and coming back after a relaunch. State is reached through the app's singleton
 * registry, so one test step sees what an earlier one left in the manager, the preferences, the
 * block factory and the guide steps. The usual path is to set the mode, start the game, change the
 * score, slots or cells, then relaunch or restart and read them back. Tutorial tests must load
 * their guide table before starting, because the start picks the step.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "defs/App.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PlayerTestEnv.h"

namespace {
using kb::BlockGameMgr;
using kb::BlockType;
using kb::GameType;
using kb::HighScoreType;
using kb::UserDataMgr;

class BlockGameMgrTest : public kbtest::PlayerEnv {
protected:
    // The guide steps hook is set on the class, not on an instance, so forgetting the manager
    // would not clear it; it needs its own reset or it would carry over into the next test. The
    // base class resets its own singletons last.
    void ResetSingletons() override {
        Kestro::app().Forget<BlockGameMgr>();
        BlockGameMgr::SetGuideSteps(nullptr);
        Kestro::app().Forget<kb::ScoreMgr>();
        PlayerEnv::ResetSingletons();
    }
    void Wire() {}
    size_t windowOpens() const { return windows->switches.size(); }
    BlockGameMgr& mgr() { return Kestro::app().Get<BlockGameMgr>(); }
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller carries
    // on with its next line. The size checks come first to keep the loops from reporting on a
    // board of the wrong shape.
    static void ExpectEmptyBoard(const kb::BlockBoard& board) {
        ASSERT_EQ(board.size(), 10u);
        for (const auto& row : board) {
            ASSERT_EQ(row.size(), 10u);
            for (const auto& cell : row) {
                EXPECT_EQ(cell.life, 0);
                EXPECT_EQ(cell.icon, "");
                EXPECT_EQ(cell.type, BlockType::empty);
            }
        }
    }
};

TEST_F(BlockGameMgrTest, AProfileWithoutSavedGamesGetsOneInNormalMode) {
    Kestro::app().Get<UserDataMgr>().Prefs();
    EXPECT_FALSE(Kestro::app().Get<UserDataMgr>().Prefs().mGameData);
    // First use of the manager creates the record: mGameData was null just above, and the stored
    // text below already holds gameType 0 with an empty map. Reading mSingleGameData does not add
    // a game to that map.
    EXPECT_EQ(mgr().gameType(), GameType::Normal);
    EXPECT_EQ(mgr().highScoreType, HighScoreType::None);
    EXPECT_FALSE(mgr().mSingleGameData());
    auto stored = Kestro::app().Get<UserDataMgr>().GetValue("GamePrefs", "");
    EXPECT_NE(stored.find(R"("mGameData":{"gameType":0,"gameDataDic":{}})"), std::string::npos);

    // A stored record without its map gets one when a game is stored.
    mgr().mGameData()->gameDataDic.reset();
    // The setter has to cope with a null map here, since the line above dropped it.
    mgr().SetmSingleGameData(std::make_shared<kb::SingleGameData>());
    EXPECT_TRUE(mgr().mSingleGameData());
}

TEST_F(BlockGameMgrTest, ModesKeepTheirOwnGames) {
    Wire();
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
    mgr().StartGame();
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
    ASSERT_EQ(windowOpens(), 1u);
    EXPECT_EQ(windows->switches[0].package, "Game");
    EXPECT_EQ(windows->switches[0].id, kb::WindowId::GAME);
    EXPECT_EQ(Kestro::app().Get<kb::BlockFactory>().GetGameType(), GameType::Normal);
    EXPECT_EQ(EventsNamed("Level_Start").size(), 1u);
    (*mgr().puzzlePanelLst())[2][7].type = BlockType::normal;
    (*mgr().puzzlePanelLst())[2][7].life = 1;
    mgr().Setscore(140);
    // The order is slot 0, slot 1, slot 2, holder, and -1 means nothing is there: shape 5 waits in
    // slot 0, slot 1 is used up, 12 is in slot 2 and 3 is in the holder.
    mgr().SyncPrepareBlock({5, -1, 12, 3});

    // Switching the mode selects another saved game. The Hell game must begin with an empty board
    // and score 0 although the Normal one holds 140 points and a filled cell.
    mgr().SetgameType(GameType::Hell);
    mgr().StartGame();
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
    EXPECT_EQ(Kestro::app().Get<kb::BlockFactory>().GetGameType(), GameType::Hell);
    EXPECT_EQ(mgr().score(), 0);
    mgr().Setscore(9);
    mgr().SyncPrepareBlock({1, 2, 3, -1});

    // From here the values can only come from storage. The cell at [2][7] was written straight
    // through the returned list, without a setter of its own, and must still come back.
    Relaunch();
    Wire();
    mgr().SetgameType(GameType::Normal);
    mgr().StartGame();
    EXPECT_EQ(mgr().score(), 140);
    EXPECT_EQ(mgr().highScoreType, HighScoreType::None);
    EXPECT_EQ(*mgr().puzzlePrepareList(), (kb::SlotList{5, -1, 12, 3}));
    EXPECT_EQ((*mgr().puzzlePanelLst())[2][7].type, BlockType::normal);
    // The mirrored cell must be empty, which shows that row 2, column 7 was not read back with its
    // indices swapped.
    EXPECT_EQ((*mgr().puzzlePanelLst())[7][2].type, BlockType::empty);
    EXPECT_EQ(Kestro::app().Get<kb::BlockFactory>().GetGameType(), GameType::Normal);
    mgr().SetgameType(GameType::Hell);
    // No StartGame in between: changing the mode is enough to reach the other game's score.
    EXPECT_EQ(mgr().score(), 9);
}

TEST_F(BlockGameMgrTest, RestartLeavesAnEmptyBoardNoScoreAndNoSlots) {
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
    mgr().StartGame();
    mgr().Setscore(77);
    mgr().SyncPrepareBlock({4, 4, 4, -1});
    (*mgr().puzzlePanelLst())[0][0].type = BlockType::normal;
    // Taken before the restart so the two lists can be compared by identity afterwards, not just
    // by content.
    auto sameList = mgr().puzzlePanelLst();
    mgr().RestartGame();
    EXPECT_EQ(mgr().score(), 0);
    EXPECT_TRUE(mgr().puzzlePrepareList()->empty());
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
    EXPECT_EQ(sameList, mgr().puzzlePanelLst()); // refilled in place
    EXPECT_EQ(mgr().highScoreType, HighScoreType::None);
    // The reset must have been saved too; otherwise the 77 points or the filled corner would
    // return here.
    Relaunch();
    EXPECT_EQ(mgr().score(), 0);
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
}

TEST_F(BlockGameMgrTest, TheTutorialWalksItsStepsThenLeavesAFreshNormalGame) {
    kestro::GameConfigAll root;
    for (int id : {1, 2}) {
        auto* g = root.add_guides();
        g->set_id(id);
        std::string board(100, '0');
        // The board text is row by row, ten digits to a row, so index 91 is row 9, column 1 for
        // step 1 and index 92 is column 2 for step 2. The digit becomes the cell's life, hence the
        // 2 expected below.
        board[10 * 9 + id] = '2';
        g->set_board(board);
        g->set_shapes(id == 1 ? "[5,-1,-1]" : "[7,8,9,-1]");
    }
    LoadConfig(root);
    Wire();
    // A normal game in progress from before must not be touched by the tutorial.
    mgr().SetmSingleGameData(std::make_shared<kb::SingleGameData>());
    mgr().Setscore(0);

    mgr().SetgameType(GameType::Guide);
    mgr().StartGame();
    ASSERT_TRUE(mgr().CurrendGuide);
    EXPECT_EQ(mgr().CurrendGuide->id, 1);
    EXPECT_EQ((*mgr().puzzlePanelLst())[9][1].life, 2);
    EXPECT_EQ((*mgr().puzzlePanelLst())[9][1].type, BlockType::normal);
    EXPECT_EQ(*mgr().puzzlePrepareList(), (kb::SlotList{5, -1, -1}));
    EXPECT_EQ(mgr().puzzlePanelLst(), mgr().CurrendGuide->board); // the step's own list
    EXPECT_EQ(EventsNamed("Guide_Show").size(), 1u);

    // Step 1 half played, then left for the home screen and entered again with Play: step 1 once more,
    // as it is defined, and not counted as passed.
    (*mgr().puzzlePanelLst())[0][0].type = BlockType::normal;
    (*mgr().puzzlePanelLst())[0][0].life = 1;
    mgr().StartGame();
    ASSERT_TRUE(mgr().CurrendGuide);
    EXPECT_EQ(mgr().CurrendGuide->id, 1);
    EXPECT_EQ((*mgr().puzzlePanelLst())[0][0].type, BlockType::empty) << "the half-played board came back";
    EXPECT_EQ((*mgr().puzzlePanelLst())[9][1].life, 2);
    EXPECT_EQ(*mgr().puzzlePrepareList(), (kb::SlotList{5, -1, -1}));
    EXPECT_TRUE(EventsNamed("Guide_Pass").empty());

    // Moving on finishes the current step first, which is what reports Guide_Pass for guide_1, and
    // then shows step 2. The tutorial flag stays false while a step remains.
    mgr().ShowNextGuide();
    EXPECT_EQ(mgr().CurrendGuide->id, 2);
    EXPECT_EQ(*mgr().puzzlePrepareList(), (kb::SlotList{7, 8, 9, -1}));
    ASSERT_EQ(EventsNamed("Guide_Pass").size(), 1u);
    EXPECT_EQ(std::get<std::string>(*EventsNamed("Guide_Pass")[0]->params.Find("source")), "guide_1");
    EXPECT_FALSE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);

    // With no step left, the same call ends the tutorial: the current step becomes null, the flag
    // is set and the mode returns to Normal with an empty board.
    mgr().ShowNextGuide();
    EXPECT_FALSE(mgr().CurrendGuide);
    EXPECT_TRUE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);
    EXPECT_EQ(mgr().gameType(), GameType::Normal);
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
    EXPECT_EQ(mgr().score(), 0);
    EXPECT_EQ(EventsNamed("Guide_Pass").size(), 2u);

    Relaunch();
    EXPECT_TRUE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);
    EXPECT_EQ(mgr().gameType(), GameType::Normal);
}

// The finished steps live in memory only: the app ended (or killed) mid-tutorial begins it again at its
// first step, from that step's own board, whatever step it had reached.
TEST_F(BlockGameMgrTest, ATutorialLeftMidWayBeginsAgainAtItsFirstStepAfterARelaunch) {
    kestro::GameConfigAll root;
    for (int id : {1, 2, 3}) {
        auto* g = root.add_guides();
        g->set_id(id);
        std::string board(100, '0');
        board[10 * 9 + id] = '1';
        g->set_board(board);
        g->set_shapes("[5,-1,-1]");
    }
    LoadConfig(root);
    // ResetSingletons does not drop the guide manager, so its list of finished steps has to be
    // forgotten by hand to imitate a new process. The table is loaded again before StartGame looks
    // for a step. The result is the step's id, or -1 if there is none, so a missing step fails the
    // comparison instead of dereferencing null.
    auto relaunchInto = [&] {
        NextFrame();
        Relaunch();
        Kestro::app().Forget<kb::BlockGuideMgr>(); // nothing of the tutorial stays in memory
        LoadConfig(root);
        mgr().SetgameType(GameType::Guide);
        mgr().StartGame();
        return mgr().CurrendGuide ? mgr().CurrendGuide->id : -1;
    };
    // Three probes tell the boards apart: [9][1] is filled only by step 1, [9][2] only by step 2,
    // and [0][0] only by the half-played move made below.
    auto onStepOnesBoard = [&] {
        return (*mgr().puzzlePanelLst())[9][1].type == BlockType::normal &&
               (*mgr().puzzlePanelLst())[9][2].type == BlockType::empty &&
               (*mgr().puzzlePanelLst())[0][0].type == BlockType::empty;
    };
    mgr().SetgameType(GameType::Guide);
    mgr().StartGame();
    ASSERT_EQ(mgr().CurrendGuide->id, 1);
    (*mgr().puzzlePanelLst())[0][0] = kb::BlockInfo{1, "", BlockType::normal};
    EXPECT_EQ(relaunchInto(), 1) << "half played";
    EXPECT_TRUE(onStepOnesBoard());

    mgr().FinishCurrentGuide(); // the placement that meets step 1's goal
    // Step 1 is already finished at this point, so this call must advance to step 2 without
    // reporting the pass a second time; the count of 1 at the end depends on it.
    mgr().ShowNextGuide();
    EXPECT_EQ(mgr().CurrendGuide->id, 2);
    EXPECT_EQ(relaunchInto(), 1) << "step 1 was done in the run that ended";
    EXPECT_TRUE(onStepOnesBoard());
    EXPECT_EQ(EventsNamed("Guide_Pass").size(), 1u) << "a step passes once, when its goal is met";
}

// No guide table is loaded, so the start finds no step and must fall through to the same ending as
// a completed tutorial, rather than leave the mode at Guide with nothing to show.
TEST_F(BlockGameMgrTest, WithoutTutorialStepsStartingTheTutorialEndsItAtOnce) {
    mgr().SetgameType(GameType::Guide);
    mgr().StartGame();
    EXPECT_TRUE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);
    EXPECT_EQ(mgr().gameType(), GameType::Normal);
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
}

} // namespace

namespace {

// A board on screen keeps pointing at the saved records; the restart after a game over must leave
// them where they are (a fresh vector would leave the cells pointing into freed memory).
TEST_F(BlockGameMgrTest, ARestartKeepsTheRecordsABoardPointsAt) {
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
    mgr().StartGame();
    auto board = mgr().puzzlePanelLst();
    kb::BlockInfo* cell = &(*board)[4][6];
    cell->type = BlockType::disable;
    cell->life = 1;
    mgr().RestartGame();
    EXPECT_EQ(&(*mgr().puzzlePanelLst())[4][6], cell);
    EXPECT_EQ(cell->type, BlockType::empty); // read through the old pointer: valid and reset
    EXPECT_EQ(cell->life, 0);

    // A board of the wrong size is rebuilt whole.
    board->resize(3);
    // Shrinking to three rows destroyed row 4, so the cell pointer dangles from here on and must
    // not be read again. The check goes through the manager's list instead.
    mgr().RestartGame();
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
}

TEST_F(BlockGameMgrTest, TheBoardAndSlotListAreNeverNull) {
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
    // No game has been started, so the two getters below must supply their own defaults: a full 10
    // by 10 board, but a slot list with no entries rather than four of -1.
    EXPECT_FALSE(mgr().mSingleGameData());
    ASSERT_TRUE(mgr().puzzlePanelLst());
    ExpectEmptyBoard(*mgr().puzzlePanelLst());
    ASSERT_TRUE(mgr().puzzlePrepareList());
    EXPECT_TRUE(mgr().puzzlePrepareList()->empty());
    // Storing null must not make a later read return null; the getters have to fill the gap again.
    mgr().SetpuzzlePanelLst(nullptr);
    mgr().SetpuzzlePrepareList(nullptr);
    EXPECT_TRUE(mgr().puzzlePanelLst());
    EXPECT_TRUE(mgr().puzzlePrepareList());
}

TEST_F(BlockGameMgrTest, TheTutorialStepKeepsItsSlotsAndTheNextGameDrawsEndlessShapes) {
    Kestro::app().Forget<kb::BlockGuideMgr>(); // finished steps are kept in memory only
    kestro::GameConfigAll root;
    auto* g = root.add_guides();
    g->set_id(1);
    std::string board(100, '0');
    board[95] = '1';
    g->set_board(board);
    g->set_shapes("[5,-1,-1]");
    LoadConfig(root);
    mgr().SetgameType(GameType::Guide);
    mgr().StartGame();
    EXPECT_EQ(Kestro::app().Get<kb::BlockFactory>().GetGameType(), GameType::Guide);
    // Kept to show that syncing the slots gives the game a list of its own. If it wrote into the
    // step's list, replaying the step would begin with {-1, -1, -1, 5} instead of {5, -1, -1}.
    auto stepShapes = mgr().CurrendGuide->shapes;
    mgr().SyncPrepareBlock({-1, -1, -1, 5}); // the shape parked in the holder
    EXPECT_EQ(*stepShapes, (kb::SlotList{5, -1, -1}));
    EXPECT_EQ(*mgr().puzzlePrepareList(), (kb::SlotList{-1, -1, -1, 5}));

    mgr().ShowNextGuide(); // the last step: the tutorial ends
    EXPECT_TRUE(Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide);
    // The test does not start another game itself: ending the tutorial must already switch the
    // factory from Guide to Normal, or the next shapes would be drawn under the tutorial's mode.
    EXPECT_EQ(Kestro::app().Get<kb::BlockFactory>().GetGameType(), GameType::Normal);
}

} // namespace
