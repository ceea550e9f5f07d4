// The game session over the headless board: what it does around a turn (points, items, saving, the
// end of the game and the puzzle goal), returned as values.
#include <random>

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "defs/App.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/GameSession.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PlayerTestEnv.h"
#include "rules/player/UserDataMgr.h"

using kb::BlockGameMgr;
using kb::BlockType;
using kb::GameSession;
using kb::Placement;
using kb::SessionResult;
using kb::TurnResult;
using kb::UserDataMgr;

namespace {

// Drives a GameSession over a real board, three slots and a holder, and checks each turn twice: in
// the SessionResult it returns and in what the BlockGameMgr, ScoreMgr and UserDataMgr singletons
// hold afterwards. SetUp leaves a restarted normal game with the tutorial marked finished. A test
// then lays out the saved board and slot list, starts the session on them, and plays. Because the
// state lives in singletons, it has to be dropped between tests.
class GameSessionTest : public kbtest::PlayerEnv {
protected:
    void SetUp() override {
        PlayerEnv::SetUp();
        Kestro::LogUtil::SetQuiet(true);
        kbtest::LoadTables();
        Kestro::app().Get<kb::BlockFactory>().SetGameType(kb::GameType::Normal);
        // With this flag false the session can enter tutorial mode, where placements add no
        // points, so the scoring tests depend on it being true.
        Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
        Kestro::app().Get<BlockGameMgr>().SetgameType(kb::GameType::Normal);
        Kestro::app().Get<BlockGameMgr>().RestartGame();
    }
    void TearDown() override {
        Kestro::app().Forget<kb::BlockFactory>();
        PlayerEnv::TearDown();
        Kestro::LogUtil::SetQuiet(false);
    }
    // Forgets the game's own singletons and clears the guide steps before handing over to the base
    // class for the player's.
    void ResetSingletons() override {
        Kestro::app().Forget<BlockGameMgr>();
        BlockGameMgr::SetGuideSteps(nullptr);
        Kestro::app().Forget<kb::ScoreMgr>();
        PlayerEnv::ResetSingletons();
    }
    // The endless game with a board picture ('#' filled) and [slot 0, slot 1, slot 2, holder].
    SessionResult Endless(const std::vector<std::string>& picture, const std::vector<int>& slotIds) {
        // Writes the picture straight into the manager's saved rows, so the session starts as if
        // resuming that game. Rows are indexed [y][x]. A '.' or a missing row leaves the saved
        // cell as it is rather than clearing it.
        auto& mgr = Kestro::app().Get<BlockGameMgr>();
        auto& rows = *mgr.puzzlePanelLst();
        for (size_t y = 0; y < picture.size(); ++y)
            for (size_t x = 0; x < picture[y].size(); ++x)
                if (picture[y][x] == '#')
                    rows[y][x] = kb::BlockInfo{1, "", BlockType::normal, 2};
        // Must come before StartEndless, which is given no list and takes the shapes from the
        // manager. A -1 leaves that place empty.
        mgr.SyncPrepareBlock(slotIds);
        return session.StartEndless({&slots[0], &slots[1], &slots[2]}, &holder);
    }
    // Has to be declared before session: members are initialised in declaration order, and session
    // is constructed from the panel.
    kb::GamePanel panel;
    GameSession session{panel};
    std::array<kb::BlockCreater, 3> slots;
    kb::BlockTemp holder;
};

TEST_F(GameSessionTest, APlacementScoresRecordsAndSavesTheSlots) {
    Endless({"#########."}, {101, 101, -1, -1});
    const SessionResult r = session.Play(Placement{0, {9, 0}, 0});
    ASSERT_EQ(r.turn.kind, TurnResult::Kind::Placed);
    // The single fills (9, 0) and completes row 0: one point for each of the 10 cleared cells,
    // plus the value of the placed shape.
    const int points = 10 + Kestro::app().Get<kb::BlockFactory>().GetShapeInfo(101)->value;
    EXPECT_EQ(r.score.added, points);
    EXPECT_EQ(r.score.total, points);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), points);
    EXPECT_EQ(r.score.highScore, kb::HighScoreType::LifeHighScore);
    EXPECT_EQ(Kestro::app().Get<kb::ScoreMgr>().LifeHighScore(), points);
    // Slot 0 is saved as used. Slot 1 still holds its single, so no refill happens and the list
    // keeps its gap.
    EXPECT_EQ(*Kestro::app().Get<BlockGameMgr>().puzzlePrepareList(), (kb::SlotList{-1, 101, -1, -1}));
    EXPECT_FALSE(r.stuck);
    // A refused placement changes nothing and adds nothing.
    const SessionResult refused = session.Play(Placement{1, {0, 5}, 3});
    // Cell (0, 5) is free and slot 1 is occupied, so it is the last value, 3 instead of 0, that
    // gets this placement refused.
    EXPECT_FALSE(refused.turn);
    EXPECT_EQ(refused.score.added, 0);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), points);
}

