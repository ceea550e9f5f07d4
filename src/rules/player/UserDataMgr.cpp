/*
 * Holds the player's profile in memory, applies changes to items, levels, star boxes and daily
 * flags, and keeps a separate record of rewards earned but not yet received. The first Prefs()
 * call loads and clamps the stored profile; changes then edit it in place, and Save() asks the
 * store for a text made later. EarnReward records a reward under an id, and PayOwed clears that
 * entry and credits the items. ResumeAfterLaunch picks up whatever is still owed. HoldWrites
 * groups changes that belong together, such as a spend and its reward, into one write.
 */
#include "rules/player/UserDataMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/GameConfig.h"
#include "util/Clock.h"
#include "util/DateTime.h"
#include "util/LogUtil.h"
#include "util/Message.h"
#include "util/StringUtils.h"

namespace kb {

PrefsInfo& UserDataMgr::Prefs() {
    if (!prefs_)
        Init();
    return *prefs_;
}

// Ends with prefs_ set and a user record in it, whatever the store held. A partly readable profile
// is used as far as it was read, and its full text is kept aside as well. Only an install with no
// trace of an earlier profile gets a user record that stays marked as new.
void UserDataMgr::Init() {
    std::string text = GetValue<std::string>(KEY_GAME_DATA, "");
    std::optional<PrefsInfo> loaded;
    json::ReadIssues issues;
    if (Kestro::StringUtils::IsJson(text))
        loaded = PrefsInfo::FromText(text, issues);
    else if (!text.empty())
        issues.Add("the stored profile is not JSON");

    if (!issues.empty()) {
        // Whatever could not be read stays in the store untouched, so a later fix can recover it.
        Kestro::LogUtil::LogErrorFormat(
            "UserDataMgr: the stored profile cannot be read whole ({0}); kept as {1}{2}", issues.first,
            KEY_PREFIX, KEY_GAME_DATA_UNREADABLE);
        KeepUnreadable(text);
    }
    // A profile that was ever written leaves evidence even when its text is lost: the text itself,
    // a kept unreadable copy, or the install's starting-items flag.
    const bool existed = !text.empty() || GetValue<int32_t>(KEY_STARTING_ITEMS_GRANTED, 0) > 0 ||
                         !GetValue<std::string>(KEY_GAME_DATA_UNREADABLE, "").empty();
    prefs_ = loaded ? std::move(*loaded) : PrefsInfo{};
    ClampOnRead(*prefs_);
    if (prefs_->mUserData) {
        // A record that came from the store is never new, whatever flag was stored with it.
        // GrantStartingItems depends on this to tell a first run from a return.
        prefs_->mUserData->isNewUser = false;
    } else if (existed) {
        Kestro::LogUtil::LogWarning("UserDataMgr: the stored profile has no readable user record; the "
                                    "returning player gets a new one and is not treated as new");
        CreateMonkeyData();
        prefs_->mUserData->isNewUser = false;
    } else {
        prefs_->appOpenCnt = 0;
        CreateMonkeyData();
    }
    // Save() does nothing until this is set. Init schedules no write of the profile itself, so a
    // newly made one reaches the store with the first Save() after it.
    hasInit_ = true;
}

// The newest text sits under the plain key and older ones under ".2", ".3" and so on, up to
// kKeepUnreadableProfiles. The loop runs from the highest slot down, so each copy moves up before
// its own slot is overwritten; going upward would spread the newest copy over all of them.
void UserDataMgr::KeepUnreadable(const std::string& text) {
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    const std::string base = KEY_GAME_DATA_UNREADABLE;
    auto keyAt = [&base](int i) { return i == 1 ? base : base + "." + std::to_string(i); };
    for (int i = kKeepUnreadableProfiles; i > 1; --i) {
        std::string older = GetValue<std::string>(keyAt(i - 1), "");
        if (!older.empty())
            SetValue(keyAt(i), older);
    }
    SetValue(keyAt(1), text);
}

namespace {
// NaN fails both comparisons of the range test and would come out as hi, so float callers must
// replace it before they call. ClampOnRead does that for item amounts.
template <class T> void ClampField(const char* name, T& value, T lo, T hi) {
    if (value >= lo && value <= hi)
        return;
    const T fixed = value < lo ? lo : hi;
    Kestro::LogUtil::LogWarningFormat("UserDataMgr: the stored {0} {1} is out of range, {2} is used", name,
                                      value, fixed);
    value = fixed;
}
} // namespace

void UserDataMgr::ClampOnRead(PrefsInfo& p) {
    ClampField("appOpenCnt", p.appOpenCnt, 0, kMaxCount);
    ClampField("AppOpenIntAdCnt", p.AppOpenIntAdCnt, 0, kMaxCount);
    const int32_t level = p.Level;
    ClampField("Level", p.Level, 1, kMaxLevel);
    ClampField("MinExp", p.MinExp, 0, INT32_MAX);
    ClampField("MaxExp", p.MaxExp, 0, INT32_MAX);
    // The level window is out of step with the level when the level had to be corrected, for
    // example from 0 to 1, or when its bounds are reversed. It is only marked here;
    // ResumeAfterLaunch recomputes it from the level table.
    levelWindowStale_ = level != p.Level || p.MinExp > p.MaxExp;
    ClampField("StarBoxOpenCnt", p.StarBoxOpenCnt, 0, kMaxCount);
    for (auto& [kind, amount] : p.UserItemDic) {
        // Experience is stored in the same dictionary as the items but has its own ceiling.
        const float hi = kind == static_cast<int>(ItemType::Exp) ? kMaxExpAmount : kMaxItemAmount;
        // This runs before the clamp, so an infinite amount becomes 0 too and not the ceiling.
        if (!std::isfinite(amount)) {
            Kestro::LogUtil::LogWarningFormat("UserDataMgr: the stored amount of item {0} is not a number, 0 "
                                              "is used",
                                              kind);
            amount = 0;
        }
        ClampField(("amount of item " + std::to_string(kind)).c_str(), amount, 0.0f, hi);
    }
    if (p.mPuzzleData)
        ClampField("puzzle ActiveCnt", p.mPuzzleData->ActiveCnt, 0, kMaxCount);
    if (p.mScoreData)
        for (auto& [type, score] : p.mScoreData->ScoreDic)
            if (score)
                ClampField("high score", score->score, 0, INT32_MAX);
    if (p.mUserData)
        ClampField("registTime", p.mUserData->registTime, int64_t{0}, INT64_MAX);
}

// Returns true only when the items were handed out by this call: the player must be new and the
// install's flag unset. The flag is stored apart from the profile, so losing the profile does not
// bring the items back, and Init also reads it as proof of an earlier profile. A returning player
// without the flag gets it set here and receives nothing.
bool UserDataMgr::GrantStartingItems(const std::vector<std::pair<int, float>>& items) {
    // Loads the profile first, because prefs_ is dereferenced directly below.
    Prefs();
    const bool granted = GetValue<int32_t>(KEY_STARTING_ITEMS_GRANTED, 0) > 0;
    const bool isNew = prefs_->mUserData && prefs_->mUserData->isNewUser;
    if (!isNew || granted) {
        if (isNew)
            Kestro::LogUtil::LogWarning(
                "UserDataMgr: this install already handed out the starting items; none are given again");
        else if (!granted)
            SetValue(KEY_STARTING_ITEMS_GRANTED, 1); // an install from before the flag
        return false;
    }
    // The items, the level window and the flag reach the file in one write.
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    FixCurExp();
    for (const auto& [kind, amount] : items)
        ChangeItem(kind, amount, false);
    SetValue(KEY_STARTING_ITEMS_GRANTED, 1);
    return true;
}

void UserDataMgr::ResumeAfterLaunch() {
    Prefs();
    if (levelWindowStale_) {
        levelWindowStale_ = false;
        FixCurExp();
        Save(false);
    }
    // Comes before the ids are collected, so a star box converted from the old record is shown or
    // paid in this same launch.
    TakeOldStarBox();
    // The ids are copied out because PayOwed erases entries from the list they come from.
    std::vector<int64_t> ids;
    for (const OwedReward& o : Owed().owed)
        ids.push_back(o.id);
    if (ids.empty())
        return;
    if (owedPresenter_) {
        Kestro::LogUtil::LogWarningFormat(
            "UserDataMgr: {0} rewards earned before the last exit were not received; they are shown again",
            ids.size());
        // The presenter receives ids only. The entries stay in the record until PayOwed is called
        // for them, so a reward that is shown but not received comes up again at the next launch.
        owedPresenter_(std::move(ids));
        return;
    }
    Kestro::LogUtil::LogWarningFormat(
        "UserDataMgr: {0} rewards earned before the last exit were not received; they are paid now",
        ids.size());
    for (int64_t id : ids)
        PayOwed(id);
}

// ---- rewards owed
// -------------------------------------------------------------------------------------------

OwedRewards& UserDataMgr::Owed() {
    if (!owed_)
        LoadOwed();
    return *owed_;
}

void UserDataMgr::LoadOwed() {
    // The record exists before anything else happens. WriteOwed below goes through Owed(), which
    // would call this method again if owed_ were still empty.
    owed_.emplace();
    const std::string text = GetValue<std::string>(KEY_OWED_REWARDS, "");
    if (text.empty())
        return;
    json::ReadIssues issues;
    auto read = OwedRewards::FromText(text, issues);
    if (read)
        owed_ = std::move(*read);
    if (issues.empty())
        return;
    // The text stays as it was beside the record, so nothing a later version can read is lost; what
    // could be read is still paid, once.
    Kestro::LogUtil::LogErrorFormat(
        "UserDataMgr: the owed rewards cannot be read whole ({0}, {1} problems); {2} of them are kept, "
        "the stored text is kept as {3}{4}",
        issues.first, issues.count, owed_->owed.size(), KEY_PREFIX, KEY_OWED_REWARDS_UNREADABLE);
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    SetValue(KEY_OWED_REWARDS_UNREADABLE, text);
    // Rewrites the stored record from the entries that could be read, so the next launch loads it
    // without the same problems. If there are none, WriteOwed removes the key.
    WriteOwed();
}

// Moves a star box from its old key into the owed rewards. The old key is deleted in both
// outcomes, so the move happens once, and the hold puts the new entry and the deletion into one
// write, so the box is neither lost nor doubled.
void UserDataMgr::TakeOldStarBox() {
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    const std::string key = KEY_PREFIX + std::string(KEY_OPENED_STAR_BOX);
    if (!store.HasKey(key))
        return;
    const std::string text = store.GetString(key, "");
    // The old record is one owed entry without an id: {"source":..., "rewards":[...]}.
    json::ReadIssues issues;
    // The old object is spliced into a one-entry list by dropping its opening brace:
    // {"source":"a","rewards":[]} becomes
    // {"owed":[{"id":1,"pack":"comStarBox","source":"a","rewards":[]}]}. The id 1 only satisfies
    // the format; EarnReward assigns the real one.
    auto read =
        OwedRewards::FromText(R"({"owed":[{"id":1,"pack":"comStarBox",)" +
                                  (text.size() > 1 && text.front() == '{' ? text.substr(1) : text) + "]}",
                              issues);
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    if (!read || read->owed.size() != 1 || !issues.empty()) {
        Kestro::LogUtil::LogErrorFormat("UserDataMgr: the opened star box of an older version cannot be read "
                                        "({0}); it is kept as {1}{2}.unreadable",
                                        issues.empty() ? std::string("no entry") : issues.first, KEY_PREFIX,
                                        KEY_OPENED_STAR_BOX);
        SetValue(std::string(KEY_OPENED_STAR_BOX) + ".unreadable", text);
    } else {
        OwedReward& o = read->owed.front();
        EarnReward(o.source, o.pack, std::move(o.rewards));
    }
    store.DeleteKey(key);
}

// Unlike Save(), this makes the text at once, so it has to be called after each change to the
// record. An empty record is stored as no key at all, which also drops the id counter; an id
// therefore names a reward only while it is owed.
void UserDataMgr::WriteOwed() {
    const OwedRewards& rec = Owed();
    const std::string key = KEY_PREFIX + std::string(KEY_OWED_REWARDS);
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    if (rec.owed.empty()) {
        if (store.HasKey(key))
            store.DeleteKey(key);
        return;
    }
    store.SetString(key, rec.ToText());
}

// Records the rewards without crediting them and returns the id that PayOwed needs. Ids start at
// 1, so 0 can stand for no reward.
int64_t UserDataMgr::EarnReward(const std::string& source, const std::string& pack,
                                std::vector<RewardInfo> rewards) {
    OwedRewards& rec = Owed();
    auto used = [&rec](int64_t id) {
        return std::any_of(rec.owed.begin(), rec.owed.end(),
                           [id](const OwedReward& o) { return o.id == id; });
    };
    // The counter restarts at 1 when it is out of range, then steps over ids still in use. With
    // nextId 4 and rewards 4 and 5 still owed, the new id is 6 and nextId becomes 7.
    int64_t id = rec.nextId;
    if (id < 1 || id > OwedRewards::kMaxId)
        id = 1;
    while (used(id))
        ++id;
    rec.nextId = id + 1;
    OwedReward o;
    o.id = id;
    o.source = source;
    o.pack = pack;
    o.rewards = std::move(rewards);
    Kestro::LogUtil::LogFormat("UserDataMgr: reward {0} from {1} earned ({2} items), owed until received", id,
                               source, o.rewards.size());
    rec.owed.push_back(std::move(o));
    WriteOwed();
    return id;
}

// The pointer leads into the record's own list, so it must not be kept across EarnReward or
// PayOwed, which add and erase entries.
const OwedReward* UserDataMgr::FindOwed(int64_t id) {
    for (const OwedReward& o : Owed().owed)
        if (o.id == id)
            return &o;
    return nullptr;
}

// Pays a reward at most once: a second call with the same id finds no entry and returns false. The
// entry is moved out and erased before the items are credited, so code that reacts to the item
// change and asks for the same id finds nothing either.
bool UserDataMgr::PayOwed(int64_t id) {
    OwedRewards& rec = Owed();
    auto it =
        std::find_if(rec.owed.begin(), rec.owed.end(), [id](const OwedReward& o) { return o.id == id; });
    if (it == rec.owed.end()) {
        Kestro::LogUtil::LogFormat("UserDataMgr: reward {0} is not owed (already paid); nothing is paid", id);
        return false;
    }
    OwedReward paid = std::move(*it);
    rec.owed.erase(it);
    // The payment and the cleared entry reach the file together or not at all.
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    WriteOwed();
    ClaimReward(paid.source, paid.rewards);
    Kestro::LogUtil::LogFormat("UserDataMgr: reward {0} from {1} paid", id, paid.source);
    return true;
}

// Converting a float outside the int range is undefined, so both ends are tested first. The
// negated comparisons also catch NaN, which fails every ordering test; it gives 0. In range, the
// fraction is dropped: 12.9 gives 12.
int UserDataMgr::Exp() {
    const float v = GetItemValue(ItemType::Exp, 0);
    if (!(v > static_cast<float>(INT32_MIN)))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483520.0f)) // the largest float below 2^31
        return INT32_MAX;
    return static_cast<int>(v);
}

