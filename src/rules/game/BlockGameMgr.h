#pragma once
// The games in progress, one per mode, kept inside the profile (mGameData) so that a game survives
// leaving the screen and restarting the app; starting a mode again continues its saved game. Also
// walks the tutorial's steps and keeps the result of the last high-score check. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "rules/player/PlayerRecords.h"

namespace kb {

// One tutorial step as the session needs it: its board and waiting shapes.
struct GuideStep {
    int id = 0;
    std::shared_ptr<BlockBoard> board;
    std::shared_ptr<SlotList> shapes;
};

// The tutorial's steps in order and which of them are finished (in memory only).
class IGuideSteps {
public:
    virtual ~IGuideSteps() = default;
    // The first step, in order, that is not finished; nullptr when all are.
    virtual std::shared_ptr<GuideStep> GetNextGuideInfo() = 0;
    virtual void FinishGuide(int guideID) = 0;
    // Puts a step's board and shapes back as the step defines them (a step left half played).
    virtual void ResetGuide(int /*guideID*/) {}
};

// The steps of BlockGuideMgr (the configuration's guides table). A step's board and shapes are the
// GuideInfo's own lists, so playing a step changes them, as the tutorial expects. The finished steps
// live in memory only: a tutorial left for home goes on at the step it was in, from that step's own
// board; after an app restart it begins again at its first step.
class GuideMgrSteps : public IGuideSteps {
public:
    // Rebuilds the manager's steps from the configuration loaded now.
    GuideMgrSteps();
    std::shared_ptr<GuideStep> GetNextGuideInfo() override;
    void FinishGuide(int guideID) override;
    void ResetGuide(int guideID) override;
};

class BlockGameMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    // The tutorial steps; by default those of the configuration's guides table.
    static void SetGuideSteps(std::shared_ptr<IGuideSteps> steps);
    static IGuideSteps& GuideSteps();

    HighScoreType highScoreType = HighScoreType::None;
    std::shared_ptr<GuideStep> CurrendGuide;

    std::shared_ptr<BlockGameData> mGameData();
    void SetmGameData(std::shared_ptr<BlockGameData> data);        // saves with the game-data sync
    std::shared_ptr<SingleGameData> mSingleGameData();             // nullptr when the mode has none
    void SetmSingleGameData(std::shared_ptr<SingleGameData> data); // saves with the game-data sync
    GameType gameType();
    void SetgameType(GameType type); // saves
    // The current game's board and slot list; made (empty) when the game has none, so never null.
    std::shared_ptr<BlockBoard> puzzlePanelLst();
    void SetpuzzlePanelLst(std::shared_ptr<BlockBoard> board);
    std::shared_ptr<SlotList> puzzlePrepareList();
    void SetpuzzlePrepareList(std::shared_ptr<SlotList> slots);
    int score();
    // Not saved by itself; the game session offers a new total to the high scores.
    void Setscore(int value);

    void StartGame();
    void Init();
    void RestartGame();
    void ShowNextGuide();
    // The current step's goal is met (the placement that completes it): it counts as done from now on,
    // also when the app ends before the next step is shown.
    void FinishCurrentGuide();
    // The current step again from its own start (the tutorial left half played and entered again).
    void RestartGuideStep();
    void SyncPrepareBlock(const std::vector<int>& blocks);
    void SyncData();

private:
    BlockGameMgr();
    SingleGameData& CurrentGameForWrite();
};

} // namespace kb
