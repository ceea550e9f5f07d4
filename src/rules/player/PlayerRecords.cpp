/*
 * Converts the player's profile and the list of owed rewards between C++ records and JSON. Reading
 * starts in a FromText, which parses the text and passes the tree down through nested FromJson
 * calls; each begins with a default record and overwrites only what it can read. One ReadIssues is
 * shared by the whole descent, so a problem deep inside reaches the outermost caller without
 * stopping the rest. Writing runs through nested Write calls on one json::Writer, each emitting
 * exactly one value. Member names and key forms must agree between the two directions, or a saved
 * value falls back to its default on the next load.
 */
#include "rules/player/PlayerRecords.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "util/LogUtil.h"

namespace kb {
using json::Member;

namespace {

// Enumerations are stored as their numbers; their names are accepted on read.
template <class E> bool EnumFromJson(const Json& j, E& out, std::initializer_list<E> values) {
    // Text is tried as a name first, then as a decimal number, so one function serves both member
    // values and map keys, which are text in JSON. The candidate list matters only for names: a
    // number is cast as it stands, listed or not. On failure out is untouched, so the caller's
    // default survives.
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        for (E v : values) {
            if (ToString(v) == name) {
                out = v;
                return true;
            }
        }
        int32_t n = 0;
        if (json::KeyToInt(name, n)) {
            out = static_cast<E>(n);
            return true;
        }
        return false;
    }
    // ToInt also takes whole floats, so 2.0 reads as 2, while 2.5 or a number outside int32 is
    // refused.
    int32_t n = 0;
    if (!json::ToInt(j, n))
        return false;
    out = static_cast<E>(n);
    return true;
}

bool GameTypeFrom(const Json& j, GameType& out) {
    return EnumFromJson(j, out, {GameType::Normal, GameType::Hell, GameType::Guide, GameType::Editor});
}
bool HighScoreTypeFrom(const Json& j, HighScoreType& out) {
    return EnumFromJson(j, out,
                        {HighScoreType::DailyHighScore, HighScoreType::WeeklyHighScore,
                         HighScoreType::MonthLyHighScore, HighScoreType::YearHighScore,
                         HighScoreType::LifeHighScore, HighScoreType::None});
}
bool BlockTypeFrom(const Json& j, BlockType& out) {
    return EnumFromJson(
        j, out,
        {BlockType::normal, BlockType::hint, BlockType::disable, BlockType::shadow, BlockType::empty});
}

template <class E> std::string KeyText(E e) {
    // JSON keys must be text, so the number is spelled out. Enumerator 1 becomes "1", which
    // EnumFromJson turns back into 1 through KeyToInt.
    return std::to_string(static_cast<int32_t>(e));
}

template <class R> void WriteRef(json::Writer& w, const std::shared_ptr<R>& r) {
    // A null pointer still has to produce a value: the key has already been written, and the
    // writer is waiting for something after its colon.
    if (r)
        r->Write(w);
    else
        w.Null();
}

// A member that must be of one JSON kind (or null); anything else is an issue.
const Json* KindMember(const Json& obj, const char* name, bool (Json::*isKind)() const, const char* kindName,
                       ReadIssues& issues, bool* isNull) {
    // The returned pointer refers into obj, so it is usable only while that document lives
    // unchanged. A null result covers three cases: absent, JSON null and wrong kind. Only the last
    // adds an issue, and only JSON null sets the flag.
    auto it = obj.find(name);
    if (it == obj.end())
        return nullptr;
    if (it->is_null()) {
        // The flag is set but never cleared here, so a caller that passes one must start it at
        // false.
        if (isNull)
            *isNull = true;
        return nullptr;
    }
    if (!((*it).*isKind)()) {
        issues.Add(std::string("member \"") + name + "\" is not " + kindName);
        return nullptr;
    }
    return &*it;
}

const Json* ObjectMember(const Json& obj, const char* name, ReadIssues& issues, bool* isNull = nullptr) {
    return KindMember(obj, name, &Json::is_object, "an object", issues, isNull);
}

const Json* ArrayMember(const Json& obj, const char* name, ReadIssues& issues, bool* isNull = nullptr) {
    return KindMember(obj, name, &Json::is_array, "a list", issues, isNull);
}

void StringList(const Json& obj, const char* name, std::vector<std::string>& out, ReadIssues& issues) {
    const Json* arr = ArrayMember(obj, name, issues);
    if (!arr)
        return;
    // Entries are gathered apart and moved in at the end, so the stored list replaces the default
    // instead of extending it. From ["a", 3, "b"] the result is a and b with one issue; an empty
    // list empties the field.
    std::vector<std::string> list;
    for (const auto& e : *arr) {
        if (e.is_string())
            list.push_back(e.get<std::string>());
        else
            issues.Add(std::string("an entry of \"") + name + "\" is not a text");
    }
    out = std::move(list);
}

template <class R>
std::shared_ptr<R> RecordMember(const Json& obj, const char* name, ReadIssues& issues,
                                std::shared_ptr<R> fallback) {
    // Null and absent must stay distinct here. A stored null means the record was saved as unset
    // and gives nullptr, while an absent member or one of the wrong kind gives the fallback. An
    // object builds a new R from R's own defaults; nothing is merged from the fallback.
    bool isNull = false;
    const Json* o = ObjectMember(obj, name, issues, &isNull);
    if (isNull)
        return nullptr;
    if (!o)
        return fallback;
    return std::make_shared<R>(R::FromJson(*o, issues));
}

} // namespace