// Writes to prefs_ directly and needs it to be set already, as Init does before calling. The token
// is the device id, or a random UUID when no provider is set or it returns nothing. Callers that
// create a record for a returning player clear isNewUser afterwards.
void UserDataMgr::CreateMonkeyData() {
    auto user = std::make_shared<MonkeyData>();
    user->isNewUser = true;
    user->registTime = Kestro::Clock::UtcMillis();
    std::string id = deviceId_ ? deviceId_() : std::string();
    if (id.empty()) {
        id = Kestro::StringUtils::GetUUID();
        Kestro::LogUtil::LogWarning(
            "UserDataMgr: no device id available, the new player gets a random token");
    }
    user->userToken = id;
    prefs_->mUserData = std::move(user);
}

// May be called after every small change: the text is built from whatever the profile holds when
// the lambda runs, so several item changes in one frame need only one text. The lambda captures
// nothing and looks the manager up again, since the manager or its profile may be gone by then.
void UserDataMgr::Save(bool /*SyncData*/) {
    if (!hasInit_ || !prefs_)
        return;
    // The text is made once, when the store writes (at the frame's barrier) or the entry is read, not
    // at every change of the frame.
    Kestro::app().Get<Kestro::Prefs::PrefsManager>().SetStringLater(
        KEY_PREFIX + std::string(KEY_GAME_DATA), []() -> std::optional<std::string> {
            if (!Kestro::app().Has<UserDataMgr>() || !Kestro::app().Get<UserDataMgr>().prefs_)
                return std::nullopt;
            return Kestro::app().Get<UserDataMgr>().prefs_->ToText();
        });
}

