#pragma once
// Opens the profile a run of the real program left behind, the way the game reads it.
#include "TempDir.h"
#include "player/PrefsHelper.h"
#include "player/PrefsManager.h"
#include "player/UserDataMgr.h"

namespace kbtest {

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
