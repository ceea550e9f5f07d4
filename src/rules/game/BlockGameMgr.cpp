#include "rules/game/BlockGameMgr.h"

#include "defs/App.h"
#include "rules/game/BlockGuideMgr.h"

#include <algorithm>

#include "defs/WinTool.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/player/UserDataMgr.h"
#include "util/LogUtil.h"

namespace kb {

namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct StepsSeam {
    std::shared_ptr<IGuideSteps> steps;
};
} // namespace
std::shared_ptr<IGuideSteps>& StepsSlot() {
    return Kestro::app().Get<StepsSeam>().steps;
}
std::shared_ptr<BlockBoard> EmptyBoard() {
    auto board = std::make_shared<BlockBoard>();
    board->reserve(10);
    for (int y = 0; y < 10; ++y) {
        BlockRow row;
        row.reserve(10);
        for (int x = 0; x < 10; ++x)
            row.push_back(BlockInfo{});
        board->push_back(std::move(row));
    }
    return board;
}
} // namespace

// ---- tutorial steps
// -----------------------------------------------------------------------------------------
GuideMgrSteps::GuideMgrSteps() {
    Kestro::app().Get<BlockGuideMgr>().Init();
}

std::shared_ptr<GuideStep> GuideMgrSteps::GetNextGuideInfo() {
    std::shared_ptr<GuideInfo> info = Kestro::app().Get<BlockGuideMgr>().GetNextGuideInfo();
    if (!info)
        return nullptr;
    auto step = std::make_shared<GuideStep>();
    step->id = info->id();
    // Aliasing pointers: the step's lists live inside (and keep alive) the GuideInfo.
    step->board = std::shared_ptr<BlockBoard>(info, &info->board);
    step->shapes = std::shared_ptr<SlotList>(info, &info->shapes);
    return step;
}

void GuideMgrSteps::FinishGuide(int guideID) {
    Kestro::app().Get<BlockGuideMgr>().FinishGuide(guideID);
}

void GuideMgrSteps::ResetGuide(int guideID) {
    for (auto& info : Kestro::app().Get<BlockGuideMgr>().GuideInfos)
        if (info && info->id() == guideID)
            info->Reset();
}

// ---- manager
// ----------------------------------------------------------------------------------------------------
void BlockGameMgr::SetGuideSteps(std::shared_ptr<IGuideSteps> steps) {
    StepsSlot() = std::move(steps);
}
IGuideSteps& BlockGameMgr::GuideSteps() {
    auto& slot = StepsSlot();
    if (!slot)
        slot = std::make_shared<GuideMgrSteps>();
    return *slot;
}

BlockGameMgr::BlockGameMgr() {
    mGameData();
}

std::shared_ptr<BlockGameData> BlockGameMgr::mGameData() {
    auto& prefs = Kestro::app().Get<UserDataMgr>().Prefs();
    if (!prefs.mGameData) {
        auto data = std::make_shared<BlockGameData>();
        data->gameDataDic.emplace();
        data->gameType = GameType::Normal;
        SetmGameData(data);
    }
    return prefs.mGameData;
}

void BlockGameMgr::SetmGameData(std::shared_ptr<BlockGameData> data) {
    Kestro::app().Get<UserDataMgr>().Prefs().mGameData = std::move(data);
    Kestro::app().Get<UserDataMgr>().Save(true);
}

std::shared_ptr<SingleGameData> BlockGameMgr::mSingleGameData() {
    auto data = mGameData();
    if (!data->gameDataDic)
        return nullptr;
    auto it = data->gameDataDic->find(data->gameType);
    return it == data->gameDataDic->end() ? nullptr : it->second;
}

void BlockGameMgr::SetmSingleGameData(std::shared_ptr<SingleGameData> game) {
    auto data = mGameData();
    if (!data->gameDataDic)
        data->gameDataDic.emplace();
    (*data->gameDataDic)[data->gameType] = std::move(game);
    Kestro::app().Get<UserDataMgr>().Save(true);
}

SingleGameData& BlockGameMgr::CurrentGameForWrite() {
    auto game = mSingleGameData();
    if (!game) {
        // Written before the mode had a game: the game is made here and saved with the next save.
        auto data = mGameData();
        if (!data->gameDataDic)
            data->gameDataDic.emplace();
        game = std::make_shared<SingleGameData>();
        (*data->gameDataDic)[data->gameType] = game;
    }
    return *game;
}

GameType BlockGameMgr::gameType() {
    return mGameData()->gameType;
}

void BlockGameMgr::SetgameType(GameType type) {
    mGameData()->gameType = type;
    SyncData();
}

std::shared_ptr<BlockBoard> BlockGameMgr::puzzlePanelLst() {
    SingleGameData& game = CurrentGameForWrite();
    if (!game.puzzlePanelLst)
        game.puzzlePanelLst = EmptyBoard();
    return game.puzzlePanelLst;
}
void BlockGameMgr::SetpuzzlePanelLst(std::shared_ptr<BlockBoard> board) {
    CurrentGameForWrite().puzzlePanelLst = std::move(board);
}