// The lambda left by Save() has nothing to write once prefs_ is gone, so pending changes are
// turned into text here. The store may itself have been removed earlier, hence the test.
UserDataMgr::~UserDataMgr() {
    // The profile's text is made while the profile is still here.
    if (Kestro::app().Has<Kestro::Prefs::PrefsManager>())
        Kestro::app().Get<Kestro::Prefs::PrefsManager>().MakeLaterEntries();
}

std::string UserDataMgr::TOKEN() {
    auto& user = Prefs().mUserData;
    return user && user->userToken ? *user->userToken : std::string();
}

std::string UserDataMgr::GetMonkeyDataStr() {
    auto& user = Prefs().mUserData;
    return json::Dump(user ? user->ToJson() : Json(nullptr));
}

void UserDataMgr::AddAppOpenCnt() {
    Prefs().appOpenCnt += 1;
    Save(false);
}

// ---- items
// --------------------------------------------------------------------------------------------------
float UserDataMgr::GetItemValue(int type, float defaultVal) {
    auto& items = Prefs().UserItemDic;
    // Uses find and not operator[], so asking about an item the player never had does not add a
    // zero entry to the saved profile.
    auto it = items.find(type);
    return it == items.end() ? defaultVal : it->second;
}

// Stores the value as given, without limits. The message goes out after the dictionary is updated,
// so receivers that read the amount get the new one.
void UserDataMgr::SetItem(int type, float val, bool notifyUI) {
    Prefs().UserItemDic[type] = val;
    if (notifyUI)
        Kestro::Message::Send<MsgType::ITEM_CHANGE>();
    Save(false);
}

