/*
 * Runs the puzzle mode's progress: it unlocks the mode on a high enough best score, picks a set of
 * offers from the configured levels, adds up the day's score that opens them, and follows an offer
 * from start to solved to paid. Progress lives in the player profile; the catalogue is rebuilt
 * from the configuration by Init, which has to run before an offer can be started. StartPuzzle
 * puts the offer in PuzzleInChallanging, FinishPuzzle turns it into a history, and ClaimReward
 * sets that history's rwGet. CheckOpenUI reads these marks to pick up where the player stopped.
 */
#include "rules/puzzle/PuzzleMgr.h"

#include <algorithm>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "defs/WindowArgs.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/RewardUtils.h"
#include "rules/player/UserDataMgr.h"
#include "util/Clock.h"
#include "util/LogUtil.h"
#include "util/Random.h"
#include "util/StringUtils.h"
#include "util/TimeUtil.h"

namespace kb {
namespace {

// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct UnlockSourceSeam {
    std::function<int()> source;
};
} // namespace
std::function<int()>& UnlockSource() {
    return Kestro::app().Get<UnlockSourceSeam>().source;
}

} // namespace

// ---- PuzzleInfo -----------------------------------------------------------------------------------------

PuzzleInfo::PuzzleInfo(const kestro::GameConfigPuzzle& row) : cfg(row) {
    Reset();
}

// Rebuilds all four members from the row, so changes made to them during play are undone. The
// targets are parsed first because StartBoard needs them to mark the board.
void PuzzleInfo::Reset() {
    targets = puzzle::ParseTargets(cfg.targets());
    board = puzzle::StartBoard(cfg.board(), targets);
    shapes = puzzle::ParseShapes(cfg.shapes());
    answer = puzzle::ParseAnswer(cfg.answer());
}

// ---- settings and stored values ---------------------------------------------------------------------------

void PuzzleMgr::SetUnlockScoreSource(std::function<int()> source) {
    UnlockSource() = std::move(source);
}

int PuzzleMgr::PuzzleUnlockScore() {
    // The source is asked on each call, so a changed threshold takes effect at once; without a
    // source the built-in default applies.
    return UnlockSource() ? UnlockSource()() : kDefaultUnlockScore;
}

// Creates the record on first use, so callers need no null check. Changes made through the
// reference go into the profile but are stored only after a Save.
PuzzleData& PuzzleMgr::mPuzzleData() {
    auto& p = Kestro::app().Get<UserDataMgr>().Prefs();
    if (!p.mPuzzleData)
        p.mPuzzleData = std::make_shared<PuzzleData>();
    return *p.mPuzzleData;
}

bool PuzzleMgr::IsUnlock() {
    return mPuzzleData().isUnlock;
}
void PuzzleMgr::SetIsUnlock(bool on) {
    mPuzzleData().isUnlock = on;
    Save();
}
int PuzzleMgr::ScoreGet() {
    return Kestro::app().Get<UserDataMgr>().GetOneDayData<int>(KEY_PUZZLE_SCORE, 0);
}
void PuzzleMgr::SetScoreGet(int v) {
    Kestro::app().Get<UserDataMgr>().SetOneDayData<int>(KEY_PUZZLE_SCORE, v);
}
bool PuzzleMgr::puzzleHasPushed() {
    return Kestro::app().Get<UserDataMgr>().GetOneDayData<bool>(KEY_PUZZLE_HAS_PUSHED, false);
}
void PuzzleMgr::SetPuzzleHasPushed(bool v) {
    Kestro::app().Get<UserDataMgr>().SetOneDayData<bool>(KEY_PUZZLE_HAS_PUSHED, v);
}
bool PuzzleMgr::offersMadeToday() {
    return Kestro::app().Get<UserDataMgr>().GetOneDayData<bool>(KEY_PUZZLE_OFFERS_MADE, false);
}
void PuzzleMgr::Save() {
    Kestro::app().Get<UserDataMgr>().Save(false);
}

// ---- Init
// ---------------------------------------------------------------------------------------------------