// ---- BlockInfo --------------------------------------------------------------------------------------------

BlockInfo BlockInfoFromJson(const Json& j, ReadIssues& issues) {
    BlockInfo cell;
    // A cell is returned whatever the input, because its place in the row is its column: dropping
    // a bad one would shift the cells after it. A null cell counts as a default cell and is not
    // reported.
    if (!j.is_object()) {
        if (!j.is_null())
            issues.Add("a board cell is not an object");
        return cell;
    }
    Member(j, "life", cell.life, issues);
    auto icon = j.find("icon");
    // A null icon is accepted quietly and leaves the default, which the plain Member call for a
    // std::string would report as a wrong type.
    if (icon != j.end() && !icon->is_null()) {
        if (icon->is_string())
            cell.icon = icon->get<std::string>();
        else
            issues.Add("a board cell's icon is not a text");
    }
    auto type = j.find("type");
    if (type != j.end() && !BlockTypeFrom(*type, cell.type))
        issues.Add("a board cell's type cannot be read");
    Member(j, "color", cell.color, issues);
    return cell;
}

// ---- SingleGameData / BlockGameData -----------------------------------------------------------------------

SingleGameData SingleGameData::FromJson(const Json& j, ReadIssues& issues) {
    SingleGameData d;
    if (const Json* rows = ArrayMember(j, "puzzlePanelLst", issues)) {
        // The board is built aside and attached once filled. When the member is absent, null or
        // not a list, this block is skipped and puzzlePanelLst keeps its default, so an empty
        // board and no board remain different states.
        auto board = std::make_shared<BlockBoard>();
        board->reserve(rows->size());
        for (const auto& r : *rows) {
            BlockRow row;
            if (r.is_array()) {
                row.reserve(r.size());
                for (const auto& c : r)
                    row.push_back(BlockInfoFromJson(c, issues));
            } else {
                // The empty row is still pushed below, so the rows after it keep their index.
                issues.Add("a board row is not a list");
            }
            board->push_back(std::move(row));
        }
        d.puzzlePanelLst = std::move(board);
    }
    if (const Json* slots = ArrayMember(j, "puzzlePrepareList", issues)) {
        auto list = std::make_shared<SlotList>();
        for (const auto& s : *slots) {
            // ToInt leaves id alone when it fails, so an unreadable entry becomes kSlotNone and
            // the later slots keep their positions. Given [5, "x", 7], the list is 5, kSlotNone, 7
            // with one issue.
            int32_t id = kSlotNone;
            if (!json::ToInt(s, id))
                issues.Add("a waiting shape id is not a number");
            list->push_back(id);
        }
        d.puzzlePrepareList = std::move(list);
    }
    Member(j, "score", d.score, issues);
    if (auto it = j.find("record"); it != j.end()) {
        if (it->is_string())
            d.record = it->get<std::string>();
        else
            issues.Add("the game record is not a text");
    }
    return d;
}