// A missing item counts as 0 and a negative val spends. Nothing here stops the amount at zero, so
// the caller must check the balance first, as OpenStarBox does.
void UserDataMgr::ChangeItem(int type, float val, bool notifyUI) {
    SetItem(type, GetItemValue(type, 0) + val, notifyUI);
}

// The sign of val picks the event name. Spending 1 from a balance of 3 reports spendName with -1
// and a balance of 3, then stores 2. A change of 0 reports nothing but still notifies the UI and
// saves.
void UserDataMgr::ChangeCountedItem(ItemType kind, float val, const std::string& source, const char* getName,
                                    const char* spendName) {
    float before = GetItemValue(kind, 0);
    if (val != 0)
        Kestro::app().Get<GameAnalyticsManager>().SendItemEvent(val > 0 ? getName : spendName, val, source,
                                                                before);
    SetItem(kind, before + val, true);
}

void UserDataMgr::ChangeRotate(float val, const std::string& source) {
    ChangeCountedItem(ItemType::BlockRotate, val, source, AnalyticsDefine::Get_Rotate,
                      AnalyticsDefine::Spend_Rotate);
}
void UserDataMgr::ChangeMagnet(float val, const std::string& source) {
    ChangeCountedItem(ItemType::Magnet, val, source, AnalyticsDefine::Get_Magnet,
                      AnalyticsDefine::Spend_Magnet);
}
void UserDataMgr::ChangeStar(float val, const std::string& source) {
    ChangeCountedItem(ItemType::Star, val, source, AnalyticsDefine::Get_Star, AnalyticsDefine::Spend_Star);
}

