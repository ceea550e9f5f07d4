#pragma once
// The game being played on a board screen: the endless game of the current mode (with the tutorial
// that opens it) or one puzzle level. It owns the rules around a turn: it plays a placement, a park
// or the magnet on the board, then adds the points to the game, the high scores and the experience,
// unlocks the mode choice, spends the items, saves, and judges the end (stuck, or the puzzle goal).
// Every call returns a SessionResult the screen only presents.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/game/Board.h"
#include "rules/game/GamePanel.h"
#include "rules/game/GameRecord.h"
#include "rules/game/GuideInfo.h"
#include "rules/game/LastChance.h"
#include "rules/game/Placement.h"
#include "rules/game/Turn.h"
#include "rules/player/PlayerRecords.h"

namespace kb {

// The goal of a puzzle level, counted from the turns played. Type 1 (clear every block): the
// counter is the cells cleared over the filled cells plus the value of every placed shape; the level
// is solved when no filled cell is left. Type 2 (collect every target): a target counts once, when
// it is first cleared; the level is solved when every target was collected, also if a collected
// target's cell was covered again afterwards.
class PuzzleGoal {
public:
    PuzzleGoal() = default;
    PuzzleGoal(int type, const BoardState& start);
    void Count(const TurnResult& turn);
    int Type() const { return type_; }
    int Done() const { return done_; }
    int Need() const { return need_; }
    // What the counter shows: the units done, never more than needed.
    int Shown() const;
    // Decided once no slot holds a shape (a shape parked in the holder does not count).
    static bool Decided(const GameState& state) { return state.SlotsEmpty(); }
    bool Solved(const BoardState& board) const;

private:
    int type_ = 1;
    int done_ = 0;
    int need_ = 0;
    std::set<int> targets_;   // the target cells at the start (x + 10 y)
    std::set<int> collected_; // those already cleared once
};

// The hint of a puzzle level: the first answer step whose shape still waits in a slot and whose cells
// are all free (answers count rows in `x`, columns in `y`, as the tutorial's do).
struct LevelHint {
    int slot = -1;
    std::vector<CellPos> cells; // in the shape's cell order; the hand points at the first
};

struct ScoreChange {
    int added = 0; // points added to the game (0 in the tutorial, in puzzle levels and for 0 points)
    int total = 0;
    HighScoreType highScore = HighScoreType::None; // the longest period beaten by the new total
    int levelsGained = 0;
    bool modeUnlocked = false; // the mode choice opened with this total
};

struct GoalProgress {
    int shown = 0;
    int need = 0;
    bool decided = false;
    bool solved = false;
};

struct SessionResult {
    TurnResult turn; // what the board did (Refused for calls that play no shape)
    ScoreChange score;
    Verdict verdict;    // after the call
    bool stuck = false; // the endless game is over (never in the tutorial or a puzzle level)
    // The magnet: the moves applied (the screen animates them), or why nothing happened.
    std::vector<MagnetMove> magnet;
    std::vector<int> magnetColours;   // the colour each moved cell had
    bool noMagnet = false;            // none left: the shop is the way
    bool magnetIdle = false;          // nothing would fall; the item is kept
    std::optional<GoalProgress> goal; // puzzle levels
    bool tutorialOver = false;        // NextGuideStep finished the last step
};

class GameSession {
public:
    using Places = std::array<IBlockHolder*, 3>;
    explicit GameSession(GamePanel& panel);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    GamePanel& panel() { return panel_; }
    const GamePanel& panel() const { return panel_; }

    // The endless game of the current mode (the tutorial while it is not finished), built from its
    // saved records.
    SessionResult StartEndless(Places slots, IBlockTemp* holder);
    // A puzzle level over its own board records and shapes [slot 0, slot 1, slot 2(, holder)].
    SessionResult StartPuzzle(Places slots, IBlockTemp* holder, GamePanel::Rows& board,
                              const std::vector<int>& shapes, int type);
    SessionResult RestartPuzzle(GamePanel::Rows& board, const std::vector<int>& shapes);

    // The end of a drag; a placement; parking the shape of a slot.
    SessionResult Drop(const BlockShapePtr& shape);
    SessionResult Play(const Placement& placement);
    SessionResult Park(int slot);
    // Spends one magnet and compacts the board in one step (lines the fall completes are cleared
    // and scored).
    SessionResult Magnet();
    // The rotate item switched on or off (off needs an item no more; a board may then be stuck).
    SessionResult SetRotateMode(bool on);
    // The endless game ends and a new one of the same mode begins.
    SessionResult Restart();
    // Game over: the saved game is reset at once (its record stays in the save until the next game
    // writes its own); returns the ended game's score and whether it set the all-time record.
    struct Ended {
        int score = 0;
        bool newRecord = false;
    };
    Ended EndGame();
    // The tutorial: the current step is finished and the next one built (or the tutorial ends and a
    // fresh endless game is made; the screen then restarts into it).
    SessionResult NextGuideStep();
    // The tutorial step's goal is met: it is saved as done now, before its pause and the next step.
    void GuideStepDone();

    bool IsPuzzle() const { return puzzleType_ > 0; }
    bool TutorialRunning() const;
    // The board's modes follow the tutorial: while it runs only the answer cells take a shape,
    // nothing is refilled and nothing is greyed.
    void SyncTutorialMode();
    const PuzzleGoal& Goal() const { return goal_; }
    std::optional<LevelHint> PuzzleHint(const std::vector<Answer>& answers) const;
    // The waiting shapes by unrotated id, [slot 0, slot 1, slot 2, holder], -1 for empty.
    std::vector<int> SlotIds() const;
    // The verdict now, with the game-over judgement.
    SessionResult Judge() const;
    // A stuck endless game's last chance: the item in stock (a magnet only once its button is
    // unlocked) that would free a shape. None in the tutorial and in puzzle levels, whose shapes are
    // the level's own and whose end is the goal.
    LastChance LastChanceNow() const;

    // The record of the endless game being played (none in the tutorial and in puzzle levels).
    bool Recording() const { return recording_; }
    const GameRecord& Record() const { return record_; }

    // The points of a placement or a magnet added to the endless game: the total, the high scores,
    // the mode unlock and the experience (in pieces of at most one level each).
    static ScoreChange AddPoints(int points);

private:
    SessionResult After(TurnResult turn);
    void Save();
    bool StuckNow(const Verdict& v) const;
    int Draw();
    // Before the board is built: continues the saved record when it replays to the saved game, else
    // readies a new one (taken from the board once it is built, by BeginRecord).
    void ResumeRecord();
    void BeginRecord();
    void Note(const RecordMove& move);

    GamePanel& panel_;
    int puzzleType_ = 0;
    PuzzleGoal goal_;
    std::shared_ptr<BlockBoard> rows_;
    std::shared_ptr<SlotList> prepare_;
    GameRecord record_;
    bool recording_ = false;
    bool resumed_ = false;
    bool begun_ = false;
    uint64_t drawCount_ = 0;
};

} // namespace kb
