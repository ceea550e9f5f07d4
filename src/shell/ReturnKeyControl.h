#pragma once
// Watches the system back key every frame: a full-screen ad keeps the key, a platform screen over the
// game (store review, leaderboard) gets it and closes; a window that takes the key (the back taker)
// answers it; otherwise, when no exit dialog is already waiting, it asks whether to quit. Start-up
// creates it (ReturnKeyControl::Instance()).
#include <functional>

#include "engine/SceneSingleton.h"

namespace kb {

class ReturnKeyControl : public Kestro::SceneSingleton<ReturnKeyControl> {
public:
    void Update() override;
    // The per-frame check on its own (Update calls it).
    static void Check();
    static bool pending() { return pending_; }
    static void ResetForTests() { pending_ = false; }
    // A window on top that answers the key itself (the reward window receives); true when it took it.
    static void SetBackTaker(std::function<bool()> taker) { taker_ = std::move(taker); }

private:
    static inline bool pending_ = false;
    static inline std::function<bool()> taker_;
};

} // namespace kb
