#pragma once
// The records of the player profile, stored together as one JSON document under "user_GamePrefs".
// Member names and their order are the stored format. Lists and records that may be absent are held
// by shared pointer (null = absent, JSON null). The board keeps pointers to the cells of the saved
// rows, so the board's changes are changes of this data.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "rules/player/JsonRead.h"
#include "rules/player/JsonWrite.h"
#include "util/DateTime.h"

namespace kb {

namespace json {
template <class R> std::string Text(const R& record) {
    std::string out;
    out.reserve(1024);
    Writer w(out);
    record.Write(w);
    return out;
}
template <class R> Json Tree(const R& record) {
    return Json::parse(Text(record));
}
} // namespace json

using json::Json;
using json::ReadIssues;

// ---- saved endless game ------------------------------------------------------------------------------
using BlockRow = std::vector<BlockInfo>;
using BlockBoard = std::vector<BlockRow>; // row y at position y, cell x at position x of its row
using SlotList = std::vector<int32_t>;    // [slot 0, slot 1, slot 2, holder]

void WriteBlockInfo(json::Writer& w, const BlockInfo& cell);
BlockInfo BlockInfoFromJson(const Json& j, ReadIssues& issues);

struct SingleGameData {
    std::shared_ptr<BlockBoard> puzzlePanelLst;
    std::shared_ptr<SlotList> puzzlePrepareList;
    int32_t score = 0;
    // The game as data: its seed and moves (rules/game GameRecord text); written only when set, and
    // ignored by readers that do not know it.
    std::string record;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static SingleGameData FromJson(const Json& j, ReadIssues& issues);
};

struct BlockGameData {
    GameType gameType = GameType::Guide;
    std::optional<std::map<GameType, std::shared_ptr<SingleGameData>>> gameDataDic;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static BlockGameData FromJson(const Json& j, ReadIssues& issues);
};

// ---- high scores --------------------------------------------------------------------------------------
struct Score {
    Kestro::DateTime scoreTime = Kestro::DateTime::Now(); // local wall-clock time of the last set
    int32_t score = 0;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static Score FromJson(const Json& j, ReadIssues& issues);
};

struct ScoreData {
    std::map<HighScoreType, std::shared_ptr<Score>> ScoreDic;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static ScoreData FromJson(const Json& j, ReadIssues& issues);
};

// ---- puzzle progress (the stored part) ------------------------------------------------------------------
enum class HintType : int32_t { None = 0, Locked = 1, Unlocked = 2 };

struct PuzzleItem {
    int32_t cfgId = 0;
    HintType hintType = HintType::None;
    int32_t infoId = 0;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static PuzzleItem FromJson(const Json& j, ReadIssues& issues);
};

struct PuzzleHistory {
    std::shared_ptr<PuzzleItem> puzzleItem;
    bool rwGet = false;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static PuzzleHistory FromJson(const Json& j, ReadIssues& issues);
};

struct PuzzleData {
    int32_t ActiveCnt = 0;
    bool isUnlock = false;
    std::shared_ptr<PuzzleItem> PuzzleInChallanging;
    std::vector<std::shared_ptr<PuzzleHistory>> PuzzleHistories;
    std::vector<std::shared_ptr<PuzzleItem>> PuzzleInfos;
    std::map<int32_t, int32_t> puzzleLevels; // puzzle type -> difficulty tier

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static PuzzleData FromJson(const Json& j, ReadIssues& issues);
};

// ---- the user record handed to the SDKs ---------------------------------------------------------------
struct MonkeyData {
    bool isNewUser = false;
    int32_t userStatus = 0;
    std::optional<std::string> userToken;
    std::optional<std::string> userType;
    int32_t redType = 0;
    int64_t registTime = 0; // ms since 1970-01-01 UTC
    std::optional<std::string> wxOpenId;
    std::optional<std::string> invite_code;
    std::optional<std::string> channel;
    std::optional<std::string> userCountry;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    static MonkeyData FromJson(const Json& j, ReadIssues& issues);
};

// ---- rewards owed ------------------------------------------------------------------------------------
// A reward earned and not yet paid, kept in the save store under "user_OwedRewards" apart from the
// profile (a reader that does not know the key ignores it). It is written in the same save as whatever
// paid for it (stars spent, a video watched, a box opened) and cleared in the same save as its payment.
struct OwedReward {
    int64_t id = 0;     // > 0, unique in the record and never handed out twice by it
    std::string source; // the analytics source of the payment ("shop", "Puzzle", a window's name ...)
    std::string pack;   // what the reward window shows above the list ("comStarBox", a "ui://" picture)
    std::vector<RewardInfo> rewards;

    void Write(json::Writer& w) const;
};

struct OwedRewards {
    // Largest amount a stored reward may hold; a larger one is unreadable.
    static constexpr int32_t kMaxAmount = 1000000000;
    // Largest id a stored reward may have, so that the next id always exists.
    static constexpr int64_t kMaxId = 1000000000000000;

    int64_t nextId = 1; // the id of the next reward earned; above every id in `owed`
    std::vector<OwedReward> owed;

    void Write(json::Writer& w) const;
    std::string ToText() const { return json::Text(*this); }
    // Nothing when the text is not a JSON object of this record. Otherwise an entry without a usable
    // id or source, or with an id already seen, is left out; so is a reward of an unknown kind or an
    // amount out of range (the rest of its entry is kept). Each is counted in issues.
    static std::optional<OwedRewards> FromText(const std::string& text, ReadIssues& issues);
};

// ---- the profile ----------------------------------------------------------------------------------------
struct PrefsInfo {
    int32_t appOpenCnt = 1;
    int32_t AppOpenIntAdCnt = 0;
    bool HasInitCheck = false;
    std::optional<std::map<std::string, bool>> OneDayDataResetStatus;
    std::optional<std::string> OneDaySaveTime;
    int32_t saveVersion = 1;
    std::map<int32_t, float> UserItemDic;
    std::shared_ptr<MonkeyData> mUserData;
    std::shared_ptr<BlockGameData> mGameData;
    std::shared_ptr<ScoreData> mScoreData = std::make_shared<ScoreData>();
    bool EnableSelectMode = false;
    bool EnableMagnet = true;
    int32_t Level = 1;
    int32_t MinExp = 0;
    int32_t MaxExp = 0;
    std::vector<std::string> lvRwGets;
    int32_t StarBoxOpenCnt = 0;
    std::shared_ptr<PuzzleData> mPuzzleData = std::make_shared<PuzzleData>();
    bool HasFinishGuide = false;
    std::vector<std::string> reportedEvent;
    bool hasAskIdfa = false;

    void Write(json::Writer& w) const;
    // The same as a JSON tree (tests and tools; saving uses Write).
    Json ToJson() const { return json::Tree(*this); }
    // Throws nothing: members that cannot be read keep their initial values and are counted in issues.
    static PrefsInfo FromJson(const Json& j, ReadIssues& issues);

    // The text form (compact JSON) and its reader. Nothing when the text is not a JSON object.
    std::string ToText() const { return json::Text(*this); }
    static std::optional<PrefsInfo> FromText(const std::string& text, ReadIssues& issues);
};

} // namespace kb
