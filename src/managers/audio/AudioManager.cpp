/*
 * Turns a sound id or clip name into a playing audio source: the name is looked up in the clip
 * cache or loaded from the bundle, then put on a new child object of the manager. Music takes the
 * same path as a looping source that the manager remembers, replaces and silences by volume. Both
 * mute switches are read from the store held in the app context at each use, so a store handed in
 * later takes effect at once.
 */
#include "managers/audio/AudioManager.h"

#include <map>

#include "defs/App.h"
#include "platform/engine/AssetBundleUtils.h"
#include "rules/player/PrefsManager.h"
#include "util/LogUtil.h"

namespace kb {

// The text is also the clip name that Play loads, so it must match the asset in the bundle. A
// value outside the enum falls through to "none".
std::string_view ToString(eAudioId id) {
    switch (id) {
    case eAudioId::none:
        return "none";
    case eAudioId::click:
        return "click";
    case eAudioId::clean_1:
        return "clean_1";
    case eAudioId::clean_2:
        return "clean_2";
    case eAudioId::clean_3:
        return "clean_3";
    case eAudioId::clean_4:
        return "clean_4";
    case eAudioId::drop_board:
        return "drop_board";
    case eAudioId::drop_fail:
        return "drop_fail";
    case eAudioId::drop_holder:
        return "drop_holder";
    case eAudioId::get_flower:
        return "get_flower";
    case eAudioId::newrecord:
        return "newrecord";
    case eAudioId::star_get:
        return "star_get";
    case eAudioId::act_rotate:
        return "act_rotate";
    }
    return "none";
}

namespace {
class MemoryStore : public ISwitchStore {
public:
    int GetInt(const std::string& key, int defaultValue) override {
        auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }
    void SetInt(const std::string& key, int value) override { values[key] = value; }
    void Save() override {}
    std::map<std::string, int> values;
};

// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct StoreSeam {
    std::shared_ptr<ISwitchStore> store = std::make_shared<MemoryStore>();
};
} // namespace
std::shared_ptr<ISwitchStore>& Store() {
    return Kestro::app().Get<StoreSeam>().store;
}
} // namespace

int SaveStoreSwitches::GetInt(const std::string& key, int defaultValue) {
    return Kestro::app().Get<Kestro::Prefs::PrefsManager>().GetInt(key, defaultValue);
}
void SaveStoreSwitches::SetInt(const std::string& key, int value) {
    Kestro::app().Get<Kestro::Prefs::PrefsManager>().SetInt(key, value);
}
void SaveStoreSwitches::Save() {
    Kestro::app().Get<Kestro::Prefs::PrefsManager>().ManualySave();
}

// Switch values are not carried over to the new store. Null installs a fresh memory store, so the
// pointer is never null and the other methods use it unchecked.
void AudioManager::SetSwitchStore(std::shared_ptr<ISwitchStore> store) {
    Store() = store ? std::move(store) : std::make_shared<MemoryStore>();
}

// Only a stored 1 means muted; a missing key, 0 or 2 reads as audible.
bool AudioManager::IsSoundMuted() const {
    return Store()->GetInt(kSoundKey, 0) == 1;
}
bool AudioManager::IsMusicMuted() const {
    return Store()->GetInt(kMusicKey, 0) == 1;
}

// Affects later Play calls only; sounds already running keep their volume.
void AudioManager::SetIsSoundMuted(bool muted) {
    Store()->SetInt(kSoundKey, muted ? 1 : 0);
    Store()->Save();
}

// Music is silenced by volume, not stopped, so the track keeps running and unmuting makes it
// audible again without a restart.
void AudioManager::SetIsMusicMuted(bool muted) {
    if (auto* m = musicAS())
        m->SetVolume(muted ? 0.0f : kVolume);
    Store()->SetInt(kMusicKey, muted ? 1 : 0);
    Store()->Save();
}

