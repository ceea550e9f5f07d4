/*
 * Plays short rumble patterns, each skipped when the switch is off; the switch is loaded on awake
 * and written back on each change.
 */
#include "managers/audio/ShakeUtils.h"

#include "platform/engine/Audio.h"
#include "platform/engine/PlayerPrefs.h"
#include "util/Timer.h"

namespace kb {

void ShakeUtils::onAwake() {
    isEnable = engine::PlayerPrefs::GetInt(kSwitchKey, 1) == 1;
    // Writes the key on first run too, and turns any stored value other than 1 into 0.
    engine::PlayerPrefs::SetInt(kSwitchKey, isEnable ? 1 : 0);
}

void ShakeUtils::SetIsEnable(bool enable) {
    isEnable = enable;
    engine::PlayerPrefs::SetInt(kSwitchKey, enable ? 1 : 0);
    engine::PlayerPrefs::Save();
}

void ShakeUtils::ShakeSuccess() {
    if (!isEnable)
        return;
    engine::Haptics::Rumble(0.35f, 35);
    // The delayed tap does not check the switch again.
    Kestro::Timer::Register(
        0.09f, [] { engine::Haptics::Rumble(0.35f, 35); }, {}, false, true, Owner());
}

void ShakeUtils::ShakeFaild() {
    if (!isEnable)
        return;
    engine::Haptics::Rumble(0.8f, 110);
    Kestro::Timer::Register(
        0.16f, [] { engine::Haptics::Rumble(0.45f, 70); }, {}, false, true, Owner());
}

void ShakeUtils::Shake() {
    if (!isEnable)
        return;
    engine::Haptics::Rumble(0.7f, 250);
}

} // namespace kb