BlockGameData BlockGameData::FromJson(const Json& j, ReadIssues& issues) {
    BlockGameData d;
    if (auto it = j.find("gameType"); it != j.end() && !GameTypeFrom(*it, d.gameType))
        issues.Add("gameType cannot be read");
    if (const Json* dic = ObjectMember(j, "gameDataDic", issues)) {
        // Created before any entry is read, so a stored {} gives an empty map while a null or
        // absent member leaves the default. The writer keeps the same difference, as {} against
        // null.
        d.gameDataDic.emplace();
        for (const auto& [key, value] : dic->items()) {
            GameType type{};
            // Wrapping the key in a Json text lets it go through the same reader as the gameType
            // member, so a name and a number both work. If two keys resolve to one mode, the later
            // one overwrites the earlier.
            if (!GameTypeFrom(Json(key), type)) {
                issues.Add("a game mode key cannot be read");
                continue;
            }
            // A null game is kept as an entry holding nullptr, so the mode's key survives a load
            // and save. A value of any other wrong kind gets no entry.
            if (value.is_null()) {
                (*d.gameDataDic)[type] = nullptr;
            } else if (value.is_object()) {
                (*d.gameDataDic)[type] =
                    std::make_shared<SingleGameData>(SingleGameData::FromJson(value, issues));
            } else {
                issues.Add("a saved game is not an object");
            }
        }
    }
    return d;
}

// ---- Score / ScoreData ------------------------------------------------------------------------------------

Score Score::FromJson(const Json& j, ReadIssues& issues) {
    Score s;
    if (auto it = j.find("scoreTime"); it != j.end()) {
        // The optional separates text that does not parse from a valid time. A non-text value and
        // a failed parse both end in the same issue, with the default scoreTime kept; an absent
        // member is not an issue.
        std::optional<Kestro::DateTime> t;
        if (it->is_string())
            t = Kestro::DateTime::ParseIso8601(it->get<std::string>());
        if (t)
            s.scoreTime = *t;
        else
            issues.Add("scoreTime cannot be read");
    }
    Member(j, "score", s.score, issues);
    return s;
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
            // Unlike the saved games, a null score is dropped without an entry, so looking up that
            // period finds nothing rather than a null pointer.
            if (value.is_object())
                d.ScoreDic[type] = std::make_shared<Score>(Score::FromJson(value, issues));
            else if (!value.is_null())
                issues.Add("a high score is not an object");
        }
    }
    return d;
}

// ---- puzzle
// ---------------------------------------------------------------------------------------------------

PuzzleItem PuzzleItem::FromJson(const Json& j, ReadIssues& issues) {
    PuzzleItem p;
    Member(j, "cfgId", p.cfgId, issues);
    // Member has no reader for this enumeration, so the value passes through an int32 seeded with
    // the default. If the read fails, casting the seed back restores that default. Names are not
    // accepted here, only numbers.
    int32_t hint = static_cast<int32_t>(p.hintType);
    Member(j, "hintType", hint, issues);
    p.hintType = static_cast<HintType>(hint);
    Member(j, "infoId", p.infoId, issues);
    return p;
}

PuzzleHistory PuzzleHistory::FromJson(const Json& j, ReadIssues& issues) {
    PuzzleHistory h;
    // With nullptr as the fallback, an absent, null or wrongly typed puzzleItem all leave the
    // pointer empty, so users of a history must expect that.
    h.puzzleItem = RecordMember<PuzzleItem>(j, "puzzleItem", issues, nullptr);
    Member(j, "rwGet", h.rwGet, issues);
    return h;
}

PuzzleData PuzzleData::FromJson(const Json& j, ReadIssues& issues) {
    PuzzleData d;
    Member(j, "ActiveCnt", d.ActiveCnt, issues);
    Member(j, "isUnlock", d.isUnlock, issues);
    d.PuzzleInChallanging = RecordMember<PuzzleItem>(j, "PuzzleInChallanging", issues, nullptr);
    if (const Json* arr = ArrayMember(j, "PuzzleHistories", issues)) {
        // Entries that are not objects are left out, not replaced by a default, so the positions
        // after one move up.
        for (const auto& e : *arr) {
            if (e.is_object())
                d.PuzzleHistories.push_back(
                    std::make_shared<PuzzleHistory>(PuzzleHistory::FromJson(e, issues)));
            else
                issues.Add("a puzzle history is not an object");
        }
    }
    if (const Json* arr = ArrayMember(j, "PuzzleInfos", issues)) {
        for (const auto& e : *arr) {
            if (e.is_object())
                d.PuzzleInfos.push_back(std::make_shared<PuzzleItem>(PuzzleItem::FromJson(e, issues)));
            else
                issues.Add("a puzzle offer is not an object");
        }
    }
    if (const Json* levels = ObjectMember(j, "puzzleLevels", issues)) {
        for (const auto& [key, value] : levels->items()) {
            int32_t type = 0, tier = 1;
            // Both halves must read before anything is stored; the initial tier of 1 never reaches
            // the map by itself. KeyToInt needs the whole key to be digits with an optional minus,
            // so "12" passes and "12x" is reported.
            if (json::KeyToInt(key, type) && json::ToInt(value, tier))
                d.puzzleLevels[type] = tier;
            else
                issues.Add("a puzzle tier cannot be read");
        }
    }
    return d;
}

