/*
 * Plays clips through SDL_mixer and drives controller rumble through SDL haptics. FromBytes turns
 * a clip's bytes into a decoded chunk or, for long clips, into music that is streamed; AudioSource
 * plays chunks on a mixer channel and music on the single music stream. The g_ variables record
 * which source started what, so a source acts on a channel or the stream only while it still owns
 * it. Without an open device clips still have a length and sources follow the clock, so game logic
 * that waits for a sound goes on. Audio::Init has to come before clips are made, because a clip
 * made earlier holds nothing the mixer can play.
 */
#include "platform/engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <vector>

#include "platform/engine/Time.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace {
// True from a successful Mix_OpenAudio until Shutdown. The ownership tests check it, so after
// Shutdown no source owns anything.
bool g_open = false;
// Kept apart from g_open because the SDL subsystem may have started although the device could not
// be opened; Shutdown must still quit it.
bool g_sdlAudio = false;
// Its size must equal the mixer's channel count. An entry outlives the end of its sound, until
// Stop or the next sound on that channel.
std::vector<AudioSource*> g_owners;  // channel -> the source that last started it
AudioSource* g_musicOwner = nullptr; // the source whose streamed clip is on the music stream

// Reads little-endian whatever the host's order: 44 AC 00 00 gives 44100. The top byte is made
// unsigned first, since shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Length of a RIFF/WAVE PCM file, without decoding it; < 0 when the bytes are not one.
float WavLength(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return -1;
    uint32_t byteRate = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        // Each chunk is a 4-byte tag, a 4-byte size and the content, so the content starts at pos
        // + 8.
        uint32_t size = U32(&b[pos + 4]);
        if (std::memcmp(&b[pos], "fmt ", 4) == 0 && pos + 8 + 16 <= b.size()) {
            byteRate = U32(&b[pos + 8 + 8]);
            // Only plain PCM (1) and floating point (3) pass, because only there does the byte
            // rate turn a size into a duration.
            if (U16(&b[pos + 8]) != 1 && U16(&b[pos + 8]) != 3)
                return -1;
        } else if (std::memcmp(&b[pos], "data", 4) == 0) {
            if (byteRate == 0)
                return -1;
            // A file that was cut off may announce more data than it has, so the size is limited
            // to the bytes present. At 176400 bytes a second, 352800 bytes give 2 seconds.
            size_t avail = std::min<size_t>(size, b.size() - pos - 8);
            return static_cast<float>(avail) / static_cast<float>(byteRate);
        }
        // Chunks are padded to an even length: one of 5 bytes moves pos by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return -1;
}

// Length of an Ogg Vorbis file, without decoding it: the sample rate from the identification header
// and the last page's granule position (samples); < 0 when the bytes are not one.
float OggLength(const std::vector<uint8_t>& b) {
    // 58 bytes is a first page with one segment: 27 of header, 1 of table and a 30-byte
    // identification packet. The test also keeps b.size() - 27 below from wrapping around.
    if (b.size() < 58 || std::memcmp(b.data(), "OggS", 4) != 0)
        return -1;
    // First page: 27-byte header, its segment table, then the packet "\x01vorbis", version, channels,
    // rate.
    size_t packet = 27 + static_cast<size_t>(b[26]);
    if (packet + 16 > b.size() || b[packet] != 1 || std::memcmp(&b[packet + 1], "vorbis", 6) != 0)
        return -1;
    uint32_t rate = U32(&b[packet + 12]);
    if (rate == 0)
        return -1;
    // Searches backwards so that the last page is met first. The first position tried is b.size()
    // - 27, the last place where a page header still fits.
    for (size_t pos = b.size() - 27 + 1; pos-- > 0;) {
        if (std::memcmp(&b[pos], "OggS", 4) != 0)
            continue;
        uint64_t granule = 0;
        // The granule position is 8 bytes, little-endian, from offset 6 of the page; starting at
        // the highest byte rebuilds it. 441000 samples at a rate of 44100 give 10 seconds.
        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | b[pos + 6 + static_cast<size_t>(i)];
        if (granule == ~uint64_t{0})
            continue; // a page on which no packet ends
        return static_cast<float>(static_cast<double>(granule) / rate);
    }
    return -1;
}
} // namespace

// ---- AudioClip ---------------------------------------------------------------------------------------

AudioClip::~AudioClip() {
    if (music_)
        Mix_FreeMusic(music_); // halts it first when it is the one playing
    if (!chunk_)
        return;
    if (g_open) {
        // A channel still playing this chunk must stop before the chunk goes.
        for (int ch = 0; ch < static_cast<int>(g_owners.size()); ++ch)
            if (Mix_GetChunk(ch) == chunk_)
                Mix_HaltChannel(ch);
    }
    Mix_FreeChunk(chunk_);
}

