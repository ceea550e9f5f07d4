#pragma once
// The player profile (PrefsInfo) and the rules that change it: items and their events, experience
// and levels, the star box, daily values and once-only events. The whole record is written as one
// JSON text under "user_GamePrefs", made once per write of the store however many changes came
// before it. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "rules/player/PlayerRecords.h"
#include "rules/player/PrefsManager.h"

namespace kestro {
class GameConfigLevelExp;
}

namespace kb {

class UserDataMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    ~UserDataMgr();
    static constexpr const char* KEY_PREFIX = "user_";
    static constexpr const char* KEY_GAME_DATA = "GamePrefs";
    // Where a stored profile that could not be read whole is kept before a new one replaces it: the
    // newest under this key, the two before it under ".2" and ".3".
    static constexpr const char* KEY_GAME_DATA_UNREADABLE = "GamePrefs.unreadable";
    static constexpr int kKeepUnreadableProfiles = 3;
    // Set once this install has handed out the new-player items. Kept apart from the profile text, so
    // a damaged profile neither hands them out again nor makes the player new.
    static constexpr const char* KEY_STARTING_ITEMS_GRANTED = "StartingItemsGranted";
    // Rewards earned and not yet paid (OwedRewards), whatever earned them; see EarnReward.
    static constexpr const char* KEY_OWED_REWARDS = "OwedRewards";
    // Where an owed-reward record that could not be read whole is kept, untouched.
    static constexpr const char* KEY_OWED_REWARDS_UNREADABLE = "OwedRewards.unreadable";
    // The star box's own record of older versions (one opened box not yet claimed); taken into the
    // owed rewards at start-up.
    static constexpr const char* KEY_OPENED_STAR_BOX = "OpenedStarBox";
    // Sources of rewards paid at once, with nothing for the player to tap.
    static constexpr const char* kLevelUpSource = "LevelUp";

    // What a stored profile may hold; values outside are clamped on read with a warning.
    static constexpr int32_t kMaxLevel = 100000;
    static constexpr int32_t kMaxCount = 1000000000; // open counts, box counts, puzzle counts
    static constexpr float kMaxItemAmount = 1.0e9f;  // item stocks
    static constexpr float kMaxExpAmount = 2.0e9f;   // total experience

    // ---- wiring (start-up) -------------------------------------------------------------------------------
    // Thresholds of the product configuration; the defaults are its built-in values.
    struct Limits {
        int UnlockMagnetLevelLimit = 0;
        int UnlockHellModeScoreLimit = 2500;
    };
    void SetLimits(const Limits& limits) { limits_ = limits; }
    const Limits& limits() const { return limits_; }
    // The device id of the device bridge, the user token of a new player.
    void SetDeviceIdSource(std::function<std::string()> source) { deviceId_ = std::move(source); }
    // Runs at every level-up with the new level (the rating prompt and the attribution event).
    void AddLevelUpHook(std::function<void(int level)> hook) { levelUpHooks_.push_back(std::move(hook)); }
    // The reward window of an owed reward (EarnReward): shows it, pays it (PayOwed) when received or
    // closed, then runs onFinish.
    using RewardWindowShow = std::function<void(int64_t owedId, std::function<void()> onFinish)>;
    void SetRewardWindow(RewardWindowShow show) { rewardWindow_ = std::move(show); }
    // Shows the rewards still owed at start-up (ResumeAfterLaunch) once a screen can show them; without
    // one they are paid at once.
    using OwedPresenter = std::function<void(std::vector<int64_t> owedIds)>;
    void SetOwedPresenter(OwedPresenter presenter) { owedPresenter_ = std::move(presenter); }
    // The localised text of a key (the text table sits above this layer).
    void SetLocalizer(std::function<std::string(const std::string& key)> getText) {
        localizer_ = std::move(getText);
    }

    // ---- record and saving
    // --------------------------------------------------------------------------------- The profile; the
    // first access loads it.
    PrefsInfo& Prefs();
    bool hasInit() const { return hasInit_; }
    void Init();
    // Marks the whole profile changed (ignored before Init): its text is made and written once, with
    // everything else the frame changed, at the frame's barrier (at once before the first frame).
    // The flag says whether the saved game or events changed; it changes nothing.
    void Save(bool SyncData);

    // The save store under "user_" + key.
    template <class T> T GetValue(const std::string& key, const T& defaultValue) {
        return Kestro::Prefs::PrefsManager::GetValue<T>(KEY_PREFIX + key, defaultValue);
    }
    std::string GetValue(const std::string& key, const char* defaultValue) {
        return GetValue<std::string>(key, std::string(defaultValue));
    }
    template <class T> void SetValue(const std::string& key, const T& value) {
        Kestro::Prefs::PrefsManager::SetValue(KEY_PREFIX + key, value);
    }

    // After the tables are in (start-up): a new player (never seen on this install) gets FixCurExp and
    // the given starting items, all in one write with the install's flag; true when they were
    // handed out. A returning player gets nothing (the flag is set for installs older than it).
    bool GrantStartingItems(const std::vector<std::pair<int, float>>& items);
    // After the tables are in and analytics are connected (start-up): hands the rewards owed from before
    // the last exit to the owed presenter (or pays them), and recomputes a level window that was
    // clamped on read.
    void ResumeAfterLaunch();

    std::string TOKEN();
    void CreateMonkeyData();
    std::string GetMonkeyDataStr();
    void AddAppOpenCnt();