// ---- MonkeyData
// -----------------------------------------------------------------------------------------------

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

// ---- PrefsInfo
// ------------------------------------------------------------------------------------------------

PrefsInfo PrefsInfo::FromJson(const Json& j, ReadIssues& issues) {
    PrefsInfo p;
    Member(j, "appOpenCnt", p.appOpenCnt, issues);
    Member(j, "AppOpenIntAdCnt", p.AppOpenIntAdCnt, issues);
    Member(j, "HasInitCheck", p.HasInitCheck, issues);
    if (const Json* m = ObjectMember(j, "OneDayDataResetStatus", issues)) {
        // As with gameDataDic, the map exists once an object was found, even if it is empty or all
        // its flags are refused.
        p.OneDayDataResetStatus.emplace();
        for (const auto& [k, v] : m->items()) {
            if (v.is_boolean())
                (*p.OneDayDataResetStatus)[k] = v.get<bool>();
            else
                issues.Add("a daily flag is not a bool");
        }
    }
    Member(j, "OneDaySaveTime", p.OneDaySaveTime, issues);
    Member(j, "saveVersion", p.saveVersion, issues);
    if (const Json* m = ObjectMember(j, "UserItemDic", issues)) {
        for (const auto& [k, v] : m->items()) {
            int32_t kind = 0;
            float amount = 0;
            // The amount reader refuses numbers beyond the float range, so a huge value costs this
            // one entry. The other items are still read.
            if (json::KeyToInt(k, kind) && json::ToValue(v, amount))
                p.UserItemDic[kind] = amount;
            else
                issues.Add("an item amount cannot be read");
        }
    }
    // The record's own default is passed as the fallback, so an older profile without this member
    // keeps what PrefsInfo starts with, while a stored null clears the pointer. The three similar
    // members below follow the same rule.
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
    // An empty result means the document as a whole was unusable. Trouble inside single members
    // still returns a record, so a caller that wants to know whether anything was lost must look
    // at issues as well.
    Json j;
    try {
        // A number no double holds costs only its own member.
        j = json::ParseTolerant(text);
    } catch (const Json::parse_error& e) {
        // The reader's message quotes the text; the profile's contents stay out of the log.
        issues.Add("the profile is not JSON (error " + std::to_string(e.id) + " at byte " +
                   std::to_string(e.byte) + ")");
        return std::nullopt;
    } catch (const std::exception&) {
        issues.Add("the profile cannot be read as JSON");
        return std::nullopt;
    }
    // Text such as [] or 3 parses without error but has no members to read. Stopping here keeps it
    // from passing as a profile made up entirely of defaults.
    if (!j.is_object()) {
        issues.Add("the profile is not a JSON object");
        return std::nullopt;
    }
    return FromJson(j, issues);
}

// ---- rewards owed
// --------------------------------------------------------------------------------------------

void OwedReward::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("id");
    w.Int(id);
    w.Key("source");
    w.Text(source);
    w.Key("pack");
    w.Text(pack);
    w.Key("rewards");
    w.BeginArray();
    for (const RewardInfo& rw : rewards) {
        w.BeginObject();
        w.Key("type");
        w.Int(rw.type);
        w.Key("val");
        w.Int(rw.val);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

void OwedRewards::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("next");
    // The counter is stored beside the list because the list alone cannot restore it: once the
    // entry with the highest id is gone, the remaining ids no longer show that it was used.
    w.Int(nextId);
    w.Key("owed");
    w.BeginArray();
    for (const OwedReward& o : owed)
        o.Write(w);
    w.EndArray();
    w.EndObject();
}

