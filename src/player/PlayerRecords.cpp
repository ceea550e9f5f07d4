/*
 * Turns the player's profile and the records nested in it into JSON and back. Writing goes top
 * down: PrefsInfo::ToJson calls ToJson on the records it holds and puts their results under fixed
 * member names. Reading starts at PrefsInfo::FromText, which parses the text, insists on an object
 * at the root and hands it to PrefsInfo::FromJson, which descends the same way. A FromJson begins
 * with a default-built record and overwrites what it can read, so one damaged member costs that
 * member and not the whole profile. Problems are collected in the ReadIssues passed down through
 * the calls. The member names in a ToJson and its FromJson must stay in step, or stored values are
 * no longer found.
 */
#include "player/PlayerRecords.h"

#include "util/LogUtil.h"

namespace kb {
using json::Member;

namespace {

// Enumerations are stored as their numbers; their names are accepted on read.
template <class E> bool EnumFromJson(const Json& j, E& out, std::initializer_list<E> values) {
    // Text is compared with the names first and read as a number only if none matches. This branch
    // also serves map keys, which are text in JSON even when they hold a number. On failure out is
    // left untouched, so callers keep the value they had set before.
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        for (E v : values) {
            if (ToString(v) == name) {
                out = v;
                return true;
            }
        }
        // A key such as "2" matches no name and arrives here, where it becomes the enumerator
        // numbered 2. The values list is consulted for names only; the number is not compared with
        // it.
        int32_t n = 0;
        if (json::KeyToInt(name, n)) {
            out = static_cast<E>(n);
            return true;
        }
        return false;
    }
    int32_t n = 0;
    if (!json::ToInt(j, n)) return false;
    out = static_cast<E>(n);
    return true;
}

// These three wrappers supply the enumerators whose names are accepted. An enumerator added to a
// type must be added to its list too, or its name is not recognised and only its number can be
// read.
bool GameTypeFrom(const Json& j, GameType& out) {
    return EnumFromJson(j, out, {GameType::Normal, GameType::Hell, GameType::Guide, GameType::Editor});
}
bool HighScoreTypeFrom(const Json& j, HighScoreType& out) {
    return EnumFromJson(j, out,
                        {HighScoreType::DailyHighScore, HighScoreType::WeeklyHighScore, HighScoreType::MonthLyHighScore,
                         HighScoreType::YearHighScore, HighScoreType::LifeHighScore, HighScoreType::None});
}
bool BlockTypeFrom(const Json& j, BlockType& out) {
    return EnumFromJson(j, out,
                        {BlockType::normal, BlockType::hint, BlockType::disable, BlockType::shadow, BlockType::empty});
}

// Makes the text key for an enum-keyed map, for example "3" for the enumerator numbered 3.
// EnumFromJson reads it back through its text branch.
template <class E> std::string KeyText(E e) { return std::to_string(static_cast<int32_t>(e)); }

// An object member that must be an object (or null); anything else is an issue.
const Json* ObjectMember(const Json& obj, const char* name, ReadIssues& issues, bool* isNull = nullptr) {
    // A null result has three causes: the member is absent, it is null, or it has the wrong kind.
    // Only the last adds an issue, and only the second sets isNull. A non-null result points into
    // obj, so it must not be used after obj is changed or destroyed.
    auto it = obj.find(name);
    if (it == obj.end()) return nullptr;
    if (it->is_null()) {
        // The flag is only ever raised here, never cleared, so the caller has to start it at
        // false.
        if (isNull) *isNull = true;
        return nullptr;
    }
    if (!it->is_object()) {
        issues.Add(std::string("member \"") + name + "\" is not an object");
        return nullptr;
    }
    return &*it;
}

// The counterpart of ObjectMember for lists, with the same three causes for a null result and the
// same lifetime for the pointer.
const Json* ArrayMember(const Json& obj, const char* name, ReadIssues& issues, bool* isNull = nullptr) {
    auto it = obj.find(name);
    if (it == obj.end()) return nullptr;
    if (it->is_null()) {
        if (isNull) *isNull = true;
        return nullptr;
    }
    if (!it->is_array()) {
        issues.Add(std::string("member \"") + name + "\" is not a list");
        return nullptr;
    }
    return &*it;
}

// Replaces out only when a list is present; if it is absent, null or of another kind, out keeps
// its contents. Entries that are not text are reported and dropped, so ["a", 3, "b"] gives "a" and
// "b" with one issue.
void StringList(const Json& obj, const char* name, std::vector<std::string>& out, ReadIssues& issues) {
    const Json* arr = ArrayMember(obj, name, issues);
    if (!arr) return;
    std::vector<std::string> list;
    for (const auto& e : *arr) {
        if (e.is_string()) list.push_back(e.get<std::string>());
        else issues.Add(std::string("an entry of \"") + name + "\" is not a text");
    }
    out = std::move(list);
}

Json OptText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Keeps an explicit null apart from a missing member. Null gives a null pointer, an object gives a
// newly built record, and a missing or wrongly typed member gives fallback. Passing the field's
// current value as fallback therefore preserves its default unless the data says otherwise.
template <class R> std::shared_ptr<R> RecordMember(const Json& obj, const char* name, ReadIssues& issues,
                                                  std::shared_ptr<R> fallback) {
    bool isNull = false;
    const Json* o = ObjectMember(obj, name, issues, &isNull);
    if (isNull) return nullptr;
    if (!o) return fallback;
    return std::make_shared<R>(R::FromJson(*o, issues));
}

} // namespace

