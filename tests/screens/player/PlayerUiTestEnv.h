#pragma once
// A fresh profile and save folder (PlayerEnv), plus a UI root, the built Common and Anim packages, the
// Game package's authored components, the English text table, the window framework with its
// registration table and this module's wiring, and a recorder of the sounds played.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GRoot.h"
#include "rules/player/PlayerTestEnv.h"

namespace kbtest {

class PlayerUiTest : public PlayerEnv {
protected:
    void SetUp() override;
    void TearDown() override;
    void ResetSingletons() override;
    // Advances UI time in frames of at most 1/60 s.
    void Run(float seconds);
    void Tap(kb::ui::GObject* obj);
    // Star boxes (need, reward) and the star-box share.
    static void LoadStarBoxes(float rwBit, std::vector<std::pair<int, int>> boxes);

    std::unique_ptr<kb::ui::GRoot> root;
    static inline std::vector<std::string> sounds;
};

} // namespace kbtest