void PuzzleMgr::Init() {
    // Init may run again: the catalogue is emptied and refilled, while inited_ and
    // listeningHighScore_ keep the listeners from being added twice.
    catalogue_.clear();
    if (GameConfig::HasConfig())
        for (const auto& row : GameConfig::getConfig().puzzles())
            catalogue_[row.type()][row.difficulty()].push_back(std::make_shared<PuzzleInfo>(row));
    if (!inited_) {
        Kestro::Message::AddListener<MsgType::ScoreGet>(this, &PuzzleMgr::OnScoreGet);
        inited_ = true;
    }
    // Only a locked mode needs news of best scores; OnHighScoreUpdate drops this listener once it
    // has unlocked the mode.
    if (!IsUnlock() && !listeningHighScore_) {
        Kestro::Message::AddListener<MsgType::HighScoreUpdate>(this, &PuzzleMgr::OnHighScoreUpdate);
        listeningHighScore_ = true;
    }
    // Has to follow the refill, as it judges stored offers by the catalogue, and to precede the
    // check below, so that a list left empty by it is filled again.
    Relink();
    // Once a day: a launch that does not reach the push window (a crash, a quit before home) keeps the
    // day's offers and what was paid on them. A record without offers gets them whatever the flag says.
    if (!puzzleHasPushed() && IsUnlock() && (!offersMadeToday() || mPuzzleData().PuzzleInfos.empty()))
        CreatePuzzleInfo();
}

void PuzzleMgr::Relink() {
    // A stored offer whose row or level the configuration no longer has cannot be played: it is
    // dropped (the histories keep their record, they only mark levels as solved).
    auto& d = mPuzzleData();
    // An offer needs both its puzzleinfos row, which holds its type and score, and its level in
    // the catalogue.
    auto playable = [this](const std::shared_ptr<PuzzleItem>& item) {
        return item && OfferRow(*item) && GetPuzzleInfo(item->infoId);
    };
    const size_t before = d.PuzzleInfos.size();
    std::erase_if(d.PuzzleInfos, [&](const auto& item) { return !playable(item); });
    if (d.PuzzleInfos.size() != before)
        Kestro::LogUtil::LogWarningFormat(
            "PuzzleMgr: {0} stored offer(s) no longer in the configuration were dropped",
            before - d.PuzzleInfos.size());
    // Checked apart from the list because a level in challenge outlives its set: CreatePuzzleInfo
    // clears PuzzleInfos and leaves this one alone.
    if (d.PuzzleInChallanging && !playable(d.PuzzleInChallanging)) {
        Kestro::LogUtil::LogWarningFormat(
            "PuzzleMgr: the level in challenge (offer {0}, level {1}) is no longer "
            "in the configuration",
            d.PuzzleInChallanging->cfgId, d.PuzzleInChallanging->infoId);
        d.PuzzleInChallanging.reset();
    }
}

// ---- messages
// -----------------------------------------------------------------------------------------------

void PuzzleMgr::OnScoreGet(int points) {
    // Points made before the guide is finished do not count towards opening offers.
    if (!Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide)
        return;
    // The read must come before the write: on a new day it is the read that resets the value. With
    // 900 points from yesterday, 40 new ones then store 40, not 940.
    SetScoreGet(ScoreGet() + points);
}

void PuzzleMgr::OnHighScoreUpdate(HighScoreType type) {
    if (type != HighScoreType::LifeHighScore)
        return;
    if (Kestro::app().Get<ScoreMgr>().LifeHighScore() < PuzzleUnlockScore())
        return;
    // The order matters: OpenPuzzlePush returns at once while the mode is locked, and it shows the
    // first playable offer, so both the flag and the offers must be in place before it runs.
    SetIsUnlock(true);
    CreatePuzzleInfo();
    Save();
    OpenPuzzlePush();
    Kestro::Message::RemoveListener<MsgType::HighScoreUpdate>(this, &PuzzleMgr::OnHighScoreUpdate);
    listeningHighScore_ = false;
}

// ---- look-ups
// -----------------------------------------------------------------------------------------------

std::shared_ptr<PuzzleInfo> PuzzleMgr::GetPuzzleInfo(int id) const {
    // Searches all types and difficulties and returns the first match, so level ids need to be
    // unique across the whole catalogue.
    for (const auto& [type, byDifficulty] : catalogue_)
        for (const auto& [difficulty, list] : byDifficulty)
            for (const auto& info : list)
                if (info->id() == id)
                    return info;
    return nullptr;
}

// Looks up by level id, not by offer, so a level that is offered again later already counts as
// solved. An entry means solved; whether its reward was taken is rwGet.
std::shared_ptr<PuzzleHistory> PuzzleMgr::GetPuzzleHistory(int id) {
    for (const auto& h : mPuzzleData().PuzzleHistories)
        if (h && h->puzzleItem && h->puzzleItem->infoId == id)
            return h;
    return nullptr;
}

bool PuzzleMgr::HasPuzzleRwGet(int id) {
    auto h = GetPuzzleHistory(id);
    return h && h->rwGet;
}