    // ---- items
    // ------------------------------------------------------------------------------------------------
    float GetItemValue(int type, float defaultVal);
    float GetItemValue(ItemType type, float defaultVal) {
        return GetItemValue(static_cast<int>(type), defaultVal);
    }
    void SetItem(int type, float val, bool notifyUI);
    void SetItem(ItemType type, float val, bool notifyUI) { SetItem(static_cast<int>(type), val, notifyUI); }
    void ChangeItem(int type, float val, bool notifyUI);
    void ChangeItem(ItemType type, float val, bool notifyUI) {
        ChangeItem(static_cast<int>(type), val, notifyUI);
    }
    void ChangeRotate(float val, const std::string& source);
    void ChangeMagnet(float val, const std::string& source);
    void ChangeStar(float val, const std::string& source);

    float BlockRotate() { return GetItemValue(ItemType::BlockRotate, 0); }
    void SetBlockRotate(float v) { SetItem(ItemType::BlockRotate, v, true); }
    float Magnet() { return GetItemValue(ItemType::Magnet, 0); }
    void SetMagnet(float v) { SetItem(ItemType::Magnet, v, true); }
    float Star() { return GetItemValue(ItemType::Star, 0); }
    void SetStar(float v) { SetItem(ItemType::Star, v, true); }
    int Exp();
    void SetExp(int v) { SetItem(ItemType::Exp, static_cast<float>(v), true); }

    // Grants rewards now (item events as the kinds want them). Rewards a player earned go through
    // EarnReward and PayOwed instead, which end here.
    void ClaimReward(const std::string& _source, const std::vector<RewardInfo>& rewardInfos);

    // ---- rewards owed (escrow)
    // -----------------------------------------------------------------------------------------
    // Every reward a player earns is first written as owed, in the same write as whatever paid for it:
    // the caller holds a PrefsManager::HoldWrites around its own change and this call. Returns the
    // owed reward's id (> 0).
    int64_t EarnReward(const std::string& source, const std::string& pack, std::vector<RewardInfo> rewards);
    // Pays an owed reward and clears it, in one write. True when this call paid it; an id already paid
    // (or never owed) pays nothing, so a second tap or a second path never pays twice.
    bool PayOwed(int64_t id);
    // The owed reward of an id, or nullptr once it is paid.
    const OwedReward* FindOwed(int64_t id);
    const std::vector<OwedReward>& OwedList() { return Owed().owed; }

    // ---- levels and experience
    // --------------------------------------------------------------------------------
    int Level() { return Prefs().Level; }
    void SetLevel(int level) { Prefs().Level = level; } // not saved by itself
    int MinExp() { return Prefs().MinExp; }
    int MaxExp() { return Prefs().MaxExp; }
    // The levelExps row of a level (the last row past the end); nullptr when the table is empty.
    const kestro::GameConfigLevelExp* getLevelCfg(int level);
    void FixCurExp();
    void AddExp(int val);

    // ---- star box
    // ----------------------------------------------------------------------------------------------
    float StarNeed();
    void OpenStarBox(const std::string& source, std::function<void()> onFinish);

    // ---- daily values (int and bool)
    // ---------------------------------------------------------------------------
    template <class T> T GetOneDayData(const std::string& key, const T& defaultValue);
    template <class T> void SetOneDayData(const std::string& key, const T& value);
    void CheckOnDayDataStatus();

    // ---- events reported once
    // ----------------------------------------------------------------------------------
    bool HasEventReported(const std::string& eventName);
    void AddEvent(const std::string& eventName);

    // Tests: forget the loaded record and every wiring.
    void ResetForTests();

private:
    UserDataMgr() = default;
    void ChangeCountedItem(ItemType kind, float val, const std::string& source, const char* getName,
                           const char* spendName);
    void KeepUnreadable(const std::string& text);
    void ClampOnRead(PrefsInfo& p);
    OwedRewards& Owed();
    void LoadOwed();
    void TakeOldStarBox();
    void WriteOwed();

    std::optional<PrefsInfo> prefs_;
    bool hasInit_ = false;
    bool levelWindowStale_ = false; // the level was clamped on read: MinExp/MaxExp are recomputed
    Limits limits_;
    std::function<std::string()> deviceId_;
    std::vector<std::function<void(int)>> levelUpHooks_;
    RewardWindowShow rewardWindow_;
    OwedPresenter owedPresenter_;
    std::optional<OwedRewards> owed_;
    std::function<std::string(const std::string&)> localizer_;
};

template <class T> T UserDataMgr::GetOneDayData(const std::string& key, const T& defaultValue) {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, bool>, "daily values are int or bool");
    PrefsInfo& p = Prefs();
    if (!p.OneDayDataResetStatus)
        p.OneDayDataResetStatus.emplace();
    CheckOnDayDataStatus();
    auto& flags = *Prefs().OneDayDataResetStatus;
    if (auto it = flags.find(key); it != flags.end() && !it->second)
        SetOneDayData(key, defaultValue);
    (*Prefs().OneDayDataResetStatus)[key] = true;
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    if constexpr (std::is_same_v<T, bool>)
        return store.GetBool(key, defaultValue);
    else
        return store.GetInt(key, defaultValue);
}

template <class T> void UserDataMgr::SetOneDayData(const std::string& key, const T& value) {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, bool>, "daily values are int or bool");
    auto& store = Kestro::app().Get<Kestro::Prefs::PrefsManager>();
    if constexpr (std::is_same_v<T, bool>)
        store.SetBool(key, value);
    else
        store.SetInt(key, value);
    Save(false);
}

} // namespace kb