// Credits the items without looking at the owed record; protection against paying twice lies in
// PayOwed. Rotate items and magnets also send an analytics event with the source, while other
// kinds, stars among them, are only added and announced to the UI.
void UserDataMgr::ClaimReward(const std::string& _source, const std::vector<RewardInfo>& rewardInfos) {
    // The whole claim reaches the file in one write.
    Kestro::Prefs::PrefsManager::HoldWrites hold;
    for (const auto& rw : rewardInfos) {
        if (rw.type == static_cast<int32_t>(ItemType::BlockRotate))
            ChangeRotate(static_cast<float>(rw.val), _source);
        else if (rw.type == static_cast<int32_t>(ItemType::Magnet))
            ChangeMagnet(static_cast<float>(rw.val), _source);
        else
            ChangeItem(rw.type, static_cast<float>(rw.val), true);
    }
}

// ---- levels
// -------------------------------------------------------------------------------------------------
const kestro::GameConfigLevelExp* UserDataMgr::getLevelCfg(int level) {
    const auto& rows = GameConfig::getConfig().levelexps();
    // Needed before the clamp, whose upper bound would be -1 for an empty table. Otherwise level 1
    // maps to row 0, and levels past the table share the last row.
    if (rows.empty())
        return nullptr;
    int index = std::clamp(level - 1, 0, rows.size() - 1);
    return &rows.Get(index);
}

