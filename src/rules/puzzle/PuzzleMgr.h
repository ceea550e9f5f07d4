#pragma once
// The puzzle challenges: when the mode unlocks, which levels today's offers hold, when an offer can be
// played (today's score), what starting, solving and claiming a level do, and which puzzle window the
// home screen opens. The progress lives in the profile (mPuzzleData); the level catalogue is built from
// the configuration at Init. Windows are opened by id through WinTool; main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "proto/game_config.pb.h"
#include "rules/player/PlayerRecords.h"
#include "rules/puzzle/PuzzleLevel.h"
#include "util/Message.h"

namespace kb {

// One puzzle level of the configuration, parsed. `Reset` rebuilds the board, shapes, targets and
// answer from the row's texts (play changes the cell records).
class PuzzleInfo {
public:
    explicit PuzzleInfo(const kestro::GameConfigPuzzle& row);
    void Reset();

    int id() const { return cfg.id(); }
    int type() const { return cfg.type(); }
    int difficulty() const { return cfg.difficulty(); }

    kestro::GameConfigPuzzle cfg;
    std::vector<puzzle::Answer> answer;
    puzzle::Rows board;
    std::vector<int> shapes;
    std::vector<puzzle::Target> targets;
};

class PuzzleMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    static constexpr const char* KEY_PUZZLE_SCORE = "KEY_PUZZLE_SCORE";
    static constexpr const char* KEY_PUZZLE_HAS_PUSHED = "KEY_PUZZLE_HAS_PUSHED";
    // Daily value: today's offer set has been made.
    static constexpr const char* KEY_PUZZLE_OFFERS_MADE = "KEY_PUZZLE_OFFERS_MADE";
    static constexpr const char* PUZZLE_TARGET_BLOCK_ICON = puzzle::kTargetBlockIcon;
    static constexpr const char* PUZZLE_TARGET_UI_ICON = puzzle::kTargetUiIcon;
    static constexpr int kDefaultUnlockScore = 2000;
    static constexpr int kTopTier = 5;
    // The analytics source of the items a reward box pays.
    static constexpr const char* kRewardSource = "Puzzle";

    // The lifetime best score that unlocks the mode; the product configuration supplies it when wired.
    static void SetUnlockScoreSource(std::function<int()> source);
    static int PuzzleUnlockScore();

    void Init();
    PuzzleData& mPuzzleData();
    bool IsUnlock();
    void SetIsUnlock(bool on);
    int ScoreGet();
    void SetScoreGet(int v);
    bool puzzleHasPushed();
    // Whether the offer set of the current local day has been made (read performs the daily reset).
    bool offersMadeToday();
    void SetPuzzleHasPushed(bool v);

    // The catalogue: type -> difficulty -> levels, in configuration order.
    const std::map<int, std::map<int, std::vector<std::shared_ptr<PuzzleInfo>>>>& PuzzleInfos() const {
        return catalogue_;
    }
    std::shared_ptr<PuzzleInfo> GetPuzzleInfo(int id) const;
    std::shared_ptr<PuzzleHistory> GetPuzzleHistory(int id);
    bool HasPuzzleRwGet(int id);
    int GetPuzzleLevel(int type);
    void SetPuzzleLevel(int type, int level);

    // The offer row of an item, or nullptr when the configuration has none with its cfgId.
    const kestro::GameConfigPuzzleInfo* OfferRow(const PuzzleItem& item) const;
    // The level of an item (a fresh parse of its row), or nullptr.
    std::shared_ptr<PuzzleInfo> LevelOf(const PuzzleItem& item) const { return GetPuzzleInfo(item.infoId); }
    int OfferType(const PuzzleItem& item) const;
    int ScoreNeed(const PuzzleItem& item) const;
    std::string GetTargetIconUrl(const PuzzleItem& item) const;

    bool IsItemUnlock(const PuzzleItem& item);
    // "LB_UNLOCK_HINT" with the score still needed today.
    std::string UnlockHint(const PuzzleItem& item);
    std::shared_ptr<PuzzleInfo> GetNextPuzzleInfo(int type);
    int GetNewPuzzleCnt();
    void CreatePuzzleInfo();

    void StartPuzzle(const std::shared_ptr<PuzzleItem>& item);
    // The list's start: refuses (with the lock tip) an offer today's score has not opened yet.
    void StartOffer(const std::shared_ptr<PuzzleItem>& item);
    void FinishPuzzle(const std::shared_ptr<PuzzleItem>& item);
    void OpenPuzzleReward(const std::shared_ptr<PuzzleItem>& item);
    void ClaimReward(const PuzzleItem& item, const std::vector<RewardInfo>& rwInfos);

    void OpenPuzzleDialog();
    void OpenPuzzlePush();
    // The first playable offer without a history, or nullptr.
    std::shared_ptr<PuzzleItem> FirstPlayableOffer();
    bool CheckOpenUI();
    std::string GetLeftTime();
    void Save();

    // Tests: forget the catalogue and listeners.
    void ResetForTests();

private:
    PuzzleMgr() = default;
    void OnScoreGet(int points);
    void OnHighScoreUpdate(HighScoreType type);
    void Relink();

    std::map<int, std::map<int, std::vector<std::shared_ptr<PuzzleInfo>>>> catalogue_;
    bool listeningHighScore_ = false;
    bool inited_ = false;
};

} // namespace kb