// The difficulty tier where the search for new levels of this type begins; a type with no entry
// begins at 1.
int PuzzleMgr::GetPuzzleLevel(int type) {
    auto& levels = mPuzzleData().puzzleLevels;
    auto it = levels.find(type);
    return it == levels.end() ? 1 : it->second;
}

// Does not save. CreatePuzzleInfo, which moves the tiers on through GetNextPuzzleInfo, saves at
// its end.
void PuzzleMgr::SetPuzzleLevel(int type, int level) {
    mPuzzleData().puzzleLevels[type] = level;
}

const kestro::GameConfigPuzzleInfo* PuzzleMgr::OfferRow(const PuzzleItem& item) const {
    if (!GameConfig::HasConfig())
        return nullptr;
    for (const auto& row : GameConfig::getConfig().puzzleinfos())
        if (row.id() == item.cfgId)
            return &row;
    return nullptr;
}

int PuzzleMgr::OfferType(const PuzzleItem& item) const {
    const auto* row = OfferRow(item);
    return row ? row->type() : puzzle::kTypeClearAll;
}

// Gives 0 when the row is gone, so the result alone does not tell whether an offer is open; ask
// IsItemUnlock for that.
int PuzzleMgr::ScoreNeed(const PuzzleItem& item) const {
    const auto* row = OfferRow(item);
    return row ? row->scoreneed() : 0;
}

std::string PuzzleMgr::GetTargetIconUrl(const PuzzleItem& item) const {
    return OfferType(item) == puzzle::kTypeTargets ? PUZZLE_TARGET_UI_ICON : "ui://Game/Game_image_Block01";
}

// Names the points still to go: with 500 needed and 320 made today it shows 180. StartOffer asks
// for it only while the offer is locked, which keeps the number above 0.
std::string PuzzleMgr::UnlockHint(const PuzzleItem& item) {
    return Kestro::StringUtils::Format(Kestro::app().Get<LangProxy>().getText("LB_UNLOCK_HINT"),
                                       {std::to_string(ScoreNeed(item) - ScoreGet())});
}

// An offer without a row counts as locked even though ScoreNeed gives 0 for it. The comparison
// includes the limit: exactly 500 points open an offer that needs 500.
bool PuzzleMgr::IsItemUnlock(const PuzzleItem& item) {
    const auto* row = OfferRow(item);
    return row && ScoreGet() >= row->scoreneed();
}

// ---- offers
// ---------------------------------------------------------------------------------------------------

std::shared_ptr<PuzzleInfo> PuzzleMgr::GetNextPuzzleInfo(int type) {
    // Walks up from the type's stored tier and returns the first level, in configuration order,
    // that is not in the current set, not solved and has an answer. Once the tiers are used up it
    // falls back to a random level.
    auto byType = catalogue_.find(type);
    if (byType == catalogue_.end() || byType->second.empty()) {
        Kestro::LogUtil::LogErrorFormat("PuzzleMgr: the configuration has no puzzle level of type {0}", type);
        return nullptr;
    }
    const auto& groups = byType->second;
    auto& offers = mPuzzleData().PuzzleInfos;
    int tier = GetPuzzleLevel(type);
    while (tier <= kTopTier) {
        // A missing group is passed over like a used-up one.
        if (auto g = groups.find(tier); g != groups.end())
            for (const auto& info : g->second) {
                const bool offered = std::any_of(offers.begin(), offers.end(),
                                                 [&](const auto& o) { return o && o->infoId == info->id(); });
                if (!offered && !GetPuzzleHistory(info->id()) && !info->answer.empty())
                    return info;
            }
        // The raised tier goes into the record, so later calls start there and do not return to
        // lower tiers. Past the top it rests at kTopTier + 1 and the loop is skipped from then on.
        SetPuzzleLevel(type, ++tier);
    }
    // Every level up to the top tier used: a random level of a random difficulty below the tier.
    std::vector<int> difficulties;
    // With tier now above kTopTier this takes the difficulties from 1 to the top. Others are used
    // only if none of those has a level. Solved and offered levels are no longer excluded here.
    for (const auto& [d, list] : groups)
        if (d >= 1 && d < tier && !list.empty())
            difficulties.push_back(d);
    if (difficulties.empty())
        for (const auto& [d, list] : groups)
            if (!list.empty())
                difficulties.push_back(d);
    if (difficulties.empty())
        return nullptr;
    // The difficulty is drawn before the level, so levels are not equally likely: of two groups, a
    // level alone in its group comes up about half the time. Both draws need Range to leave out
    // its upper end, as the size is not a valid index.
    const auto& list = groups.at(
        difficulties[static_cast<size_t>(Kestro::Random::Range(0, static_cast<int>(difficulties.size())))]);
    return list[static_cast<size_t>(Kestro::Random::Range(0, static_cast<int>(list.size())))];
}