namespace {
bool KnownItemKind(int32_t type) {
    // This is a range test, inclusive at both ends, so it depends on the numbering of ItemType. A
    // kind added outside these two bounds would be refused on load until the bounds follow.
    return type >= static_cast<int32_t>(ItemType::BlockRotate) && type <= static_cast<int32_t>(ItemType::Exp);
}

std::optional<OwedReward> OwedFromJson(const Json& j, ReadIssues& issues) {
    if (!j.is_object()) {
        issues.Add("an owed reward is not an object");
        return std::nullopt;
    }
    OwedReward o;
    auto id = j.find("id");
    // The end test comes first because the later tests read through the iterator. An entry without
    // an id from 1 to kMaxId is refused whole, as the duplicate check and the next counter both
    // rely on it.
    if (id == j.end() || !json::ToInt(*id, o.id) || o.id <= 0 || o.id > OwedRewards::kMaxId) {
        issues.Add("an owed reward has no usable id");
        return std::nullopt;
    }
    auto source = j.find("source");
    if (source == j.end() || !source->is_string()) {
        issues.Add("an owed reward has no source");
        return std::nullopt;
    }
    o.source = source->get<std::string>();
    Member(j, "pack", o.pack, issues);
    auto rewards = j.find("rewards");
    if (rewards == j.end() || !rewards->is_array()) {
        issues.Add("an owed reward has no reward list");
        return std::nullopt;
    }
    for (const Json& r : *rewards) {
        RewardInfo info;
        // The lookups run only on objects, and the combined test below rejects any other kind
        // before an iterator is read. ToInt fills info directly, but info is local to this pass,
        // so a half-read item is simply discarded.
        auto type = r.is_object() ? r.find("type") : r.end();
        auto val = r.is_object() ? r.find("val") : r.end();
        if (!r.is_object() || type == r.end() || val == r.end() || !json::ToInt(*type, info.type) ||
            !json::ToInt(*val, info.val)) {
            issues.Add("an owed reward holds an unreadable item");
            continue;
        }
        if (!KnownItemKind(info.type)) {
            issues.Add("an owed reward holds an unknown item kind " + std::to_string(info.type));
            continue;
        }
        // Zero and kMaxAmount are both allowed. A refused item is skipped while its siblings stay,
        // so an entry can come back with fewer rewards than stored, or with none, and still hold
        // its id.
        if (info.val < 0 || info.val > OwedRewards::kMaxAmount) {
            issues.Add("an owed reward holds an amount out of range");
            continue;
        }
        o.rewards.push_back(info);
    }
    return o;
}
} // namespace

std::optional<OwedRewards> OwedRewards::FromText(const std::string& text, ReadIssues& issues) {
    Json j;
    try {
        j = json::ParseTolerant(text);
    } catch (const std::exception&) {
        // The reader's message would quote the text.
        issues.Add("the owed rewards are not JSON");
        return std::nullopt;
    }
    if (!j.is_object()) {
        issues.Add("the owed rewards are not a JSON object");
        return std::nullopt;
    }
    auto list = j.find("owed");
    // Without a list there is nothing to recover, so the whole text is refused. That differs from
    // an empty list, which is a valid result with nothing owed.
    if (list == j.end() || !list->is_array()) {
        issues.Add("the owed rewards have no list");
        return std::nullopt;
    }
    OwedRewards out;
    auto next = j.find("next");
    // One past kMaxId is allowed because that is where the counter stands after the largest id has
    // been given out. A missing counter is not an issue; the default is used and corrected below.
    if (next != j.end() && (!json::ToInt(*next, out.nextId) || out.nextId < 1 || out.nextId > kMaxId + 1)) {
        issues.Add("the next owed id is unusable");
        out.nextId = 1;
    }
    for (const Json& e : *list) {
        auto o = OwedFromJson(e, issues);
        if (!o)
            continue;
        // Two entries under one id would pay twice through one reward window: the first one stands.
        const bool seen =
            std::any_of(out.owed.begin(), out.owed.end(), [&](const OwedReward& x) { return x.id == o->id; });
        if (seen) {
            issues.Add("two owed rewards share the id " + std::to_string(o->id));
            continue;
        }
        out.owed.push_back(std::move(*o));
    }
    // The counter must end above every id kept, or a new reward could take an id already in use.
    // With next at 3 and ids 2 and 7 it becomes 8; with next at 12 it stays 12. This also repairs
    // a counter that was just reset to 1.
    for (const OwedReward& o : out.owed)
        if (o.id >= out.nextId)
            out.nextId = o.id + 1;
    return out;
}