std::shared_ptr<SlotList> BlockGameMgr::puzzlePrepareList() {
    SingleGameData& game = CurrentGameForWrite();
    if (!game.puzzlePrepareList)
        game.puzzlePrepareList = std::make_shared<SlotList>();
    return game.puzzlePrepareList;
}
void BlockGameMgr::SetpuzzlePrepareList(std::shared_ptr<SlotList> slots) {
    CurrentGameForWrite().puzzlePrepareList = std::move(slots);
}

int BlockGameMgr::score() {
    auto game = mSingleGameData();
    return game ? game->score : 0;
}

void BlockGameMgr::Setscore(int value) {
    CurrentGameForWrite().score = value;
}

void BlockGameMgr::StartGame() {
    Kestro::app().Get<BlockFactory>().SetGameType(gameType());
    if (!mSingleGameData())
        SetmSingleGameData(std::make_shared<SingleGameData>());
    if (gameType() == GameType::Guide) {
        if (CurrendGuide)
            RestartGuideStep(); // left half played (the home screen's Play): the same step again
        else
            ShowNextGuide();
    } else {
        highScoreType = HighScoreType::None;
        auto board = puzzlePanelLst();
        if (!board || board->empty())
            Init();
    }
    // The game window builds its board from puzzlePanelLst and its slots from puzzlePrepareList.
    WinTool::SwitchWindow("Game", WindowId::GAME);
    Kestro::app().Get<GameAnalyticsManager>().SendEventGameStart();
}

void BlockGameMgr::Init() {
    SingleGameData& game = CurrentGameForWrite();
    if (!game.puzzlePrepareList)
        game.puzzlePrepareList = std::make_shared<SlotList>();
    if (!game.puzzlePanelLst)
        game.puzzlePanelLst = std::make_shared<BlockBoard>();
    game.puzzlePrepareList->clear();
    // Refilled in place, record by record: a board on screen refers to these very records, so they
    // must stay where they are.
    BlockBoard& board = *game.puzzlePanelLst;
    const bool whole = board.size() == 10 && std::all_of(board.begin(), board.end(),
                                                         [](const BlockRow& r) { return r.size() == 10; });
    if (whole) {
        for (auto& row : board)
            for (auto& cell : row)
                cell = BlockInfo{};
    } else {
        board = std::move(*EmptyBoard());
    }
    SyncData();
}

void BlockGameMgr::RestartGame() {
    if (!mSingleGameData())
        SetmSingleGameData(std::make_shared<SingleGameData>());
    highScoreType = HighScoreType::None;
    if (auto slots = puzzlePrepareList())
        slots->clear();
    Setscore(0);
    Init();
    SyncData();
}

void BlockGameMgr::RestartGuideStep() {
    IGuideSteps& steps = GuideSteps();
    const int left = CurrendGuide->id;
    steps.ResetGuide(left);
    // The step left is the next one again, unless its goal was met before it was left.
    CurrendGuide = steps.GetNextGuideInfo();
    if (!CurrendGuide) {
        ShowNextGuide();
        return;
    }
    SetpuzzlePanelLst(CurrendGuide->board);
    SetpuzzlePrepareList(CurrendGuide->shapes);
    if (CurrendGuide->id != left)
        Kestro::app().Get<GameAnalyticsManager>().SendEventGuide(true, CurrendGuide->id);
}

void BlockGameMgr::FinishCurrentGuide() {
    if (CurrendGuide)
        GuideSteps().FinishGuide(CurrendGuide->id);
}

void BlockGameMgr::ShowNextGuide() {
    IGuideSteps& steps = GuideSteps();
    if (CurrendGuide)
        steps.FinishGuide(CurrendGuide->id);
    CurrendGuide = steps.GetNextGuideInfo();
    if (CurrendGuide) {
        // The step's own lists: playing the step changes them, as the board holds these very cells.
        SetpuzzlePanelLst(CurrendGuide->board);
        SetpuzzlePrepareList(CurrendGuide->shapes);
        Kestro::app().Get<GameAnalyticsManager>().SendEventGuide(true, CurrendGuide->id);
        return;
    }
    auto& user = Kestro::app().Get<UserDataMgr>();
    user.Prefs().HasFinishGuide = true;
    user.Save(false);
    SetgameType(GameType::Normal);
    // The first endless game draws from the endless catalogue, not the tutorial's.
    Kestro::app().Get<BlockFactory>().SetGameType(GameType::Normal);
    RestartGame();
}

void BlockGameMgr::SyncPrepareBlock(const std::vector<int>& blocks) {
    SingleGameData& game = CurrentGameForWrite();
    // A list of its own: during the tutorial the current list is the step's, which must stay as
    // the step defines it.
    game.puzzlePrepareList = std::make_shared<SlotList>(blocks.begin(), blocks.end());
    Kestro::app().Get<UserDataMgr>().Save(true);
}

void BlockGameMgr::SyncData() {
    Kestro::app().Get<UserDataMgr>().Save(false);
}

} // namespace kb
