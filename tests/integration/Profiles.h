#pragma once
// Save files for the whole-program runs, written and read back by the game's own store.
#include "TempDir.h"
#include "defs/GameTypes.h"
#include "player/PrefsHelper.h"
#include "player/PrefsManager.h"
#include "player/UserDataMgr.h"

namespace kbtest {

// A returning player who finished the tutorial, with 7 stars.
inline void WriteReturningPlayer(const TempDir& data) {
    Kestro::Prefs::PrefsManager::Destroy();
    Kestro::Prefs::PrefsManager::SetDataFolder(data.str());
    Kestro::Prefs::PrefsHelper::Init();
    auto& user = kb::UserDataMgr::Instance();
    user.ResetForTests();
    user.Init();
    user.Prefs().HasFinishGuide = true;
    user.SetItem(kb::ItemType::Star, 7, false);
    user.Save(false);
    Kestro::Prefs::PrefsManager::Instance().ManualySave();
    user.ResetForTests();
    Kestro::Prefs::PrefsManager::Destroy();
}

// Opens the profile a run left behind, the way the game reads it.
inline kb::PrefsInfo ReadProfile(const TempDir& data) {
    kb::UserDataMgr::Instance().ResetForTests();
    Kestro::Prefs::PrefsManager::Destroy();
    Kestro::Prefs::PrefsManager::SetDataFolder(data.str());
    Kestro::Prefs::PrefsHelper::Init();
    kb::UserDataMgr::Instance().Init();
    kb::PrefsInfo copy = kb::UserDataMgr::Instance().Prefs();
    kb::UserDataMgr::Instance().ResetForTests();
    Kestro::Prefs::PrefsManager::Destroy();
    return copy;
}

} // namespace kbtest