// ---- writers: the member order here is the stored format
// --------------------------------------------------------
void WriteBlockInfo(json::Writer& w, const BlockInfo& cell) {
    // The board is most of the profile: its cells are composed in one piece.
    if (cell.icon.empty()) {
        // This shortcut must give the same members in the same order as the general path below.
        // Life 1, type 0 and color 3 give {"life":1,"icon":"","type":0,"color":3}. The put helper
        // does not check the buffer's end, so longer fixed text or another member needs a larger
        // buffer and new limits for the numbers.
        char buf[96];
        char* p = buf;
        auto put = [&p](std::string_view s) {
            std::char_traits<char>::copy(p, s.data(), s.size());
            p += s.size();
        };
        put("{\"life\":");
        p = std::to_chars(p, buf + 40, cell.life).ptr;
        put(",\"icon\":\"\",\"type\":");
        p = std::to_chars(p, buf + 52, static_cast<int32_t>(cell.type)).ptr;
        // The filled cell's colour is an added member: older readers ignore it.
        if (cell.color != 0) {
            put(",\"color\":");
            // The limit stops one byte short of the end to leave room for the closing brace.
            p = std::to_chars(p, buf + sizeof buf - 1, cell.color).ptr;
        }
        *p++ = '}';
        // Raw goes through the writer's separator step, so the comma between cells is still added
        // although the braces were composed here.
        w.Raw(std::string_view(buf, static_cast<size_t>(p - buf)));
        return;
    }
    // A cell with an icon takes the general path because its text may need escaping and has no
    // fixed length.
    w.BeginObject();
    w.Key("life");
    w.Int(cell.life);
    w.Key("icon");
    w.Text(cell.icon);
    w.Key("type");
    w.Int(static_cast<int32_t>(cell.type));
    if (cell.color != 0) {
        w.Key("color");
        w.Int(cell.color);
    }
    w.EndObject();
}

void SingleGameData::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("puzzlePanelLst");
    if (puzzlePanelLst) {
        w.BeginArray();
        for (const auto& row : *puzzlePanelLst) {
            w.BeginArray();
            for (const auto& cell : row)
                WriteBlockInfo(w, cell);
            w.EndArray();
        }
        w.EndArray();
    } else {
        // Null stands for no board; an empty board is written as []. The reader treats null as
        // absent and reports nothing.
        w.Null();
    }
    w.Key("puzzlePrepareList");
    if (puzzlePrepareList) {
        w.BeginArray();
        for (int32_t id : *puzzlePrepareList)
            w.Int(id);
        w.EndArray();
    } else {
        w.Null();
    }
    w.Key("score");
    w.Int(score);
    // Written only when there is something to store. The reader accepts its absence without an
    // issue.
    if (!record.empty()) {
        w.Key("record");
        w.Text(record);
    }
    w.EndObject();
}

void BlockGameData::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("gameType");
    w.Int(static_cast<int32_t>(gameType));
    w.Key("gameDataDic");
    if (gameDataDic) {
        w.BeginObject();
        for (const auto& [type, game] : *gameDataDic) {
            w.Key(KeyText(type));
            WriteRef(w, game);
        }
        w.EndObject();
    } else {
        w.Null();
    }
    w.EndObject();
}

void Score::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("scoreTime");
    // Stored as ISO 8601 text, the form Score::FromJson hands to ParseIso8601. A change of format
    // here has to be matched there.
    w.Text(scoreTime.ToIso8601Local());
    w.Key("score");
    w.Int(score);
    w.EndObject();
}

void ScoreData::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("ScoreDic");
    w.BeginObject();
    for (const auto& [type, s] : ScoreDic) {
        w.Key(KeyText(type));
        WriteRef(w, s);
    }
    w.EndObject();
    w.EndObject();
}

void PuzzleItem::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("cfgId");
    w.Int(cfgId);
    w.Key("hintType");
    w.Int(static_cast<int32_t>(hintType));
    w.Key("infoId");
    w.Int(infoId);
    w.EndObject();
}