// Sets the window of total experience for the current level: MaxExp is the sum of all rows up to
// it, MinExp is that sum less the level's own row. With rows 10, 20, 30, level 2 gets 10 to 30.
// Does not save; the caller has to.
void UserDataMgr::FixCurExp() {
    const auto& rows = GameConfig::getConfig().levelexps();
    const auto* c = getLevelCfg(Level());
    if (!c) {
        Kestro::LogUtil::LogError(
            "UserDataMgr.FixCurExp: the levelExps table is empty, the level window stays");
        return;
    }
    const int n = rows.size();
    const int level = Level();
    int64_t total = 0;
    for (int i = 0; i < std::min(level, n); ++i)
        total += rows.Get(i).exp();
    // Levels past the table each cost as much as the last row. With rows 10, 20, 30, level 5 adds
    // 30 * 2 to 60, which gives a window of 90 to 120.
    if (level >= n)
        total += static_cast<int64_t>(c->exp()) * (level - n);
    total = std::clamp<int64_t>(total, INT32_MIN, INT32_MAX);
    Prefs().MaxExp = static_cast<int32_t>(total);
    Prefs().MinExp = static_cast<int32_t>(total - c->exp());
}

// Adds experience, pays the star gifts reached within the current level, then moves up a level if
// the window is full. Gifts come first because their keys and thresholds use the level and window
// that a level-up replaces. The hold is optional so that it can be released before MsgExpChange
// goes out.
void UserDataMgr::AddExp(int val) {
    const int oldExp = Exp();
    const int oldLevel = Level();
    // The experience, the paid reward keys, their stars and the level reach the file in one write.
    std::optional<Kestro::Prefs::PrefsManager::HoldWrites> hold(std::in_place);
    // The sum is made in 64 bits so it cannot overflow, and a negative val stops at 0.
    SetExp(
        static_cast<int>(std::clamp<int64_t>(int64_t{Exp()} + val, 0, static_cast<int64_t>(kMaxExpAmount))));

    std::map<std::string, RewardInfo> rewards;
    const auto* c = getLevelCfg(Level());
    if (!c) {
        // Without a level table there is no level to reach; the experience itself is kept.
        Kestro::LogUtil::LogError("UserDataMgr.AddExp: the levelExps table is empty, no level-up");
        hold.reset();
        MsgExpChange::inst().Send(oldExp, Exp(), oldLevel, std::move(rewards));
        return;
    }
    const int n = c->rwstars_size();
    const int step = n > 0 ? c->exp() / n : 0;
    std::vector<RewardInfo> gifts;
    for (int i = 0; i < n; ++i) {
        std::string key = std::to_string(Level()) + "_" + std::to_string(i);
        // Gifts are spaced evenly and the last one sits exactly on MaxExp, which absorbs the
        // rounding of step. A window of 100 to 200 with 3 gifts has step 33 and thresholds 133,
        // 166 and 200.
        const int threshold = (i == n - 1) ? MaxExp() : MinExp() + step * (i + 1);
        auto& got = Prefs().lvRwGets;
        if (std::find(got.begin(), got.end(), key) == got.end() && Exp() >= threshold) {
            const int amount = c->rwstars(i);
            rewards[key] = RewardInfo::New(ItemType::Star, amount);
            gifts.push_back(rewards[key]);
            // The key, such as "4_0" for the first gift of level 4, marks the gift as given, so
            // later calls at the same level skip it.
            Prefs().lvRwGets.push_back(key);
        }
    }
    // The level's gifts have nothing to tap: owed with their keys and paid in the same write.
    if (!gifts.empty())
        PayOwed(EarnReward(kLevelUpSource, {}, std::move(gifts)));

    const bool paid = !rewards.empty();
    // The last level keeps its window: no level past it, and no level-up on every later point.
    const bool levelUp = Exp() >= MaxExp() && Level() < kMaxLevel;
    // One call raises the level by at most one. Experience beyond the new window counts at the
    // next call, which first pays the gifts of the level just reached.
    if (levelUp) {
        SetLevel(Level() + 1);
        if (Level() >= limits_.UnlockMagnetLevelLimit)
            Prefs().EnableMagnet = true;
        // Runs before the message and the hooks, so listeners see the new level together with its
        // own window.
        FixCurExp();
        Kestro::Message::Send<MsgType::OnLevelUp>();
        for (const auto& hook : levelUpHooks_)
            hook(Level());
        Kestro::app().Get<GameAnalyticsManager>().SendEventLevelUp(Level());
    }
    // The new level and the paid reward keys changed after the last save; a process killed before the
    // next one would otherwise keep the stars but forget the keys, and pay them again.
    if (paid || levelUp)
        Save(false);
    hold.reset();
    MsgExpChange::inst().Send(oldExp, Exp(), oldLevel, std::move(rewards));
}

