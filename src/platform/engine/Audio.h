#pragma once
// Sound playback over SDL2_mixer. AudioClip is an asset (WAV or OGG bytes from a bundle); AudioSource
// is a component that plays one clip once or looping at a volume 0..1. A short clip (a sound effect) is
// decoded once into memory and mixed on a channel; a long one (music, kStreamSeconds and more) is
// decoded while it plays, from its compressed bytes, on the mixer's music stream: one at a time, a
// second one started replaces the first. Without a sound device (or in the headless backend, which
// opens the silent dummy device) the same bookkeeping runs: a source "plays" for its clip's length, so
// game code behaves the same.
#include <memory>
#include <string>

#include "platform/engine/AssetBundle.h"
#include "platform/engine/Object.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace kb::engine {

class AudioClip : public Asset {
public:
    ~AudioClip() override;
    // nullptr (and a log line) when the bytes are not a sound.
    static std::shared_ptr<AudioClip> FromBytes(const std::string& name,
                                                std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Clips at least this long are streamed, not decoded whole (a 100 s track decoded for a 44.1 kHz
    // stereo device would hold 18 MB).
    static constexpr float kStreamSeconds = 8.0f;
    float length() const { return length_; } // seconds
    Mix_Chunk* chunk() const { return chunk_; }
    // The stream of a long clip while a sound device is open; nullptr for a short one.
    Mix_Music* music() const { return music_; }
    bool streamed() const { return streamed_; }

private:
    float length_ = 0.0f;
    bool streamed_ = false;
    Mix_Chunk* chunk_ = nullptr;
    Mix_Music* music_ = nullptr;
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;

    float volume() const { return volume_; }
    void SetVolume(float v);
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool isPlaying() const;
    bool isPaused() const { return paused_; }

    void OnDestroy() override;

private:
    float volume_ = 1.0f;
    int channel_ = -1;
    bool paused_ = false;
    bool started_ = false;
    double startedAt_ = 0; // real time of the (simulated) start
    double pausedAt_ = 0;
};

class Audio {
public:
    // Opens the device; false (and a warning) when there is none: playback is then silent.
    static bool Init(bool headless);
    static void Shutdown();
    static bool hasDevice();
    static int playingCount();
};

// Rumble through SDL's haptics; a no-op when the device has none.
class Haptics {
public:
    static bool Init();
    static void Shutdown();
    static bool available();
    // strength 0..1, duration in milliseconds.
    static void Rumble(float strength, int milliseconds);
    // How many rumbles were asked for (played or not): lets tests see the bookkeeping.
    static int requestCount();
};

} // namespace kb::engine