// The length read from the headers decides between streaming and decoding. With an open device an
// unknown length is no failure yet, as the mixer may still decode the bytes; without one it is the
// only test of the format.
std::shared_ptr<AudioClip> AudioClip::FromBytes(const std::string& name,
                                                std::shared_ptr<const std::vector<uint8_t>> bytes) {
    auto clip = std::make_shared<AudioClip>();
    clip->SetContent(name, bytes);
    float len = WavLength(*bytes);
    if (len < 0)
        len = OggLength(*bytes);
    clip->streamed_ = len >= kStreamSeconds;
    if (g_open && clip->streamed_) {
        // The stream reads the clip's own bytes, which live as long as the clip.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        clip->music_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!clip->music_) {
            Kestro::LogUtil::LogErrorFormat("audio clip '{0}' cannot be decoded: {1}", name, Mix_GetError());
            return nullptr;
        }
        clip->length_ = len;
        return clip;
    }
    if (g_open) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        clip->chunk_ = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!clip->chunk_) {
            Kestro::LogUtil::LogErrorFormat("audio clip '{0}' cannot be decoded: {1}", name, Mix_GetError());
            return nullptr;
        }
        int freq = 0, channels = 0;
        Uint16 format = 0;
        // The chunk has been converted to the device's format, so its length follows from that and
        // not from the file. At 44100 Hz, 16 bits and 2 channels a second is 176400 bytes, so
        // 88200 bytes last 0.5 seconds.
        Mix_QuerySpec(&freq, &format, &channels);
        int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
        if (freq > 0 && bytesPerFrame > 0)
            clip->length_ = static_cast<float>(clip->chunk_->alen) / static_cast<float>(freq * bytesPerFrame);
        return clip;
    }
    if (len < 0) {
        Kestro::LogUtil::LogErrorFormat("audio clip '{0}' is neither WAV nor Ogg Vorbis", name);
        return nullptr;
    }
    clip->length_ = len;
    return clip;
}

// ---- AudioSource -------------------------------------------------------------------------------------

namespace {
// channel_ alone proves nothing: once a sound has ended, the mixer may give its channel to another
// source, and acting on the old number would hit that one's sound.
bool OwnsChannel(const AudioSource* s, int ch) {
    return g_open && ch >= 0 && ch < static_cast<int>(g_owners.size()) && g_owners[ch] == s;
}
bool OwnsMusic(const AudioSource* s) {
    return g_open && s && g_musicOwner == s;
}
} // namespace

