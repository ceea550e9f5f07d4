/*
 * Keeps one process-wide snapshot of keys and pointer, written by OnKey and OnPointer and read by
 * the getters. BeginFrame clears the down and up edges but keeps what is held, so it has to run
 * before the frame's events are fed in.
 */
#include "platform/engine/Input.h"

#include <set>

namespace kb::engine {

namespace {
struct InputState {
    std::set<KeyCode> held, down, up;
    bool pointerDown = false, pointerUp = false, pointerHeld = false;
    float x = 0, y = 0;
};
InputState& I() {
    static InputState s;
    return s;
}
} // namespace

bool Input::GetKey(KeyCode key) {
    return I().held.count(key) != 0;
}
bool Input::GetKeyDown(KeyCode key) {
    return I().down.count(key) != 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return I().up.count(key) != 0;
}
bool Input::GetPointerDown() {
    return I().pointerDown;
}
bool Input::GetPointerUp() {
    return I().pointerUp;
}
bool Input::pointerHeld() {
    return I().pointerHeld;
}
float Input::pointerX() {
    return I().x;
}
float Input::pointerY() {
    return I().y;
}

void Input::BeginFrame() {
    I().down.clear();
    I().up.clear();
    I().pointerDown = I().pointerUp = false;
}

void Input::OnKey(KeyCode key, bool down) {
    if (down) {
        // insert reports whether the key was new, so key repeat raises no second down edge.
        if (I().held.insert(key).second)
            I().down.insert(key);
    } else {
        I().held.erase(key);
        // A press and release within one frame leaves both edges set, though GetKey already reads
        // false.
        I().up.insert(key);
    }
}

void Input::OnPointer(const PointerEvent& e) {
    I().x = e.x;
    I().y = e.y;
    switch (e.kind) {
    case PointerEvent::Kind::Down:
        I().pointerDown = true;
        I().pointerHeld = true;
        break;
    case PointerEvent::Kind::Up:
    case PointerEvent::Kind::Cancel:
        // A cancelled pointer reads as a release.
        I().pointerUp = true;
        I().pointerHeld = false;
        break;
    case PointerEvent::Kind::Move:
        break;
    }
}

void Input::Reset() {
    I() = {};
}

} // namespace kb::engine
