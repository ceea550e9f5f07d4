#pragma once
// Haptic feedback, with its switch in the engine's preferences ("KEY_SHAKE_SWITCH", 1 on, default on).
// A no-op where the device has no haptics.
#include "platform/engine/AppComponent.h"

namespace kb {

class ShakeUtils : public engine::AppComponent<ShakeUtils> {
public:
    static constexpr const char* kSwitchKey = "KEY_SHAKE_SWITCH";

    void onAwake() override;
    bool IsEnable() const { return isEnable; }
    void SetIsEnable(bool enable);

    void ShakeSuccess(); // two light taps
    void ShakeFaild();   // one firm buzz and a softer one
    void Shake();        // a plain vibration

private:
    bool isEnable = true;
};

} // namespace kb