// ---- star box
// -----------------------------------------------------------------------------------------------
float UserDataMgr::StarNeed() {
    const auto& boxes = GameConfig::getConfig().starboxs();
    const int at = Prefs().StarBoxOpenCnt;
    // StarBoxOpenCnt doubles as the index of the next box; -1 means that every configured box has
    // been opened.
    if (at < 0 || at >= boxes.size())
        return -1;
    return static_cast<float>(boxes.Get(at).starneed());
}

// Opens the next box if the player has enough stars, otherwise shows a hint with the number
// needed. onFinish is used only when a box opens; it is dropped when no box is left or the stars
// do not suffice.
void UserDataMgr::OpenStarBox(const std::string& source, std::function<void()> onFinish) {
    const float need = StarNeed();
    if (need == -1)
        return;
    if (Star() >= need) {
        const auto& box = GameConfig::getConfig().starboxs(Prefs().StarBoxOpenCnt);
        const int rwVal = box.rwval();
        std::vector<RewardInfo> rewards;
        if (Prefs().EnableMagnet) {
            const float bit = GameConfig::getConfig().constants().starboxrwbit();
            // The two shares are truncated separately, so they can add up to less than the box's
            // value: 10 at a share of 0.25 gives 2 rotate items and 7 magnets.
            rewards.push_back(
                RewardInfo::New(ItemType::BlockRotate, static_cast<int32_t>(std::trunc(rwVal * bit))));
            rewards.push_back(
                RewardInfo::New(ItemType::Magnet, static_cast<int32_t>(std::trunc((1 - bit) * rwVal))));
        } else {
            rewards.push_back(RewardInfo::New(ItemType::BlockRotate, rwVal));
        }
        int64_t owedId = 0;
        {
            // The spend, the count and the box's rewards (owed until received) reach the file in one
            // write: a process killed before "receive" pays them at the next start.
            Kestro::Prefs::PrefsManager::HoldWrites hold;
            owedId = EarnReward(source, "comStarBox", rewards);
            Prefs().StarBoxOpenCnt += 1;
            // The Save() at the end of this call also covers the raised StarBoxOpenCnt, because
            // the profile text is made from the whole record.
            ChangeStar(-need, source);
        }
        if (rewardWindow_) {
            rewardWindow_(owedId, std::move(onFinish));
        } else {
            // No window to receive in: the stars are spent, so the rewards are paid at once.
            Kestro::LogUtil::LogWarning("UserDataMgr.OpenStarBox: no reward window, rewards paid directly");
            PayOwed(owedId);
            if (onFinish)
                onFinish();
        }
        return;
    }
    std::string info = localizer_ ? localizer_("LB_STAR_BOX_DESC") : std::string("LB_STAR_BOX_DESC");
    info = Kestro::StringUtils::Format(info, {std::to_string(static_cast<int>(need))});
    WinTool::ShowDialog("星星宝箱", info, DialogType::Yes, "confirm", nullptr, "cancel", nullptr,
                        "starBoxHint");
}

