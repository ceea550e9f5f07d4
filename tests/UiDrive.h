#pragma once
// Driving a UI root by hand in tests: UI time in 60 Hz steps, and a tap at an object's centre.
#include <functional>

#include <gtest/gtest.h>

#include "platform/engine/UiHost.h"
#include "platform/ui/GObject.h"
#include "platform/ui/GRoot.h"

namespace kbtest {

// Advances the root's UI time by `seconds` in steps of at most 1/60 s; `afterStep` (if any) runs after
// each step with its length.
inline void RunUi(kb::ui::GRoot* root, float seconds, const std::function<void(float)>& afterStep = {}) {
    const float step = 1.0f / 60;
    while (seconds > 1e-6f) {
        float dt = seconds < step ? seconds : step;
        root->Tick(dt);
        if (afterStep)
            afterStep(dt);
        seconds -= dt;
    }
}

// Pointer down and up at the centre of obj.
inline void TapCentre(kb::ui::GRoot* root, kb::ui::GObject* obj) {
    ASSERT_NE(obj, nullptr);
    kb::ui::Vec2 p = obj->LocalToGlobal({obj->width() / 2, obj->height() / 2});
    kb::engine::PointerEvent e;
    e.x = p.x;
    e.y = p.y;
    e.kind = kb::engine::PointerEvent::Kind::Down;
    root->OnPointer(e);
    e.kind = kb::engine::PointerEvent::Kind::Up;
    root->OnPointer(e);
}

} // namespace kbtest
