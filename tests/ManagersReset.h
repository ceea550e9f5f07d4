#pragma once
// Releasing the game's managers within a test: the game session, its shapes and score, the profile and
// the save store (which writes its last change as it goes, so a fixture calls this before it removes
// its folder), and the work still queued for the main thread. For tests linking the game core.
#include "defs/App.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/BlockGuideMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "util/Loom.h"

namespace kbtest {

inline void ReleaseGameManagers() {
    Kestro::app().Forget<kb::BlockGameMgr>();
    kb::BlockGameMgr::SetGuideSteps(nullptr);
    Kestro::app().Forget<kb::BlockGuideMgr>();
    Kestro::app().Forget<kb::ScoreMgr>();
    Kestro::app().Forget<kb::BlockFactory>();
    Kestro::app().Get<kb::UserDataMgr>().ResetForTests();
    Kestro::app().Forget<kb::UserDataMgr>();
    Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
    if (auto* loom = Kestro::Loom::Current())
        loom->Clear();
}

} // namespace kbtest