// ---- BlockInfo --------------------------------------------------------------------------------------------
Json BlockInfoToJson(const BlockInfo& cell) {
    Json j = Json::object();
    j["life"] = cell.life;
    j["icon"] = cell.icon;
    j["type"] = static_cast<int32_t>(cell.type);
    return j;
}

BlockInfo BlockInfoFromJson(const Json& j, ReadIssues& issues) {
    BlockInfo cell;
    if (!j.is_object()) {
        // A null cell quietly becomes a default cell, because SingleGameData::ToJson writes null
        // for an empty cell pointer. Other kinds also give a default cell, but with an issue.
        if (!j.is_null()) issues.Add("a board cell is not an object");
        return cell;
    }
    Member(j, "life", cell.life, issues);
    auto icon = j.find("icon");
    // A null icon counts as not given and leaves the default in place without an issue.
    if (icon != j.end() && !icon->is_null()) {
        if (icon->is_string()) cell.icon = icon->get<std::string>();
        else issues.Add("a board cell's icon is not a text");
    }
    auto type = j.find("type");
    if (type != j.end() && !BlockTypeFrom(*type, cell.type)) issues.Add("a board cell's type cannot be read");
    return cell;
}

// ---- SingleGameData / BlockGameData -----------------------------------------------------------------------
Json SingleGameData::ToJson() const {
    Json j = Json::object();
    // A missing board is written as null and an empty one as [], so the two remain distinct when
    // read back.
    if (puzzlePanelLst) {
        Json rows = Json::array();
        for (const auto& row : *puzzlePanelLst) {
            Json r = Json::array();
            for (const auto& cell : row) r.push_back(cell ? BlockInfoToJson(*cell) : Json(nullptr));
            rows.push_back(std::move(r));
        }
        j["puzzlePanelLst"] = std::move(rows);
    } else {
        j["puzzlePanelLst"] = nullptr;
    }
    j["puzzlePrepareList"] = puzzlePrepareList ? Json(*puzzlePrepareList) : Json(nullptr);
    j["score"] = score;
    return j;
}