// The clamped value is kept even when nothing plays, and Play applies it. For the mixer it is
// scaled to 0..128 and rounded, so 0.5 becomes 64.
void AudioSource::SetVolume(float v) {
    volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
    if (OwnsChannel(this, channel_))
        Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
    if (OwnsMusic(this))
        Mix_VolumeMusic(static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
}

void AudioSource::Play() {
    // Gives up the old channel or stream first, so a source never holds two and its old entry in
    // g_owners is cleared.
    Stop();
    if (!clip)
        return;
    started_ = true;
    paused_ = false;
    startedAt_ = Time::unscaledTime();
    if (g_open && clip->music()) {
        // The music stream has one volume for everyone, so it is set before the start; the first
        // samples would otherwise sound at the previous owner's level.
        Mix_VolumeMusic(static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
        // The two play calls count differently: for music 1 means once, for a channel 0 means
        // once, and -1 repeats without end in both.
        if (Mix_PlayMusic(clip->music(), loop ? -1 : 1) == 0)
            g_musicOwner = this;
        else
            Kestro::LogUtil::LogWarningFormat("music '{0}' cannot be played: {1}", clip->name(),
                                              Mix_GetError());
        return;
    }
    if (g_open && clip->chunk()) {
        channel_ = Mix_PlayChannel(-1, clip->chunk(), loop ? -1 : 0);
        if (channel_ < 0) {
            // Every channel busy: grow the pool once rather than drop the sound.
            Mix_AllocateChannels(static_cast<int>(g_owners.size()) * 2);
            // Must grow together with the mixer's channels, here from 32 to 64 the first time, or
            // a new channel number would index past the end.
            g_owners.resize(g_owners.size() * 2, nullptr);
            channel_ = Mix_PlayChannel(-1, clip->chunk(), loop ? -1 : 0);
        }
        if (channel_ >= 0) {
            g_owners[channel_] = this;
            Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
        } else {
            Kestro::LogUtil::LogWarningFormat("no free sound channel for '{0}': {1}", clip->name(),
                                              Mix_GetError());
        }
    }
}

void AudioSource::Pause() {
    if (!started_ || paused_)
        return;
    paused_ = true;
    pausedAt_ = Time::unscaledTime();
    if (OwnsChannel(this, channel_))
        Mix_Pause(channel_);
    if (OwnsMusic(this))
        Mix_PauseMusic();
}

void AudioSource::UnPause() {
    if (!paused_)
        return;
    paused_ = false;
    // Moves the start by the length of the pause, so the clock in isPlaying leaves it out. Started
    // at 10, paused at 12 and resumed at 15, the start becomes 13 and 2 seconds have been played.
    startedAt_ += Time::unscaledTime() - pausedAt_;
    if (OwnsChannel(this, channel_))
        Mix_Resume(channel_);
    if (OwnsMusic(this))
        Mix_ResumeMusic();
}

// Halts only what this source still owns, then forgets its own state in every case, so a repeated
// call changes nothing.
void AudioSource::Stop() {
    if (OwnsChannel(this, channel_)) {
        Mix_HaltChannel(channel_);
        g_owners[channel_] = nullptr;
    }
    if (OwnsMusic(this)) {
        Mix_HaltMusic();
        g_musicOwner = nullptr;
    }
    channel_ = -1;
    started_ = false;
    paused_ = false;
}

// With a device the mixer answers, and a source that owns neither channel nor stream is not
// playing. Without one the clock does: a looping clip plays until stopped, another until its
// length has passed.
bool AudioSource::isPlaying() const {
    if (!started_ || paused_ || !clip)
        return false;
    if (OwnsChannel(this, channel_))
        return Mix_Playing(channel_) != 0;
    if (OwnsMusic(this))
        return Mix_PlayingMusic() != 0;
    if (g_open)
        return false;
    return loop || Time::unscaledTime() - startedAt_ < clip->length();
}

void AudioSource::OnDestroy() {
    // g_owners and g_musicOwner hold plain pointers, so the source must be taken out of them
    // before it is gone.
    Stop();
}

// ---- Audio -------------------------------------------------------------------------------------------

bool Audio::Init(bool headless) {
    if (g_open)
        return true;
    // Has to be set before the subsystem starts, as SDL picks its driver then.
    if (headless)
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Kestro::LogUtil::LogWarningFormat("no sound device ({0}); sounds are silent", SDL_GetError());
        return false;
    }
    g_sdlAudio = true;
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Kestro::LogUtil::LogWarningFormat("cannot open the sound device ({0}); sounds are silent",
                                          Mix_GetError());
        return false;
    }
    g_open = true;
    Mix_AllocateChannels(32);
    g_owners.assign(32, nullptr);
    return true;
}

// Halts the sounds, closes the device and then quits the subsystem that carried it. The second
// part also runs when Init got the subsystem but no device.
void Audio::Shutdown() {
    if (g_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        g_musicOwner = nullptr;
        Mix_CloseAudio();
        Mix_Quit();
        g_open = false;
        g_owners.clear();
    }
    if (g_sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdlAudio = false;
    }
}

bool Audio::hasDevice() {
    return g_open;
}

int Audio::playingCount() {
    // The mixer counts paused channels and paused music as playing, so they are included here.
    return g_open ? Mix_Playing(-1) + (Mix_PlayingMusic() ? 1 : 0) : 0;
}

// ---- Haptics -----------------------------------------------------------------------------------------

namespace {
SDL_Haptic* g_haptic = nullptr;
bool g_hapticSub = false;
int g_requests = 0;
} // namespace

bool Haptics::Init() {
    if (g_haptic)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Kestro::LogUtil::LogFormat("no haptics ({0})", SDL_GetError());
        return false;
    }
    // Remembered apart from g_haptic, because the subsystem has to be quit even when no usable
    // device is found.
    g_hapticSub = true;
    if (SDL_NumHaptics() <= 0)
        return false;
    g_haptic = SDL_HapticOpen(0);
    // A device that cannot rumble is closed and treated as none, so a non-null g_haptic means that
    // Rumble can use it.
    if (g_haptic && SDL_HapticRumbleInit(g_haptic) != 0) {
        SDL_HapticClose(g_haptic);
        g_haptic = nullptr;
    }
    return g_haptic != nullptr;
}

void Haptics::Shutdown() {
    if (g_haptic)
        SDL_HapticClose(g_haptic);
    g_haptic = nullptr;
    if (g_hapticSub)
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    g_hapticSub = false;
}

bool Haptics::available() {
    return g_haptic != nullptr;
}

void Haptics::Rumble(float strength, int milliseconds) {
    // Counted before the device is looked at, so requestCount grows on machines without haptics
    // too.
    ++g_requests;
    if (!g_haptic)
        return;
    // The strength is held within 0..1, so 1.7 is played as 1.
    strength = strength < 0 ? 0 : (strength > 1 ? 1 : strength);
    SDL_HapticRumblePlay(g_haptic, strength, static_cast<Uint32>(milliseconds));
}

int Haptics::requestCount() {
    return g_requests;
}

} // namespace kb::engine