TEST_F(GameSessionTest, TheTutorialAddsNoPointsAndNeverEnds) {
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = false;
    Endless({"#########."}, {101, -1, -1, -1});
    session.SyncTutorialMode();
    EXPECT_TRUE(session.TutorialRunning());
    // A tutorial board accepts only highlighted cells, so without this the placement below would
    // be refused.
    panel.Cell(9, 0).SetHighlight(true); // the answer's cell
    const SessionResult r = session.Play(Placement{0, {9, 0}, 0});
    ASSERT_TRUE(r.turn);
    EXPECT_EQ(r.score.added, 0);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
    // The only shape has just been used, which in an endless game would refill all three slots.
    EXPECT_FALSE(r.turn.refilled); // the tutorial's shapes are its own
    EXPECT_FALSE(r.stuck);
}

TEST_F(GameSessionTest, AStuckBoardEndsTheGameAndTurnsKeepItOpen) {
    // A chequered board: the square fits nowhere, its turn neither.
    std::vector<std::string> chequer;
    // Cells with an odd x + y are filled, so no two free cells share an edge and the 2x2 square
    // has no place.
    for (int y = 0; y < 10; ++y) {
        std::string row;
        for (int x = 0; x < 10; ++x)
            row += (x + y) % 2 ? '#' : '.';
        chequer.push_back(row);
    }
    const SessionResult start = Endless(chequer, {9, 9, -1, -1}); // two greyed: parking one brings nothing
    EXPECT_TRUE(start.stuck);
    EXPECT_TRUE(session.SetRotateMode(true).stuck); // with no rotate item the mode stays off
    EXPECT_FALSE(panel.IsRotateMode());
    // A bar fits nowhere as it lies, but turned it does: with the rotate item on, the game goes on.
    Kestro::app().Get<UserDataMgr>().ChangeRotate(1, "test");
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    for (auto& row : *mgr.puzzlePanelLst())
        for (auto& c : row)
            c = kb::BlockInfo{1, "", BlockType::normal, 1};
    // Frees (0, 0), (0, 1) and (0, 2) on an otherwise full board: a gap one cell wide and three
    // high, which takes the three-cell bar upright but not lying flat.
    for (int y = 0; y < 3; ++y)
        (*mgr.puzzlePanelLst())[static_cast<size_t>(y)][0] = kb::BlockInfo{};
    mgr.SyncPrepareBlock({3, 3, -1, -1});
    EXPECT_TRUE(session.StartEndless({&slots[0], &slots[1], &slots[2]}, &holder).stuck);
    const SessionResult on = session.SetRotateMode(true);
    EXPECT_TRUE(panel.IsRotateMode());
    EXPECT_FALSE(on.stuck);
    // Leaving rotate mode judges the board again with the bars as they lie, so the same position
    // is stuck once more.
    EXPECT_TRUE(session.SetRotateMode(false).stuck);
}