SingleGameData SingleGameData::FromJson(const Json& j, ReadIssues& issues) {
    SingleGameData d;
    if (const Json* rows = ArrayMember(j, "puzzlePanelLst", issues)) {
        auto board = std::make_shared<BlockBoard>();
        board->reserve(rows->size());
        for (const auto& r : *rows) {
            BlockRow row;
            if (r.is_array()) {
                row.reserve(r.size());
                // Every entry yields a cell object, even a null one, so a row that is read holds
                // no null pointers although a row being written may.
                for (const auto& c : r) row.push_back(std::make_shared<BlockInfo>(BlockInfoFromJson(c, issues)));
            } else {
                // The unreadable row is still added below as an empty row. Skipping it would move
                // the rows after it up by one and change their positions on the board.
                issues.Add("a board row is not a list");
            }
            board->push_back(std::move(row));
        }
        d.puzzlePanelLst = std::move(board);
    }
    if (const Json* slots = ArrayMember(j, "puzzlePrepareList", issues)) {
        auto list = std::make_shared<SlotList>();
        for (const auto& s : *slots) {
            // The id starts as kSlotNone and is added even when the conversion fails, so later
            // shapes keep their slots: a list of three entries always gives three slots.
            int32_t id = kSlotNone;
            if (!json::ToInt(s, id)) issues.Add("a waiting shape id is not a number");
            list->push_back(id);
        }
        d.puzzlePrepareList = std::move(list);
    }
    Member(j, "score", d.score, issues);
    return d;
}

Json BlockGameData::ToJson() const {
    Json j = Json::object();
    j["gameType"] = static_cast<int32_t>(gameType);
    if (gameDataDic) {
        Json dic = Json::object();
        for (const auto& [type, game] : *gameDataDic) dic[KeyText(type)] = game ? game->ToJson() : Json(nullptr);
        j["gameDataDic"] = std::move(dic);
    } else {
        j["gameDataDic"] = nullptr;
    }
    return j;
}

BlockGameData BlockGameData::FromJson(const Json& j, ReadIssues& issues) {
    BlockGameData d;
    // A missing gameType is accepted silently and the default stays. One that is present but
    // unreadable also leaves the default, with an issue.
    if (auto it = j.find("gameType"); it != j.end() && !GameTypeFrom(*it, d.gameType))
        issues.Add("gameType cannot be read");
    if (const Json* dic = ObjectMember(j, "gameDataDic", issues)) {
        // Creates the map before any entry is read, so {} gives a present but empty map while null
        // or a missing member leaves the optional as it was.
        d.gameDataDic.emplace();
        for (const auto& [key, value] : dic->items()) {
            GameType type{};
            // The key is wrapped as a JSON text so that it takes the text branch of EnumFromJson,
            // which accepts both a name and digits. If both spellings of one mode occur, the one
            // visited later replaces the other.
            if (!GameTypeFrom(Json(key), type)) {
                issues.Add("a game mode key cannot be read");
                continue;
            }
            // Null is kept as an entry with no game, matching what ToJson writes for a null
            // pointer. A value of another kind is reported and adds no entry.
            if (value.is_null()) {
                (*d.gameDataDic)[type] = nullptr;
            } else if (value.is_object()) {
                (*d.gameDataDic)[type] = std::make_shared<SingleGameData>(SingleGameData::FromJson(value, issues));
            } else {
                issues.Add("a saved game is not an object");
            }
        }
    }
    return d;
}

// ---- Score / ScoreData ------------------------------------------------------------------------------------
Json Score::ToJson() const {
    Json j = Json::object();
    j["scoreTime"] = scoreTime.ToIso8601Local();
    j["score"] = score;
    return j;
}

Score Score::FromJson(const Json& j, ReadIssues& issues) {
    Score s;
    if (auto it = j.find("scoreTime"); it != j.end()) {
        // Stays empty both when the value is not text and when the text does not parse, so a
        // single check covers the two. In either case scoreTime keeps its default and the score is
        // still read.
        std::optional<Kestro::DateTime> t;
        if (it->is_string()) t = Kestro::DateTime::ParseIso8601(it->get<std::string>());
        if (t) s.scoreTime = *t;
        else issues.Add("scoreTime cannot be read");
    }
    Member(j, "score", s.score, issues);
    return s;
}

Json ScoreData::ToJson() const {
    Json dic = Json::object();
    for (const auto& [type, score] : ScoreDic) dic[KeyText(type)] = score ? score->ToJson() : Json(nullptr);
    Json j = Json::object();
    j["ScoreDic"] = std::move(dic);
    return j;
}