void PuzzleHistory::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("puzzleItem");
    WriteRef(w, puzzleItem);
    w.Key("rwGet");
    w.Bool(rwGet);
    w.EndObject();
}

void PuzzleData::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("ActiveCnt");
    w.Int(ActiveCnt);
    w.Key("isUnlock");
    w.Bool(isUnlock);
    w.Key("PuzzleInChallanging");
    WriteRef(w, PuzzleInChallanging);
    w.Key("PuzzleHistories");
    w.BeginArray();
    for (const auto& h : PuzzleHistories)
        WriteRef(w, h);
    w.EndArray();
    w.Key("PuzzleInfos");
    w.BeginArray();
    for (const auto& i : PuzzleInfos)
        WriteRef(w, i);
    w.EndArray();
    w.Key("puzzleLevels");
    w.BeginObject();
    for (const auto& [type, tier] : puzzleLevels) {
        w.Key(std::to_string(type));
        w.Int(tier);
    }
    w.EndObject();
    w.EndObject();
}

void MonkeyData::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("isNewUser");
    w.Bool(isNewUser);
    w.Key("userStatus");
    w.Int(userStatus);
    w.Key("userToken");
    // An unset text is written as null and an empty one as "", and the optional reader keeps them
    // apart.
    w.OptText(userToken);
    w.Key("userType");
    w.OptText(userType);
    w.Key("redType");
    w.Int(redType);
    w.Key("registTime");
    w.Int(registTime);
    w.Key("wxOpenId");
    w.OptText(wxOpenId);
    w.Key("invite_code");
    w.OptText(invite_code);
    w.Key("channel");
    w.OptText(channel);
    w.Key("userCountry");
    w.OptText(userCountry);
    w.EndObject();
}

namespace {
void WriteTextList(json::Writer& w, const std::vector<std::string>& list) {
    w.BeginArray();
    for (const auto& s : list)
        w.Text(s);
    w.EndArray();
}
} // namespace

void PrefsInfo::Write(json::Writer& w) const {
    w.BeginObject();
    w.Key("appOpenCnt");
    w.Int(appOpenCnt);
    w.Key("AppOpenIntAdCnt");
    w.Int(AppOpenIntAdCnt);
    w.Key("HasInitCheck");
    w.Bool(HasInitCheck);
    w.Key("OneDayDataResetStatus");
    // The outer null and the empty object are separate states, matching the emplace in FromJson.
    if (OneDayDataResetStatus) {
        w.BeginObject();
        for (const auto& [k, v] : *OneDayDataResetStatus) {
            w.Key(k);
            w.Bool(v);
        }
        w.EndObject();
    } else {
        w.Null();
    }
    w.Key("OneDaySaveTime");
    w.OptText(OneDaySaveTime);
    w.Key("saveVersion");
    w.Int(saveVersion);
    w.Key("UserItemDic");
    w.BeginObject();
    for (const auto& [k, v] : UserItemDic) {
        w.Key(std::to_string(k));
        // Float writes the shortest form that reads back to the same float, so 2.5 stays 2.5 and 3
        // becomes 3.0.
        w.Float(v);
    }
    w.EndObject();
    w.Key("mUserData");
    WriteRef(w, mUserData);
    w.Key("mGameData");
    WriteRef(w, mGameData);
    w.Key("mScoreData");
    WriteRef(w, mScoreData);
    w.Key("EnableSelectMode");
    w.Bool(EnableSelectMode);
    w.Key("EnableMagnet");
    w.Bool(EnableMagnet);
    w.Key("Level");
    w.Int(Level);
    w.Key("MinExp");
    w.Int(MinExp);
    w.Key("MaxExp");
    w.Int(MaxExp);
    w.Key("lvRwGets");
    WriteTextList(w, lvRwGets);
    w.Key("StarBoxOpenCnt");
    w.Int(StarBoxOpenCnt);
    w.Key("mPuzzleData");
    WriteRef(w, mPuzzleData);
    w.Key("HasFinishGuide");
    w.Bool(HasFinishGuide);
    w.Key("reportedEvent");
    WriteTextList(w, reportedEvent);
    w.Key("hasAskIdfa");
    w.Bool(hasAskIdfa);
    w.EndObject();
}

} // namespace kb