TEST_F(GameSessionTest, TheMagnetIsSpentAndAppliedInOneStep) {
    auto& user = Kestro::app().Get<UserDataMgr>();
    // The block at (0, 4) falls to (0, 9), the one gap in row 9, so a single magnet both moves a
    // cell and clears a line.
    const std::vector<std::string> board = {"", "", "", "", "#", "", "", "", "", ".#########"};
    Endless(board, {101, -1, -1, -1});
    SessionResult none = session.Magnet();
    EXPECT_TRUE(none.noMagnet);
    EXPECT_EQ(panel.Cell(0, 4).curType(), BlockType::normal); // nothing moved without an item

    user.ChangeMagnet(1, "test");
    const SessionResult r = session.Magnet();
    ASSERT_EQ(r.magnet.size(), 1u);
    EXPECT_EQ(r.magnet[0], (kb::MagnetMove{{0, 4}, {0, 9}}));
    EXPECT_EQ(user.Magnet(), 0);
    EXPECT_EQ(r.turn.board.lines.size(), 1u); // the fall completed row 9
    // Ten cleared cells and nothing else, since no shape was placed.
    EXPECT_EQ(r.score.added, 10);
    EXPECT_EQ(panel.Cell(0, 9).curType(), BlockType::empty);

    user.ChangeMagnet(1, "test");
    // The cleared row left the board empty, so there is no cell to move.
    const SessionResult idle = session.Magnet(); // nothing would fall: the item is kept
    EXPECT_TRUE(idle.magnetIdle);
    EXPECT_EQ(user.Magnet(), 1);
}

TEST_F(GameSessionTest, APuzzleLevelIsJudgedByItsGoalOnceTheSlotsAreUsed) {
    kb::GamePanel::Rows rows(10, std::vector<kb::BlockInfo>(10));
    // Row 0 lacks only columns 8 and 9, which the two-cell bar from slot 0 fills; the two target
    // cells sit at x 0 and 1.
    for (int x = 0; x < 8; ++x)
        rows[0][static_cast<size_t>(x)] = kb::BlockInfo{1, x < 2 ? "flower" : "", BlockType::normal, 1};
    SessionResult r =
        session.StartPuzzle({&slots[0], &slots[1], &slots[2]}, &holder, rows, {1, 101, -1, -1}, 2);
    ASSERT_TRUE(r.goal);
    EXPECT_EQ(r.goal->need, 2);
    // Slots 0 and 1 still hold shapes, so the goal is not judged yet.
    EXPECT_FALSE(r.goal->decided);
    r = session.Play(Placement{0, {8, 0}, 0}); // row 0 goes with both flowers
    EXPECT_EQ(r.goal->shown, 2);
    EXPECT_EQ(r.score.added, 0); // a puzzle level is no endless game
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
    // This uses up the last shape, which decides the level. Filling a cleared target's cell again
    // must not lower the count of 2.
    r = session.Play(Placement{1, {0, 0}, 0}); // the first flower's cell is covered again
    EXPECT_TRUE(r.goal->decided);
    EXPECT_TRUE(r.goal->solved);
    EXPECT_EQ(r.goal->shown, 2);
}

TEST_F(GameSessionTest, TheRecordOfARandomGameReplaysToTheSameGame) {
    // Fixes the shape draws, while rng below fixes the choice of moves, so every run plays the
    // same game.
    Kestro::Random::Seed(77);
    Endless({}, {});
    ASSERT_TRUE(session.Recording());
    Kestro::app().Get<UserDataMgr>().ChangeMagnet(3, "test");
    std::mt19937 rng(5);
    int refills = 0, moves = 0;
    for (int step = 0; step < 300; ++step) {
        const kb::GameState st = panel.State();
        std::array<const kb::BlockShapeInfo*, kb::kPlaceCount> unrotated{};
        for (int p = 0; p < kb::kPlaceCount; ++p)
            unrotated[static_cast<size_t>(p)] =
                kb::PlacedRecord(st, p, 0, Kestro::app().Get<kb::BlockFactory>().Lookup());
        // Legal moves are worked out afresh from the current state at each step, turned shapes
        // included.
        const auto legal = kb::LegalPlacements(st.board.Free(), unrotated, true,
                                               Kestro::app().Get<kb::BlockFactory>().Lookup());
        SessionResult r;
        if (rng() % 15 == 0)
            r = session.Magnet();
        else if (rng() % 10 == 0 && st.places[kb::kHolderPlace] < 0)
            r = session.Park(static_cast<int>(rng() % 3));
        else if (!legal.empty())
            r = session.Play(legal[rng() % legal.size()]);
        else
            break;
        refills += r.turn.refilled;
        // Counts accepted turns and magnets that moved something; refused tries and magnets
        // without effect are left out.
        moves += r.turn.Accepted() || !r.magnet.empty();
    }
    // Guards against a game that breaks off early, which would make the replay comparison below
    // prove very little.
    ASSERT_GT(moves, 20);
    // The saved text, read back and played again, is the game: board, colours, waiting shapes, score.
    const auto saved = Kestro::app().Get<BlockGameMgr>().mSingleGameData()->record;
    auto record = kb::GameRecord::FromText(saved);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ToText(), saved);
    const kb::ReplayResult replay = kb::Replay(*record);
    EXPECT_EQ(replay.refused, -1);
    kb::GameState now = panel.State();
    // Clears the turns shown on the waiting shapes, so the comparison covers the rest of the
    // state.
    now.shownTurns = {};
    EXPECT_EQ(replay.state, now);
    EXPECT_EQ(replay.score, Kestro::app().Get<BlockGameMgr>().score());
    EXPECT_EQ(replay.refills, refills);

    // A resumed game continues the same record and draw sequence.
    kb::GamePanel again;
    GameSession resumed{again};
    std::array<kb::BlockCreater, 3> slots2;
    kb::BlockTemp holder2;
    // Started directly instead of through Endless, which would overwrite the saved slot list
    // first.
    resumed.StartEndless({&slots2[0], &slots2[1], &slots2[2]}, &holder2);
    EXPECT_EQ(resumed.Record().seed, record->seed);
    EXPECT_EQ(resumed.Record().moves.size(), record->moves.size());
}