void PuzzleMgr::CreatePuzzleInfo() {
    auto& d = mPuzzleData();
    // Read before the increment: the first set ever made uses the rows marked isfirst, and later
    // sets use the rest.
    const bool first = d.ActiveCnt == 0;
    ++d.ActiveCnt;
    // Cleared before the loop because GetNextPuzzleInfo treats this list as the levels already on
    // offer.
    d.PuzzleInfos.clear();
    if (GameConfig::HasConfig())
        for (const auto& row : GameConfig::getConfig().puzzleinfos()) {
            if (row.isfirst() != first)
                continue;
            auto info = GetNextPuzzleInfo(row.type());
            if (!info)
                continue; // the type has no levels: no offer (logged)
            auto item = std::make_shared<PuzzleItem>();
            item->cfgId = row.id();
            item->infoId = info->id();
            item->hintType = HintType::None;
            // Added while the loop runs, so the next row of the same type sees this level as taken
            // and gets another one.
            d.PuzzleInfos.push_back(item);
        }
    // Read first: a daily value is reset on a new day only once it has been read.
    offersMadeToday();
    Kestro::app().Get<UserDataMgr>().SetOneDayData<bool>(KEY_PUZZLE_OFFERS_MADE, true);
    Save();
}

// Applies the same test as FirstPlayableOffer, so in an unlocked mode the count is above 0 exactly
// when that method finds an offer.
int PuzzleMgr::GetNewPuzzleCnt() {
    if (!IsUnlock())
        return 0;
    int n = 0;
    for (const auto& item : mPuzzleData().PuzzleInfos)
        if (item && !GetPuzzleHistory(item->infoId) && IsItemUnlock(*item))
            ++n;
    return n;
}

std::shared_ptr<PuzzleItem> PuzzleMgr::FirstPlayableOffer() {
    for (const auto& item : mPuzzleData().PuzzleInfos)
        if (item && IsItemUnlock(*item) && !GetPuzzleHistory(item->infoId))
            return item;
    return nullptr;
}

// ---- play and reward
// --------------------------------------------------------------------------------------------

void PuzzleMgr::StartPuzzle(const std::shared_ptr<PuzzleItem>& item) {
    // The score is not asked for here: CheckOpenUI resumes a level through this method, perhaps on
    // a later day when the score has started again from 0. StartOffer adds that check for a fresh
    // start.
    if (!item || !GetPuzzleInfo(item->infoId) || !OfferRow(*item)) {
        Kestro::LogUtil::LogError("PuzzleMgr.StartPuzzle: the offer has no playable level");
        return;
    }
    Kestro::app().Get<BlockFactory>().SetGameType(GameType::Hell);
    // The level screen is drawn from both packages: the board views of "Game" and its own frame.
    WinTool::OpenWindow(PuzzleGameArgs{item}, {"Game", "Puzzle"});
    Kestro::Message::Send<MsgType::PuzzleStart>();
    // Lets CheckOpenUI bring the level back after a restart, until FinishPuzzle clears it. A
    // resumed level passes through here too, so its start event is sent again.
    mPuzzleData().PuzzleInChallanging = item;
    Kestro::app().Get<GameAnalyticsManager>().SendEventPuzzleStart(item->cfgId, item->infoId);
    Save();
}

void PuzzleMgr::StartOffer(const std::shared_ptr<PuzzleItem>& item) {
    if (!item)
        return;
    if (!IsItemUnlock(*item)) {
        WinTool::ShowTips(UnlockHint(*item), 1);
        return;
    }
    StartPuzzle(item);
}

void PuzzleMgr::FinishPuzzle(const std::shared_ptr<PuzzleItem>& item) {
    if (!item)
        return;
    auto& d = mPuzzleData();
    d.PuzzleInChallanging.reset();
    // Finishing a level a second time adds no second history, so a reward already claimed stays
    // claimed. For a new one, rwGet false is what makes CheckOpenUI offer the reward again if the
    // player leaves before claiming.
    if (!GetPuzzleHistory(item->infoId)) {
        auto h = std::make_shared<PuzzleHistory>();
        h->puzzleItem = item;
        h->rwGet = false;
        d.PuzzleHistories.push_back(h);
    }
    Save();
}

