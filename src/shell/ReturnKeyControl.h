#pragma once
// Watches the system back key every frame, as phone players expect it to work: a full-screen ad keeps
// the key, a platform screen over the game (store review, leaderboard) gets it and closes; a popup or
// dialog on top gets it and closes exactly as its close button does (WindowExtend::OnBackKey), the exit
// dialog included (back cancels it); only on a full screen (home, the game, a puzzle level), or over
// a window that offers nothing to close (the game-over window), does back ask whether to quit, once
// at a time. Start-up creates it (ReturnKeyControl::Create()).
// Before it asks, a window that takes the key itself (the back taker) may answer it.
#include <functional>

#include "defs/WindowId.h"
#include "platform/engine/AppComponent.h"

namespace kb {

class WindowExtend;

class ReturnKeyControl : public engine::AppComponent<ReturnKeyControl> {
public:
    void Update() override;
    // The per-frame check on its own (Update calls it).
    static void Check();
    // What one press of the key does now (Check runs it when the key went down).
    static void Press();
    // The exit dialog is open (the context's: each run starts with none).
    static bool pending();
    static void ResetForTests();
    // Screens the player leaves by quitting: back on them asks whether to quit.
    static bool IsFullScreen(WindowId id);
    // The window on top that the key is for: the last drawn window on screen, passing over tips (they
    // take no input); nullptr when none.
    static WindowExtend* TopWindow();

private:
    static void AskToQuit();
};

} // namespace kb