ScoreData ScoreData::FromJson(const Json& j, ReadIssues& issues) {
    ScoreData d;
    if (const Json* dic = ObjectMember(j, "ScoreDic", issues)) {
        for (const auto& [key, value] : dic->items()) {
            HighScoreType type{};
            if (!HighScoreTypeFrom(Json(key), type)) {
                issues.Add("a high score period cannot be read");
                continue;
            }
            // A null score is skipped without an issue and adds no entry. A period written with a
            // null pointer is therefore absent after reading, unlike a null game in BlockGameData.
            if (value.is_object()) d.ScoreDic[type] = std::make_shared<Score>(Score::FromJson(value, issues));
            else if (!value.is_null()) issues.Add("a high score is not an object");
        }
    }
    return d;
}

// ---- puzzle ---------------------------------------------------------------------------------------------------
Json PuzzleItem::ToJson() const {
    Json j = Json::object();
    j["cfgId"] = cfgId;
    j["hintType"] = static_cast<int32_t>(hintType);
    j["infoId"] = infoId;
    return j;
}

PuzzleItem PuzzleItem::FromJson(const Json& j, ReadIssues& issues) {
    PuzzleItem p;
    Member(j, "cfgId", p.cfgId, issues);
    // The enum is read through an integer that starts from the record's default, so the cast below
    // returns that default if Member leaves the integer alone.
    int32_t hint = static_cast<int32_t>(p.hintType);
    Member(j, "hintType", hint, issues);
    p.hintType = static_cast<HintType>(hint);
    Member(j, "infoId", p.infoId, issues);
    return p;
}

Json PuzzleHistory::ToJson() const {
    Json j = Json::object();
    j["puzzleItem"] = puzzleItem ? puzzleItem->ToJson() : Json(nullptr);
    j["rwGet"] = rwGet;
    return j;
}

PuzzleHistory PuzzleHistory::FromJson(const Json& j, ReadIssues& issues) {
    PuzzleHistory h;
    // With nullptr as fallback, a missing, null or wrongly typed puzzleItem all end as a null
    // pointer, so users of a history must allow for that.
    h.puzzleItem = RecordMember<PuzzleItem>(j, "puzzleItem", issues, nullptr);
    Member(j, "rwGet", h.rwGet, issues);
    return h;
}

Json PuzzleData::ToJson() const {
    Json j = Json::object();
    j["ActiveCnt"] = ActiveCnt;
    j["isUnlock"] = isUnlock;
    j["PuzzleInChallanging"] = PuzzleInChallanging ? PuzzleInChallanging->ToJson() : Json(nullptr);
    Json hist = Json::array();
    // The list is always written, with null standing in for an empty pointer.
    for (const auto& h : PuzzleHistories) hist.push_back(h ? h->ToJson() : Json(nullptr));
    j["PuzzleHistories"] = std::move(hist);
    Json infos = Json::array();
    for (const auto& i : PuzzleInfos) infos.push_back(i ? i->ToJson() : Json(nullptr));
    j["PuzzleInfos"] = std::move(infos);
    Json levels = Json::object();
    for (const auto& [type, tier] : puzzleLevels) levels[std::to_string(type)] = tier;
    j["puzzleLevels"] = std::move(levels);
    return j;
}