void PuzzleMgr::OpenPuzzleReward(const std::shared_ptr<PuzzleItem>& item) {
    if (!item)
        return;
    auto h = GetPuzzleHistory(item->infoId);
    // A level whose reward was taken leads straight home. One without a history still gets the
    // window.
    if (h && h->rwGet) {
        Kestro::Message::Send<MsgType::Back2Home>(true);
        return;
    }
    WinTool::OpenWindow(PuzzleRewardArgs{item}, {"Puzzle"});
}

void PuzzleMgr::ClaimReward(const PuzzleItem& item, const std::vector<RewardInfo>& rwInfos) {
    // The box's group is owed with the level's reward marked claimed, and paid, in one write: a box
    // opened is paid once, whenever the process stops.
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    if (auto h = GetPuzzleHistory(item.infoId))
        h->rwGet = true;
    else
        Kestro::LogUtil::LogWarningFormat("PuzzleMgr.ClaimReward: level {0} was never solved", item.infoId);
    std::vector<RewardInfo> items;
    // Only rotate and magnet rewards pass; other kinds in the group, such as stars, are dropped
    // without a log.
    for (const RewardInfo& r : rwInfos)
        if (r.type == static_cast<int>(ItemType::BlockRotate) || r.type == static_cast<int>(ItemType::Magnet))
            items.push_back(r);
    Save();
    auto& user = Kestro::app().Get<UserDataMgr>();
    user.PayOwed(user.EarnReward(kRewardSource, {}, std::move(items)));
}

// ---- windows
// ------------------------------------------------------------------------------------------------

void PuzzleMgr::OpenPuzzleDialog() {
    if (IsUnlock()) {
        WinTool::OpenWindow(WindowId::PuzzlePromote, {}, {"Puzzle"});
        return;
    }
    WinTool::ShowTips(
        Kestro::app().Get<LangProxy>().getText(
            "TIP_PUZZLE_LOCKED", LangProxy::Replaces{{"val", std::to_string(PuzzleUnlockScore())}}),
        1);
}

void PuzzleMgr::OpenPuzzlePush() {
    if (!IsUnlock())
        return;
    // Marked before the window appears, since that may wait: meanwhile CheckOpenUI asks for no
    // second push and Init keeps the current offers.
    SetPuzzleHasPushed(true);
    // May be null, when no offer's score is reached or the open ones are solved; the window is
    // opened all the same.
    auto offer = FirstPlayableOffer();
    // The push comes unasked, often right as a placement lifts the best past the unlock: it waits for
    // the move and its effects to end.
    WinTool::OpenWindowWhenSettled(WindowId::PuzzlePush, PuzzlePushArgs{offer}, {"Puzzle"});
}

// Acts on one thing per call, in order: a solved level with its reward unclaimed, then a level
// left unfinished, then the day's push. False means the mode is locked or nothing is due.
bool PuzzleMgr::CheckOpenUI() {
    if (!IsUnlock())
        return false;
    auto& d = mPuzzleData();
    for (const auto& h : d.PuzzleHistories)
        if (h && h->puzzleItem && !h->rwGet) {
            OpenPuzzleReward(h->puzzleItem);
            return true;
        }
    if (d.PuzzleInChallanging) {
        StartPuzzle(d.PuzzleInChallanging);
        return true;
    }
    if (puzzleHasPushed())
        return false;
    OpenPuzzlePush();
    return true;
}

std::string PuzzleMgr::GetLeftTime() {
    // Whole seconds rounded up: a part of a second still to go shows as one, so "00:00:00" is never on
    // screen before midnight.
    constexpr int64_t kDayMs = 86400 * 1000;
    const int64_t local = Kestro::Clock::LocalMillis();
    // Rounds down for negative times too, where plain division would round towards zero: local =
    // -1 gives day -1, a start of -86400000 and 1 ms left.
    const int64_t dayStart = (local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs) * kDayMs;
    const int64_t leftMs = dayStart + kDayMs - local;
    // leftMs lies between 1 and 86400000. With 1 ms to go, (1 + 999) / 1000 gives 1 second; at
    // midnight itself the count is a full 86400.
    return Kestro::TimeUtil::FormatSecondToHMS((leftMs + 999) / 1000, "{0}:{1}:{2}");
}

// The flags are cleared along with the listeners, so the next Init registers them again. The
// profile and the unlock score source are left as they are.
void PuzzleMgr::ResetForTests() {
    Kestro::Message::RemoveListener<MsgType::ScoreGet>(this, &PuzzleMgr::OnScoreGet);
    Kestro::Message::RemoveListener<MsgType::HighScoreUpdate>(this, &PuzzleMgr::OnHighScoreUpdate);
    catalogue_.clear();
    inited_ = false;
    listeningHighScore_ = false;
}

} // namespace kb
