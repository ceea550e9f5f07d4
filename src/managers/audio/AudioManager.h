#pragma once
// Sound effects and the one looping music track, with the player's two switches (sounds, music) kept
// in the save store. Clips come from the bundle "audio" by name and are cached.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/AppComponent.h"
#include "platform/engine/Audio.h"

namespace kb {

// Sound ids; the clip name is the value's name.
enum class eAudioId {
    none = 0,
    click = 1,
    clean_1 = 2,
    clean_2 = 3,
    clean_3 = 4,
    clean_4 = 5,
    drop_board = 6,
    drop_fail = 7,
    drop_holder = 8,
    get_flower = 9,
    newrecord = 10,
    star_get = 11,
    act_rotate = 12,
};
std::string_view ToString(eAudioId id);

// Where the two switches live. Start-up hands in the save store; until then they are kept in memory.
class ISwitchStore {
public:
    virtual ~ISwitchStore() = default;
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    // Forces the store's file to be written now.
    virtual void Save() = 0;
};

// The switches in the game's save store (the one start-up hands in).
class SaveStoreSwitches : public ISwitchStore {
public:
    int GetInt(const std::string& key, int defaultValue) override;
    void SetInt(const std::string& key, int value) override;
    void Save() override;
};

class AudioManager : public engine::AppComponent<AudioManager> {
public:
    static constexpr const char* AUDIO_ROOT = "audio";
    static constexpr const char* kSoundKey = "SoundEffect";
    static constexpr const char* kMusicKey = "SoundMusic";
    static constexpr float kVolume = 0.8f;

    static void SetSwitchStore(std::shared_ptr<ISwitchStore> store);

    bool IsSoundMuted() const;
    bool IsMusicMuted() const;
    void SetIsSoundMuted(bool muted);
    void SetIsMusicMuted(bool muted);
    void SetSoundMuted(bool enabled) { SetIsSoundMuted(!enabled); }
    void SetMusicMuted(bool enabled) { SetIsMusicMuted(!enabled); }
    void ToggleSound();
    void ToggleMusic();

    // A new player under the manager, or nullptr (muted, or no such clip).
    engine::AudioSource* Play(eAudioId audioId, bool isLoop = false, bool isCheckMuted = true);
    engine::AudioSource* Play(const std::string& clipName, bool isLoop = false, bool isCheckMuted = true);
    void Stop(engine::AudioSource* player);

    void PlayMusic(const std::string& name);
    void StopMusic();
    void SetMusicPause(bool isPause);
    void SetMusicVolume(bool on);
    // The music player, or nullptr before music starts (or after it was destroyed).
    engine::AudioSource* musicAS() const;

    size_t cachedClipCount() const { return dictionary.size(); }

private:
    std::shared_ptr<engine::AudioClip> GetClip(const std::string& name);
    std::map<std::string, std::shared_ptr<engine::AudioClip>> dictionary;
    engine::AudioSource* music_ = nullptr;
    Kestro::OwnerRef musicAlive_;
};

} // namespace kb
