#pragma once
// Profiles for runs of the real app, written and read by the game's own save store.
#include <functional>

#include "TempDir.h"
#include "defs/App.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"

namespace kbtest {

// Opens the profile a run left behind, the way the game reads it.
inline kb::PrefsInfo ReadProfile(const TempDir& data) {
    Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsManager::SetDataFolder(data.str());
    Kestro::Prefs::PrefsHelper::Init();
    Kestro::app().Get<kb::UserDataMgr>().Init();
    kb::PrefsInfo copy = Kestro::app().Get<kb::UserDataMgr>().Prefs();
    Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    return copy;
}

// Writes the data folder's save through the game's own profile: `fill` sets up a fresh player.
inline void WriteSave(const TempDir& data, const std::function<void(kb::UserDataMgr&)>& fill) {
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    Kestro::Prefs::PrefsManager::SetDataFolder(data.str());
    Kestro::Prefs::PrefsHelper::Init();
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.ResetForTests();
    user.Init();
    fill(user);
    user.Save(false);
    Kestro::app().Get<Kestro::Prefs::PrefsManager>().ManualySave();
    user.ResetForTests();
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
}

// A player who finished the tutorial (and holds 7 stars unless told), so a start lands on the home screen.
inline void WriteReturningPlayer(const TempDir& data, float stars = 7) {
    WriteSave(data, [stars](kb::UserDataMgr& user) {
        user.Prefs().HasFinishGuide = true;
        user.SetItem(kb::ItemType::Star, stars, false);
    });
}

} // namespace kbtest