void AudioManager::ToggleSound() {
    SetIsSoundMuted(!IsSoundMuted());
    // Checked after the switch is written, so the click confirms turning sounds on and turning
    // them off stays silent.
    if (!IsSoundMuted())
        Play(eAudioId::click);
}

void AudioManager::ToggleMusic() {
    SetIsMusicMuted(!IsMusicMuted());
}

std::shared_ptr<engine::AudioClip> AudioManager::GetClip(const std::string& name) {
    auto it = dictionary.find(name);
    if (it != dictionary.end())
        return it->second;
    std::shared_ptr<engine::AudioClip> clip;
    try {
        clip = Kestro::AssetBundleUtils::Load<engine::AudioClip>(name, AUDIO_ROOT);
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("audio bundle unavailable: {0}", e.what());
    }
    // A load that threw and one that returned null both end here. The failure is not cached, so
    // the next request tries the bundle again.
    if (!clip) {
        Kestro::LogUtil::LogWarning("load audioclip failured:" + name);
        return nullptr;
    }
    dictionary[name] = clip;
    return clip;
}

engine::AudioSource* AudioManager::Play(eAudioId audioId, bool isLoop, bool isCheckMuted) {
    return Play(std::string(ToString(audioId)), isLoop, isCheckMuted);
}

engine::AudioSource* AudioManager::Play(const std::string& clipName, bool isLoop, bool isCheckMuted) {
    if (isCheckMuted && IsSoundMuted())
        return nullptr;
    auto clip = GetClip(clipName);
    if (!clip)
        return nullptr;
    // Every call gets its own object, so the same clip can overlap itself.
    auto* obj = engine::GameObject::Create("AudioSource", gameObject());
    auto* source = obj->AddComponent<engine::AudioSource>();
    source->clip = clip;
    source->loop = isLoop;
    source->SetVolume(kVolume);
    source->Play();
    // A one-shot cleans up after itself: a clip of length 1.5 is destroyed after 3.5. A looping
    // source stays until someone destroys it.
    if (!isLoop)
        engine::GameObject::Destroy(obj, clip->length() + 2.0f);
    return source;
}

void AudioManager::Stop(engine::AudioSource* player) {
    if (!player || player->isDestroyed())
        return;
    player->Pause();
    engine::GameObject::Destroy(player->gameObject(), 0.1f);
}

engine::AudioSource* AudioManager::musicAS() const {
    // The owner handle is tested before music_ is dereferenced; the order matters because the raw
    // pointer may outlive its object.
    if (!music_ || musicAlive_.expired() || music_->isDestroyed())
        return nullptr;
    return music_;
}

void AudioManager::PlayMusic(const std::string& name) {
    // One track at a time: a new track replaces the one playing.
    if (auto* old = musicAS()) {
        old->Stop();
        engine::GameObject::Destroy(old->gameObject());
    }
    // The mute check is skipped so that a muted player still gets a source, at volume 0, which
    // unmuting can raise. If the clip is missing, the old track is already gone and no music is
    // left.
    auto* source = Play(name, true, false);
    music_ = source;
    musicAlive_ = source ? source->Owner() : Kestro::OwnerRef{};
    if (source)
        source->SetVolume(IsMusicMuted() ? 0.0f : kVolume);
}

// The source object is kept, so musicAS still returns it afterwards.
void AudioManager::StopMusic() {
    if (auto* m = musicAS(); m && m->isPlaying())
        m->Stop();
}

void AudioManager::SetMusicPause(bool isPause) {
    auto* m = musicAS();
    if (!m)
        return;
    if (isPause)
        m->Pause();
    else
        m->UnPause();
}

// Leaves the stored switch alone: on = true while music is muted still gives 0.
void AudioManager::SetMusicVolume(bool on) {
    if (auto* m = musicAS())
        m->SetVolume(on && !IsMusicMuted() ? kVolume : 0.0f);
}

} // namespace kb
