#pragma once
// Watches the system back key every frame: a full-screen ad keeps the key, a platform screen over the
// game (store review, leaderboard) gets it and closes; otherwise, when no exit dialog is already
// waiting, it asks whether to quit. Start-up creates it (ReturnKeyControl::Instance()).
#include "engine/SceneSingleton.h"

namespace kb {

class ReturnKeyControl : public Kestro::SceneSingleton<ReturnKeyControl> {
public:
    void Update() override;
    // The per-frame check on its own (Update calls it).
    static void Check();
    static bool pending() { return pending_; }
    static void ResetForTests() { pending_ = false; }

private:
    static inline bool pending_ = false;
};

} // namespace kb