TEST_F(GameSessionTest, ARecordTextThatIsNotOneIsRefusedWithItsReason) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "kbr1"},
        {"kbr2 seed=1", "kbr1"},
        {"kbr1 seed=1", "no seed or no board"},
        {"kbr1 seed=x board=", "seed"},
        {"kbr1 seed=1 board=00 moves=", "board"},
        {"kbr1 seed=1 slots=1,2 board=", "slots"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy a later
        // one.
        std::string why;
        EXPECT_FALSE(kb::GameRecord::FromText(c.text, &why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
    }
    kb::GameRecord r;
    r.seed = 9;
    r.moves = {{kb::RecordMove::Kind::Place, Placement{3, {2, 7}, 1}},
               {kb::RecordMove::Kind::Park, Placement{1, {}, 0}},
               {kb::RecordMove::Kind::Magnet, {}}};
    // An unknown field at the end must be skipped, not refused.
    const std::string text = r.ToText() + " later=field";
    std::string why;
    auto back = kb::GameRecord::FromText(text, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->moves, r.moves);
    // The bad entry extends the move list. Moves are counted from 0, so after the three good ones
    // it is reported as move 3.
    EXPECT_FALSE(kb::GameRecord::FromText(r.ToText() + ";p1.x", &why));
    EXPECT_NE(why.find("move 3"), std::string::npos) << why;
}

TEST_F(GameSessionTest, ARestartBeginsAFreshGameWithARecordOfItsOwn) {
    Endless({"#########."}, {101, 101, -1, -1});
    ASSERT_TRUE(session.Play(Placement{0, {9, 0}, 0}).turn);
    // Copied by value, because Restart replaces the record.
    const uint64_t firstSeed = session.Record().seed;
    ASSERT_EQ(session.Record().moves.size(), 1u);
    const SessionResult r = session.Restart();
    EXPECT_FALSE(r.stuck);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
    EXPECT_EQ(panel.State().board, kb::BoardState{});
    EXPECT_TRUE(session.Recording());
    EXPECT_NE(session.Record().seed, firstSeed);
    EXPECT_TRUE(session.Record().moves.empty());
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().mSingleGameData()->record, session.Record().ToText());
    // Game over keeps the ended game's record in the save and resets the game.
    ASSERT_TRUE(session.Play(Placement{0, {0, 0}, 0}).turn || session.Play(Placement{1, {0, 0}, 0}).turn ||
                session.Play(Placement{2, {0, 0}, 0}).turn);
    // The || chain above stops at the first accepted turn, so just one shape was placed; trying
    // all three slots allows for a drawn shape that cannot be anchored at (0, 0). The text is
    // taken before EndGame resets the game.
    const std::string ended = session.Record().ToText();
    const auto e = session.EndGame();
    // The final score has to come from the returned value, as the manager's own score is already
    // back to 0.
    EXPECT_GT(e.score, 0);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().score(), 0);
    EXPECT_EQ(Kestro::app().Get<BlockGameMgr>().mSingleGameData()->record, ended);
}

} // namespace