PuzzleData PuzzleData::FromJson(const Json& j, ReadIssues& issues) {
    PuzzleData d;
    Member(j, "ActiveCnt", d.ActiveCnt, issues);
    Member(j, "isUnlock", d.isUnlock, issues);
    d.PuzzleInChallanging = RecordMember<PuzzleItem>(j, "PuzzleInChallanging", issues, nullptr);
    if (const Json* arr = ArrayMember(j, "PuzzleHistories", issues)) {
        for (const auto& e : *arr) {
            // Only objects are kept. Any other entry, null included, is reported and left out, so
            // the entries after it move up, and the resulting list holds no null pointers.
            if (e.is_object()) d.PuzzleHistories.push_back(std::make_shared<PuzzleHistory>(PuzzleHistory::FromJson(e, issues)));
            else issues.Add("a puzzle history is not an object");
        }
    }
    if (const Json* arr = ArrayMember(j, "PuzzleInfos", issues)) {
        for (const auto& e : *arr) {
            if (e.is_object()) d.PuzzleInfos.push_back(std::make_shared<PuzzleItem>(PuzzleItem::FromJson(e, issues)));
            else issues.Add("a puzzle offer is not an object");
        }
    }
    if (const Json* levels = ObjectMember(j, "puzzleLevels", issues)) {
        for (const auto& [key, value] : levels->items()) {
            // Both the key and the value must convert before anything is stored: {"2": 3} sets
            // puzzleLevels[2] to 3, while a key that is not a number adds an issue and no tier.
            int32_t type = 0, tier = 1;
            if (json::KeyToInt(key, type) && json::ToInt(value, tier)) d.puzzleLevels[type] = tier;
            else issues.Add("a puzzle tier cannot be read");
        }
    }
    return d;
}

// ---- MonkeyData -----------------------------------------------------------------------------------------------
Json MonkeyData::ToJson() const {
    Json j = Json::object();
    j["isNewUser"] = isNewUser;
    j["userStatus"] = userStatus;
    // Optional texts go through OptText so that an unset one is written as null and not as an
    // empty text, which would be a different value.
    j["userToken"] = OptText(userToken);
    j["userType"] = OptText(userType);
    j["redType"] = redType;
    j["registTime"] = registTime;
    j["wxOpenId"] = OptText(wxOpenId);
    j["invite_code"] = OptText(invite_code);
    j["channel"] = OptText(channel);
    j["userCountry"] = OptText(userCountry);
    return j;
}

MonkeyData MonkeyData::FromJson(const Json& j, ReadIssues& issues) {
    MonkeyData m;
    Member(j, "isNewUser", m.isNewUser, issues);
    Member(j, "userStatus", m.userStatus, issues);
    Member(j, "userToken", m.userToken, issues);
    Member(j, "userType", m.userType, issues);
    Member(j, "redType", m.redType, issues);
    Member(j, "registTime", m.registTime, issues);
    Member(j, "wxOpenId", m.wxOpenId, issues);
    Member(j, "invite_code", m.invite_code, issues);
    Member(j, "channel", m.channel, issues);
    Member(j, "userCountry", m.userCountry, issues);
    return m;
}

// ---- PrefsInfo ------------------------------------------------------------------------------------------------
Json PrefsInfo::ToJson() const {
    Json j = Json::object();
    j["appOpenCnt"] = appOpenCnt;
    j["AppOpenIntAdCnt"] = AppOpenIntAdCnt;
    j["HasInitCheck"] = HasInitCheck;
    // This map is optional and can be written as null, whereas UserItemDic further down is always
    // written as an object, if need be an empty one.
    if (OneDayDataResetStatus) {
        Json m = Json::object();
        for (const auto& [k, v] : *OneDayDataResetStatus) m[k] = v;
        j["OneDayDataResetStatus"] = std::move(m);
    } else {
        j["OneDayDataResetStatus"] = nullptr;
    }
    j["OneDaySaveTime"] = OptText(OneDaySaveTime);
    j["saveVersion"] = saveVersion;
    Json items = Json::object();
    for (const auto& [k, v] : UserItemDic) items[std::to_string(k)] = json::FloatToJson(v);
    j["UserItemDic"] = std::move(items);
    j["mUserData"] = mUserData ? mUserData->ToJson() : Json(nullptr);
    j["mGameData"] = mGameData ? mGameData->ToJson() : Json(nullptr);
    j["mScoreData"] = mScoreData ? mScoreData->ToJson() : Json(nullptr);
    j["EnableSelectMode"] = EnableSelectMode;
    j["EnableMagnet"] = EnableMagnet;
    j["Level"] = Level;
    j["MinExp"] = MinExp;
    j["MaxExp"] = MaxExp;
    j["lvRwGets"] = lvRwGets;
    j["StarBoxOpenCnt"] = StarBoxOpenCnt;
    j["mPuzzleData"] = mPuzzleData ? mPuzzleData->ToJson() : Json(nullptr);
    j["HasFinishGuide"] = HasFinishGuide;
    j["reportedEvent"] = reportedEvent;
    j["hasAskIdfa"] = hasAskIdfa;
    return j;
}