// ---- daily values
// -------------------------------------------------------------------------------------------
void UserDataMgr::CheckOnDayDataStatus() {
    PrefsInfo& p = Prefs();
    const std::string today = Kestro::DateTime::Now().ToString("yyyy-MM-dd");
    // Any difference in the date text counts as a new day, including a clock set back. The flags
    // go to false but their keys stay.
    if (!p.OneDaySaveTime || *p.OneDaySaveTime != today) {
        if (!p.OneDayDataResetStatus)
            p.OneDayDataResetStatus.emplace();
        for (auto& [key, flag] : *p.OneDayDataResetStatus)
            flag = false;
    }
    p.OneDaySaveTime = today;
}

// ---- events
// -------------------------------------------------------------------------------------------------
bool UserDataMgr::HasEventReported(const std::string& eventName) {
    const auto& list = Prefs().reportedEvent;
    return std::find(list.begin(), list.end(), eventName) != list.end();
}

// Appends without looking for the name, so callers ask HasEventReported first to avoid duplicates.
void UserDataMgr::AddEvent(const std::string& eventName) {
    Prefs().reportedEvent.push_back(eventName);
    Save(true);
}

// Pending text is made first, because the lambda from Save() needs prefs_. Afterwards the next
// access loads the profile and the owed rewards from the store again.
void UserDataMgr::ResetForTests() {
    if (Kestro::app().Has<Kestro::Prefs::PrefsManager>())
        Kestro::app().Get<Kestro::Prefs::PrefsManager>().MakeLaterEntries();
    prefs_.reset();
    hasInit_ = false;
    levelWindowStale_ = false;
    limits_ = {};
    deviceId_ = {};
    levelUpHooks_.clear();
    rewardWindow_ = {};
    owedPresenter_ = {};
    owed_.reset();
    localizer_ = {};
}

} // namespace kb
