#pragma once
// The games in progress, one per mode, kept inside the profile (mGameData) so that a game survives
// leaving the screen and restarting the app; starting a mode again continues its saved game. Also
// walks the tutorial's steps and keeps the result of the last high-score check. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "player/PlayerRecords.h"
#include "util/Singleton.h"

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
};

// The steps of the configuration's guides table.
class ConfigGuideSteps : public IGuideSteps {
public:
    ConfigGuideSteps(); // reads the table now
    std::shared_ptr<GuideStep> GetNextGuideInfo() override;
    void FinishGuide(int guideID) override;
    bool HasFinishGuide(int guideID) const;
    size_t size() const { return steps_.size(); }

    // "board": 100 digits row by row, each the starting life of a cell (0 = empty).
    static std::shared_ptr<BlockBoard> ParseBoard(const std::string& board);
    // "shapes": a JSON array of shape ids; anything else gives an empty list (logged).
    static std::shared_ptr<SlotList> ParseShapes(const std::string& shapes);

private:
    std::vector<std::shared_ptr<GuideStep>> steps_;
    std::vector<int> GuideFinishList;
};

class BlockGameMgr : public Kestro::Singleton<BlockGameMgr> {
    friend class Kestro::Singleton<BlockGameMgr>;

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
    std::shared_ptr<BlockBoard> puzzlePanelLst();
    void SetpuzzlePanelLst(std::shared_ptr<BlockBoard> board);
    std::shared_ptr<SlotList> puzzlePrepareList();
    void SetpuzzlePrepareList(std::shared_ptr<SlotList> slots);
    int score();
    // A value other than 0 is offered to the high scores; not saved by itself.
    void Setscore(int value);

    void StartGame();
    void Init();
    void RestartGame();
    void ShowNextGuide();
    void SyncPrepareBlock(const std::vector<int>& blocks);
    void SyncData();

private:
    BlockGameMgr();
    SingleGameData& CurrentGameForWrite();
};

} // namespace kb