PrefsInfo PrefsInfo::FromJson(const Json& j, ReadIssues& issues) {
    PrefsInfo p;
    Member(j, "appOpenCnt", p.appOpenCnt, issues);
    Member(j, "AppOpenIntAdCnt", p.AppOpenIntAdCnt, issues);
    Member(j, "HasInitCheck", p.HasInitCheck, issues);
    if (const Json* m = ObjectMember(j, "OneDayDataResetStatus", issues)) {
        p.OneDayDataResetStatus.emplace();
        for (const auto& [k, v] : m->items()) {
            // Only true and false are accepted. A number such as 1 or the text "true" adds an
            // issue and sets no flag, and the other flags are still read.
            if (v.is_boolean()) (*p.OneDayDataResetStatus)[k] = v.get<bool>();
            else issues.Add("a daily flag is not a bool");
        }
    }
    Member(j, "OneDaySaveTime", p.OneDaySaveTime, issues);
    Member(j, "saveVersion", p.saveVersion, issues);
    if (const Json* m = ObjectMember(j, "UserItemDic", issues)) {
        for (const auto& [k, v] : m->items()) {
            int32_t kind = 0;
            float amount = 0;
            // The amount is stored only if the key is a whole number in text and the value
            // converts too, so a bad pair leaves no entry behind for its kind.
            if (json::KeyToInt(k, kind) && json::ToValue(v, amount)) p.UserItemDic[kind] = amount;
            else issues.Add("an item amount cannot be read");
        }
    }
    // The nested records pass their own default as fallback. A profile without mUserData keeps
    // whatever PrefsInfo sets up for it, while an explicit null clears it, so code using these
    // pointers after a read must expect null.
    p.mUserData = RecordMember<MonkeyData>(j, "mUserData", issues, p.mUserData);
    p.mGameData = RecordMember<BlockGameData>(j, "mGameData", issues, p.mGameData);
    p.mScoreData = RecordMember<ScoreData>(j, "mScoreData", issues, p.mScoreData);
    Member(j, "EnableSelectMode", p.EnableSelectMode, issues);
    Member(j, "EnableMagnet", p.EnableMagnet, issues);
    Member(j, "Level", p.Level, issues);
    Member(j, "MinExp", p.MinExp, issues);
    Member(j, "MaxExp", p.MaxExp, issues);
    StringList(j, "lvRwGets", p.lvRwGets, issues);
    Member(j, "StarBoxOpenCnt", p.StarBoxOpenCnt, issues);
    p.mPuzzleData = RecordMember<PuzzleData>(j, "mPuzzleData", issues, p.mPuzzleData);
    Member(j, "HasFinishGuide", p.HasFinishGuide, issues);
    StringList(j, "reportedEvent", p.reportedEvent, issues);
    Member(j, "hasAskIdfa", p.hasAskIdfa, issues);
    return p;
}

std::optional<PrefsInfo> PrefsInfo::FromText(const std::string& text, ReadIssues& issues) {
    Json j;
    // Parsing throws on malformed text, empty text included. The exception is turned into an issue
    // and an empty result, so bad input does not leave this function as an exception.
    try {
        j = Json::parse(text);
    } catch (const std::exception& e) {
        issues.Add(e.what());
        return std::nullopt;
    }
    // Text such as [] or 5 is valid JSON but holds no members, so it is refused here and not read
    // as a profile made of defaults.
    if (!j.is_object()) {
        issues.Add("the profile is not a JSON object");
        return std::nullopt;
    }
    // A returned profile may still have lost members on the way, so a caller that needs to know
    // must look at issues as well as at the result.
    return FromJson(j, issues);
}

} // namespace kb
