/*
 * Runs one game on a board panel, endless, tutorial or puzzle, and turns each player action into a
 * single result for the screen. A start call fetches or receives the board rows, builds the panel
 * from them and judges the position. Drop, Play and Park let the panel do the move and pass its
 * TurnResult to After, which scores, counts the goal, notes the move, saves and judges, in that
 * order; Magnet does the same work inline. For the endless game a record runs alongside:
 * ResumeRecord must run before the panel is built and BeginRecord after it, because the first
 * decides where shapes are drawn from and the second copies the finished board.
 */
#include "rules/game/GameSession.h"

#include <algorithm>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/UserDataMgr.h"
#include "util/LogUtil.h"
#include "util/Message.h"
#include "util/Random.h"

namespace kb {

// ---- PuzzleGoal -------------------------------------------------------------------------------------

PuzzleGoal::PuzzleGoal(int type, const BoardState& start) : type_(type) {
    // For type 1 a filled cell adds 1 to the need whatever its life, so a start board with 12
    // filled cells gives 12. Type 2 skips that count and takes the number of marked cells instead.
    for (int y = 0; y < BoardState::kSize; ++y)
        for (int x = 0; x < BoardState::kSize; ++x) {
            const CellState& c = start.At(x, y);
            if (c.target)
                targets_.insert(x + BoardState::kSize * y);
            if (type_ != 2 && c.life != 0)
                ++need_;
        }
    if (type_ == 2)
        need_ = static_cast<int>(targets_.size());
}

// A cell is keyed as x + 10 y, so column 3, row 2 is 23. Cells that were no target at the start
// are ignored, and the set drops repeats, so a target cleared twice still counts once.
void PuzzleGoal::Count(const TurnResult& turn) {
    for (CellPos c : turn.board.targets)
        if (targets_.count(c.x + BoardState::kSize * c.y))
            collected_.insert(c.x + BoardState::kSize * c.y);
    if (type_ == 2) {
        done_ = static_cast<int>(collected_.size());
        return;
    }
    if (turn.kind != TurnResult::Kind::Placed)
        return; // a parked shape is still to be placed: its value comes when it is
    // Both sides grow together: with 12 cells at the start, placing a shape of value 4 that earns
    // 10 points makes the counter 10 of 16.
    need_ += turn.value;
    done_ += turn.points;
}

// The inner max keeps the upper bound at 0 or more, since std::clamp is undefined when its upper
// bound lies below its lower one.
int PuzzleGoal::Shown() const {
    return std::clamp(done_, 0, std::max(need_, 0));
}

// Comparing sizes is enough for type 2, because Count puts only members of targets_ into
// collected_. A level without targets therefore counts as solved from the start. Type 1 ignores
// the counter and looks at the board itself.
bool PuzzleGoal::Solved(const BoardState& board) const {
    if (type_ == 2)
        return collected_.size() == targets_.size();
    for (int y = 0; y < BoardState::kSize; ++y)
        for (int x = 0; x < BoardState::kSize; ++x)
            if (board.Filled(x, y))
                return false;
    return true;
}

// ---- GameSession ------------------------------------------------------------------------------------

GameSession::GameSession(GamePanel& panel) : panel_(panel) {
    panel_.SetRotateSpender([](int n, std::string_view src) {
        Kestro::app().Get<UserDataMgr>().ChangeRotate(static_cast<float>(n), std::string(src));
    });
}

int GameSession::Draw() {
    // The shapes a new game starts with are part of its record's start; the record's own draws begin
    // after them.
    if (!recording_ || !begun_)
        return Kestro::app().Get<BlockFactory>().DrawId();
    // The draw depends only on the seed and its index, so drawCount_ must go up once for each
    // value taken and nowhere else. A skipped or repeated index would make Replay produce other
    // shapes than the player saw.
    return Kestro::app().Get<BlockFactory>().DrawId(
        Kestro::app().Get<BlockGameMgr>().score(),
        [this](float total) { return SeededUniform(record_.seed, drawCount_++, total); });
}

// Expects rows_, prepare_ and the game's score to be those of the saved game already, as it
// compares them with the replayed record. It leaves either resumed_ and begun_ set, or an empty
// record that BeginRecord has to fill.
void GameSession::ResumeRecord() {
    resumed_ = false;
    recording_ = !IsPuzzle() && !TutorialRunning();
    if (!recording_)
        return;
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    auto game = mgr.mSingleGameData();
    if (game && !game->record.empty()) {
        std::string why;
        if (auto rec = GameRecord::FromText(game->record, &why)) {
            const ReplayResult played = Replay(*rec);
            GameState saved;
            saved.board = BoardState::FromRows(*rows_);
            for (size_t i = 0; i < 4 && i < prepare_->size(); ++i)
                saved.places[i] = (*prepare_)[i];
            // The record's text keeps only life and colour for a cell, so target marks are wiped
            // here too; otherwise one mark would make equal boards differ.
            for (int y = 0; y < BoardState::kSize; ++y)
                for (int x = 0; x < BoardState::kSize; ++x)
                    saved.board.At(x, y).target = false;
            // A record is continued only if no move was refused and board, slots and score all
            // agree. Anything less would append new moves to a history that leads somewhere else.
            if (played.refused < 0 && played.state == saved && played.score == mgr.score()) {
                record_ = *rec;
                // Continues the sequence where the replay stopped: after 57 draws the next one
                // uses index 57.
                drawCount_ = static_cast<uint64_t>(played.draws);
                resumed_ = true;
                begun_ = true;
                return;
            }
            Kestro::LogUtil::Log("GameSession: the saved record does not replay to the saved game; a new "
                                 "record starts from the board as it is");
        } else {
            Kestro::LogUtil::LogWarningFormat("GameSession: the saved game record is unreadable ({0}); a new "
                                              "record starts from the board as it is",
                                              why);
        }
    }
    record_ = GameRecord{};
    record_.mode = mgr.gameType();
    record_.seed = Kestro::Random::NextU64();
    drawCount_ = 0;
    // While this is false, Draw uses the factory's plain draw and counts nothing, so shapes drawn
    // during building become part of the start state rather than of the seeded sequence.
    begun_ = false;
}

void GameSession::BeginRecord() {
    if (!recording_ || resumed_)
        return;
    record_.start = panel_.State();
    // Shown turns, like the target marks below, have no field in the record's text, so they are
    // reset to keep the start equal to what reading it back gives.
    record_.start.shownTurns = {};
    for (int y = 0; y < BoardState::kSize; ++y)
        for (int x = 0; x < BoardState::kSize; ++x)
            record_.start.board.At(x, y).target = false;
    record_.score = Kestro::app().Get<BlockGameMgr>().score();
    record_.draws = static_cast<int>(drawCount_);
    record_.moves.clear();
    begun_ = true;
}

// Call it before Save, which writes the whole record as text; a move noted later would be absent
// until the next save.
void GameSession::Note(const RecordMove& move) {
    if (recording_)
        record_.moves.push_back(move);
}

// Returns the unchanged total for 0 points or while the tutorial is unfinished. Otherwise the new
// total is stored first, then checked against the high scores and the mode limit, and the points
// are also granted as experience.
ScoreChange GameSession::AddPoints(int points) {
    ScoreChange c;
    auto& user = Kestro::app().Get<UserDataMgr>();
    auto& game = Kestro::app().Get<BlockGameMgr>();
    c.total = game.score();
    if (points == 0 || !user.Prefs().HasFinishGuide)
        return c;
    c.added = points;
    c.total = game.score() + points;
    game.Setscore(c.total);
    c.highScore = Kestro::app().Get<ScoreMgr>().RecordScore(c.total);
    game.highScoreType = c.highScore;
    if (c.total >= user.limits().UnlockHellModeScoreLimit && !user.Prefs().EnableSelectMode) {
        user.Prefs().EnableSelectMode = true;
        c.modeUnlocked = true;
    }
    const int levelBefore = user.Level();
    const int span = user.MaxExp() - user.MinExp();
    // Points worth more than the current level's whole span are fed in pieces that stop at each
    // level's end. With a level from 100 to 200, experience 150 and 230 points, the first piece is
    // 50 and 180 remain; the limits are read again for the next piece because the level may have
    // changed.
    if (points > span && span > 0) {
        while (points > 0) {
            int step = std::min(points, user.MaxExp() - user.Exp());
            // Experience granted outside the level rules can already sit past the level's end; the
            // rest then goes in one piece, which levels up once.
            if (step <= 0)
                step = points;
            user.AddExp(step);
            points -= step;
        }
    } else {
        user.AddExp(points);
    }
    c.levelsGained = user.Level() - levelBefore;
    return c;
}

bool GameSession::TutorialRunning() const {
    return !IsPuzzle() && !Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide;
}

void GameSession::SyncTutorialMode() {
    if (IsPuzzle())
        return;
    const bool running = TutorialRunning();
    panel_.SetGuideMode(running);
    panel_.SetPuzzleMode(running ? 1 : -1);
}

std::vector<int> GameSession::SlotIds() const {
    std::vector<int> ids;
    for (int p = 0; p < kPlaceCount; ++p) {
        auto s = panel_.ShapeIn(p);
        ids.push_back(s ? s->oriInfo().id : -1);
    }
    return ids;
}

// Puzzle levels leave the endless save untouched. In the tutorial recording_ is off, so only the
// slot ids are handed over.
void GameSession::Save() {
    if (IsPuzzle())
        return;
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    if (recording_)
        if (auto game = mgr.mSingleGameData())
            game->record = record_.ToText();
    mgr.SyncPrepareBlock(SlotIds());
}

bool GameSession::StuckNow(const Verdict& v) const {
    return v.stuck && !IsPuzzle() && !TutorialRunning();
}

// Changes nothing, so it can be called at any time. The goal is filled in for puzzle levels alone
// and stays nullopt otherwise.
SessionResult GameSession::Judge() const {
    SessionResult r;
    r.verdict = panel_.Judge();
    r.stuck = StuckNow(r.verdict);
    r.score.total = Kestro::app().Get<BlockGameMgr>().score();
    if (IsPuzzle()) {
        const GameState st = panel_.State();
        r.goal = GoalProgress{goal_.Shown(), goal_.Need(), PuzzleGoal::Decided(st), goal_.Solved(st.board)};
    }
    return r;
}

LastChance GameSession::LastChanceNow() const {
    if (IsPuzzle() || TutorialRunning())
        return {};
    auto& user = Kestro::app().Get<UserDataMgr>();
    ItemStock stock;
    // Below the unlock level the magnet stock keeps its default, so magnets already owned are not
    // offered.
    if (user.Level() >= user.limits().UnlockMagnetLevelLimit)
        stock.magnets = static_cast<int>(user.Magnet());
    stock.rotates = static_cast<int>(user.BlockRotate());
    return FindLastChance(panel_.State(), panel_.Rules(), stock, Kestro::app().Get<BlockFactory>().Lookup());
}

// Answers are tried in order. The id compared is that of the shape as it is turned now, so a shape
// turned away from the answer's form does not match, and one being dragged is passed over.
std::optional<LevelHint> GameSession::PuzzleHint(const std::vector<Answer>& answers) const {
    const GameState st = panel_.State();
    const ShapeLookup lookup = Kestro::app().Get<BlockFactory>().Lookup();
    for (const Answer& a : answers) {
        for (int i = 0; i < 3; ++i) {
            auto shape = panel_.ShapeIn(i);
            const BlockShapeInfo* rec = PlacedRecord(st, i, st.shownTurns[static_cast<size_t>(i)], lookup);
            if (!shape || shape->IsDragging() || !rec || rec->id != a.sid)
                continue;
            LevelHint hint;
            hint.slot = i;
            bool usable = !rec->shapePosList().empty();
            for (const ShapePos& p : rec->shapePosList()) {
                // Row and column swap here: answer x=4, y=2 with offset (1, 0) gives column 3, row
                // 4.
                const CellPos c{a.y + p.x, a.x + p.y};
                usable = usable && BoardState::InBoard(c.x, c.y) && !st.board.Filled(c.x, c.y);
                hint.cells.push_back(c);
            }
            if (usable)
                return hint;
            break; // the first slot with that shape decides for this answer
        }
    }
    return std::nullopt;
}

SessionResult GameSession::StartEndless(Places slots, IBlockTemp* holder) {
    puzzleType_ = 0;
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    rows_ = mgr.puzzlePanelLst();
    prepare_ = mgr.puzzlePrepareList();
    // Copied before the panel is built, so that comparing it with SlotIds afterwards shows whether
    // slots were drawn anew.
    const std::vector<int> saved(prepare_->begin(), prepare_->end());
    const bool running = TutorialRunning();
    ResumeRecord();
    panel_.SetDraw([this] { return Draw(); });
    panel_.SetGuideMode(running);
    panel_.InitGame(slots, holder, *rows_, saved, running ? 1 : -1);
    BeginRecord();
    if (SlotIds() != saved || (recording_ && !resumed_))
        Save(); // the slots were drawn, or a record begins
    return Judge();
}

SessionResult GameSession::StartPuzzle(Places slots, IBlockTemp* holder, GamePanel::Rows& board,
                                       const std::vector<int>& shapes, int type) {
    // At least 1, because 0 is what marks the endless game: a level given as type 0 is played as
    // type 1.
    puzzleType_ = std::max(type, 1);
    panel_.SetGuideMode(false);
    // The goal is taken before the panel gets the rows, since play changes those same records.
    goal_ = PuzzleGoal(puzzleType_, BoardState::FromRows(board));
    panel_.InitGame(slots, holder, board, shapes, puzzleType_);
    return Judge();
}

SessionResult GameSession::RestartPuzzle(GamePanel::Rows& board, const std::vector<int>& shapes) {
    goal_ = PuzzleGoal(puzzleType_, BoardState::FromRows(board));
    panel_.ResetGame(board, shapes);
    return Judge();
}

// Shared end of every shape move. Judging comes last so that the verdict and total include this
// turn, and the turn is moved into the result only after everything has read it.
SessionResult GameSession::After(TurnResult turn) {
    SessionResult r;
    if (turn.kind == TurnResult::Kind::Placed) {
        // The puzzle offers count the points of every placement.
        Kestro::Message::Send<MsgType::ScoreGet>(turn.points);
        if (!IsPuzzle())
            r.score = AddPoints(turn.points);
    }
    if (IsPuzzle())
        goal_.Count(turn);
    if (turn.kind == TurnResult::Kind::Placed)
        Note({RecordMove::Kind::Place, turn.placement});
    else if (turn.kind == TurnResult::Kind::Parked)
        Note({RecordMove::Kind::Park, turn.placement});
    // A refused move changes nothing, so nothing is written.
    if (turn.Accepted())
        Save();
    SessionResult judged = Judge();
    r.verdict = judged.verdict;
    r.stuck = judged.stuck;
    r.goal = judged.goal;
    // Parks and puzzle turns never went through AddPoints, so their total is still unset and comes
    // from the judgement.
    if (r.score.added == 0)
        r.score.total = judged.score.total;
    r.turn = std::move(turn);
    return r;
}

SessionResult GameSession::Drop(const BlockShapePtr& shape) {
    return After(panel_.Drop(shape));
}

SessionResult GameSession::Play(const Placement& placement) {
    return After(panel_.Apply(placement));
}

SessionResult GameSession::Park(int slot) {
    return After(panel_.Park(slot));
}

SessionResult GameSession::Magnet() {
    SessionResult r;
    auto& user = Kestro::app().Get<UserDataMgr>();
    if (IsPuzzle() || user.Magnet() <= 0) {
        r = Judge();
        r.noMagnet = true;
        return r;
    }
    // Worked out before paying, so that a board where nothing would fall costs no magnet.
    auto moves = panel_.MagnetMoves();
    if (moves.empty()) {
        r = Judge();
        r.magnetIdle = true;
        return r;
    }
    // Spent in the same step as the board changes: an item is never gone without its effect.
    user.ChangeMagnet(-1, "gameUse");
    // Colours are read before the first move is applied; afterwards the source cells no longer
    // hold them.
    std::vector<int> colours;
    for (const auto& m : moves)
        colours.push_back(panel_.Cell(m.from.x, m.from.y).Color());
    for (const auto& m : moves)
        panel_.ApplyMagnetMove(m);
    TurnResult turn;
    turn.board = panel_.ClearLines();
    turn.points = turn.board.clearPoints;
    const ScoreChange score = AddPoints(turn.points);
    Note({RecordMove::Kind::Magnet, {}});
    Save();
    r = Judge();
    r.score = score;
    if (score.added == 0)
        r.score.total = Kestro::app().Get<BlockGameMgr>().score();
    r.turn = std::move(turn);
    r.magnet = std::move(moves);
    r.magnetColours = std::move(colours);
    return r;
}

SessionResult GameSession::SetRotateMode(bool on) {
    // Without a rotate item a request for on becomes off, and the stuck verdict below then stands.
    if (on && Kestro::app().Get<UserDataMgr>().BlockRotate() <= 0)
        on = false;
    panel_.SetIsRotateMode(on);
    SessionResult r = Judge();
    // Switching turns on never ends a game; switching them off may leave no way out.
    if (on)
        r.stuck = false;
    return r;
}

// RestartGame comes first, and rows_ and prepare_ are fetched again after it so the panel is built
// from the new game's data. The old record text is cleared before ResumeRecord, which would
// otherwise try to continue it.
SessionResult GameSession::Restart() {
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    mgr.RestartGame();
    rows_ = mgr.puzzlePanelLst();
    prepare_ = mgr.puzzlePrepareList();
    SyncTutorialMode();
    if (auto game = mgr.mSingleGameData())
        game->record.clear();
    ResumeRecord();
    panel_.ResetGame(*rows_, std::vector<int>(prepare_->begin(), prepare_->end()));
    BeginRecord();
    Save();
    return Judge();
}

GameSession::Ended GameSession::EndGame() {
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    // Score and high-score type are read before RestartGame resets the game.
    Ended e{mgr.score(), mgr.highScoreType == HighScoreType::LifeHighScore};
    if (recording_)
        if (auto game = mgr.mSingleGameData())
            game->record = record_.ToText();
    // Stops later notes and saves from changing the finished record; ResumeRecord decides anew
    // when the next game starts.
    recording_ = false;
    mgr.RestartGame();
    return e;
}

void GameSession::GuideStepDone() {
    if (TutorialRunning())
        Kestro::app().Get<BlockGameMgr>().FinishCurrentGuide();
}

SessionResult GameSession::NextGuideStep() {
    auto& mgr = Kestro::app().Get<BlockGameMgr>();
    mgr.ShowNextGuide();
    // Checked after ShowNextGuide, which may have finished the last step. In that case the panel
    // is left as it was; otherwise it is rebuilt from the next step's rows.
    if (!TutorialRunning()) {
        SessionResult r = Judge();
        r.tutorialOver = true;
        return r;
    }
    rows_ = mgr.puzzlePanelLst();
    prepare_ = mgr.puzzlePrepareList();
    SyncTutorialMode();
    panel_.ResetGame(*rows_, std::vector<int>(prepare_->begin(), prepare_->end()));
    return Judge();
}

} // namespace kb
