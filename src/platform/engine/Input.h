#pragma once
// Per-frame input state. Keys are SDL key codes (SDLK_*); the back key (Escape, and the Android back
// key) reads as kKeyBack. Pointer positions are design coordinates of the logical size (y down); mouse and
// touch are one pointer stream (mouse = id 0, touches 1..n).
#include <cstdint>
#include <vector>

#include "platform/engine/UiHost.h"

namespace kb::engine {

using KeyCode = int32_t;
inline constexpr KeyCode kKeyBack = 27; // SDLK_ESCAPE

class Input {
public:
    static bool GetKey(KeyCode key);     // held
    static bool GetKeyDown(KeyCode key); // pressed during this frame
    static bool GetKeyUp(KeyCode key);   // released during this frame
    static bool GetPointerDown();        // a pointer went down this frame
    static bool GetPointerUp();
    static bool pointerHeld();
    static float pointerX();
    static float pointerY();

    // Fed by the frame loop's input phase.
    static void BeginFrame();
    static void OnKey(KeyCode key, bool down);
    static void OnPointer(const PointerEvent& e);
    static void Reset();
};

} // namespace kb::engine
