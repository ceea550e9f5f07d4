/*
 * Plays the game's own sound and music clips on a headless engine and checks the audio manager and
 * the haptics against their switches. Time moves when a test steps the engine, so the delayed
 * removal of players and the second haptic tap can be checked at exact moments. Each test gets a
 * new engine and switch store, while the copied bundles are shared by the suite. Warnings reach
 * the tests through a log sink set once the bundles are ready.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "managers/audio/AudioManager.h"
#include "managers/audio/ShakeUtils.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Jobs.h"
#include "platform/engine/PlayerPrefs.h"
#include "util/LogUtil.h"

using namespace kb;
using kb::engine::AudioSource;
namespace fs = std::filesystem;

namespace {

// Replaces the save store for the sound switches and counts forced writes. A new one per test
// means no stored switch, as on a fresh install.
class CountingStore : public ISwitchStore {
public:
    int GetInt(const std::string& key, int defaultValue) override {
        // Looked up with find, so that reading an unset switch doesn't create it.
        auto it = values.find(key);
        return it == values.end() ? defaultValue : it->second;
    }
    void SetInt(const std::string& key, int value) override { values[key] = value; }
    void Save() override { ++saves; }
    std::map<std::string, int> values;
    int saves = 0;
};

// Global because the sink is a plain function and can't capture the fixture. SetUp empties it for
// each test.
std::vector<std::string> g_warnings;
void Sink(Kestro::LogUtil::Level level, const std::string& line, void*) {
    if (level == Kestro::LogUtil::Level::Warning)
        g_warnings.push_back(line);
}

// Runs on the game's real bundles; the private copy is made once for the whole suite.
class Audio : public ::testing::Test {
protected:
    // The process id in the name keeps test processes that run side by side out of each other's
    // copy. The static local gives every test in the suite the same directory.
    static fs::path& DataDir() {
        static fs::path dir = fs::temp_directory_path() / ("kb-audio-test-" + std::to_string(::getpid()));
        return dir;
    }
    static void TearDownTestSuite() { fs::remove_all(DataDir()); }

    engine::Engine engine;
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();

    void SetUp() override {
        // The environment variable wins over the directory compiled in.
        const char* build = std::getenv("KB_BUILD_DIR") ? std::getenv("KB_BUILD_DIR") : KB_TEST_BUILD_DIR;
        ASSERT_NE(build, nullptr);
        engine::EngineConfig c;
        c.headless = true;
        c.dataDir = DataDir().string();
        c.streamingAssetsDir = std::string(build) + "/bin/StreamingAssets";
        ASSERT_TRUE(engine.Init(c));
        Kestro::AssetBundleUtils::ResetForTests();
        // Must be set before a test calls AudioManager::Create and reads its switches.
        AudioManager::SetSwitchStore(store);
        bool copied = false;
        Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { copied = true; });
        // WaitAll finishes the background jobs, and a step of zero runs a frame without moving the
        // clock. At most 20 rounds, so a copy that never completes fails the test instead of
        // hanging it.
        for (int i = 0; i < 20 && !copied; ++i) {
            engine::Jobs::WaitAll();
            engine.Step(0.0f);
        }
        ASSERT_TRUE(copied);
        // Cleared and connected last, so warnings logged during set-up don't count against a test.
        g_warnings.clear();
        Kestro::LogUtil::SetSink(Sink, nullptr);
    }
    void TearDown() override {
        Kestro::LogUtil::SetSink(nullptr, nullptr);
        engine.Shutdown();
        AudioManager::SetSwitchStore(nullptr);
        Kestro::AssetBundleUtils::ResetForTests();
    }
    // Moves in whole steps of 0.05 s and may overrun by up to one: Seconds(0.12) runs three steps,
    // 0.15 s. Time limits in the tests need a margin wider than that.
    void Seconds(float s) {
        for (float t = 0; t < s; t += 0.05f)
            engine.Step(0.05f);
    }
    // Each player is a child object of the manager's, the music player included.
    size_t Players() { return AudioManager::Create()->gameObject()->children().size(); }
};

TEST_F(Audio, AFreshInstallHasHapticsOnAndBothSoundSwitchesOn) {
    auto* audio = AudioManager::Create();
    EXPECT_FALSE(audio->IsSoundMuted());
    EXPECT_FALSE(audio->IsMusicMuted());
    // Preferences outlive a single test, so the key is removed to get the state of a fresh
    // install. The fallback of -1 below tells a written 1 from a key that was never stored.
    engine::PlayerPrefs::DeleteKey(ShakeUtils::kSwitchKey);
    auto* shake = ShakeUtils::Create();
    EXPECT_TRUE(shake->IsEnable());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ShakeUtils::kSwitchKey, -1), 1); // written back
}

TEST_F(Audio, EverySoundIdAndTheMusicHaveAClip) {
    auto* audio = AudioManager::Create();
    // Twelve ids leaving twelve cached clips also shows that no two of them share one.
    for (int id = 1; id <= 12; ++id) {
        auto* p = audio->Play(static_cast<eAudioId>(id), false, false);
        ASSERT_NE(p, nullptr) << ToString(static_cast<eAudioId>(id));
        EXPECT_GT(p->clip->length(), 0.05f) << p->clip->name();
        EXPECT_LT(p->clip->length(), 5.0f) << p->clip->name();
        EXPECT_FLOAT_EQ(p->volume(), 0.8f);
        EXPECT_TRUE(p->isPlaying());
    }
    EXPECT_EQ(audio->cachedClipCount(), 12u);
    audio->Play(eAudioId::click, false, false);
    EXPECT_EQ(audio->cachedClipCount(), 12u); // from the cache
    audio->PlayMusic("bgm");
    ASSERT_NE(audio->musicAS(), nullptr);
    EXPECT_GT(audio->musicAS()->clip->length(), 10.0f);
    EXPECT_TRUE(audio->musicAS()->loop);
    // A clip that fails to load logs a warning, so an empty list covers the music as well.
    EXPECT_TRUE(g_warnings.empty());
}

// The two switches act differently: a muted sound gets no player, while muted music runs silently
// so that turning it on just raises the volume.
TEST_F(Audio, MutedSoundsPlayNothingWhileMutedMusicStillStartsAtZeroVolume) {
    auto* audio = AudioManager::Create();
    audio->SetIsSoundMuted(true);
    audio->SetIsMusicMuted(true);
    EXPECT_EQ(store->saves, 2); // each switch forces a write of the save store
    EXPECT_EQ(store->values[AudioManager::kSoundKey], 1);
    EXPECT_EQ(audio->Play(eAudioId::click, false, true), nullptr);
    audio->PlayMusic("bgm");
    ASSERT_NE(audio->musicAS(), nullptr);
    EXPECT_FLOAT_EQ(audio->musicAS()->volume(), 0.0f);
    EXPECT_TRUE(audio->musicAS()->isPlaying());
    audio->SetMusicMuted(true); // enabled = true: music on
    EXPECT_FLOAT_EQ(audio->musicAS()->volume(), 0.8f);
    audio->SetMusicVolume(false);
    EXPECT_FLOAT_EQ(audio->musicAS()->volume(), 0.0f);
    audio->SetMusicPause(true);
    EXPECT_FALSE(audio->musicAS()->isPlaying());
    audio->SetMusicPause(false);
    EXPECT_TRUE(audio->musicAS()->isPlaying());
    audio->PlayMusic("bgm"); // a new track replaces the old one
    // The replaced player is removed a moment later, not inside PlayMusic, so some time must pass
    // before counting.
    Seconds(0.1f);
    EXPECT_EQ(Players(), 1u);
    audio->StopMusic();
    EXPECT_FALSE(audio->musicAS()->isPlaying());
}

// The music streams from its compressed bytes on the mixer's one music stream: nothing decoded ahead,
// and a second streamed player takes the stream over from the first.
TEST_F(Audio, TheMusicStreamsAndOneStreamPlaysAtATime) {
    auto* audio = AudioManager::Create();
    ASSERT_TRUE(engine::Audio::hasDevice());
    audio->PlayMusic("bgm");
    ASSERT_NE(audio->musicAS(), nullptr);
    // Taken before the music stops, so the same clip can be inspected and then given to two
    // sources below.
    auto clip = audio->musicAS()->clip;
    audio->StopMusic();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->streamed());
    // A clip carries one of two forms: the streamed one has music() and no chunk(), the decoded
    // effect below has chunk() instead.
    EXPECT_NE(clip->music(), nullptr);
    EXPECT_EQ(clip->chunk(), nullptr);
    auto* click = audio->Play(eAudioId::click, false, false);
    ASSERT_NE(click, nullptr);
    auto effect = click->clip;
    // Stopped so that the playing count further down covers just the two sources made here.
    click->Stop();
    EXPECT_FALSE(effect->streamed());
    EXPECT_NE(effect->chunk(), nullptr);

    auto* first = engine::GameObject::Create("first")->AddComponent<engine::AudioSource>();
    auto* second = engine::GameObject::Create("second")->AddComponent<engine::AudioSource>();
    first->clip = second->clip = clip;
    first->loop = second->loop = true;
    first->Play();
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(engine::Audio::playingCount(), 1);
    second->Play();
    EXPECT_FALSE(first->isPlaying()) << "the stream went to the second player";
    EXPECT_TRUE(second->isPlaying());
    first->Stop(); // stopping a player that lost the stream leaves the other one playing
    EXPECT_TRUE(second->isPlaying());
    second->Pause();
    EXPECT_FALSE(second->isPlaying());
    second->UnPause();
    EXPECT_TRUE(second->isPlaying());
    engine::GameObject::Destroy(second->gameObject());
    engine::GameObject::Destroy(first->gameObject());
    // Destroying takes effect during later steps. The second source was still playing, so a count
    // of 0 shows that its stream was released with it.
    Seconds(0.1f);
    EXPECT_EQ(engine::Audio::playingCount(), 0);
}

TEST_F(Audio, TheSettingsSoundSwitchClickedTwiceReturnsBothSwitches) {
    auto* audio = AudioManager::Create();
    // Run from both starting states, because a toggle that always ended in one state would pass
    // from the other.
    for (bool startMuted : {false, true}) {
        audio->SetIsSoundMuted(startMuted);
        audio->SetIsMusicMuted(startMuted);
        for (int click = 0; click < 2; ++click) {
            audio->ToggleMusic();
            audio->ToggleSound();
        }
        EXPECT_EQ(audio->IsSoundMuted(), startMuted);
        EXPECT_EQ(audio->IsMusicMuted(), startMuted);
    }
    // Confirming clicks from the loop above may still have their players, so the difference is
    // checked and not the total.
    size_t before = Players();
    audio->SetIsSoundMuted(true);
    audio->ToggleSound(); // sounds come on: a click confirms it
    EXPECT_EQ(Players(), before + 1);
}

TEST_F(Audio, OneShotPlayersGoTwoSecondsAfterTheirClipAndStoppedOnesAfterATenth) {
    auto* audio = AudioManager::Create();
    auto* p = audio->Play(eAudioId::drop_board);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gameObject()->name(), "AudioSource");
    // With a clip of 0.5 s, for example, the life is 2.5 s: the player is still there at about 2.3
    // s and gone at about 2.6 s.
    float life = p->clip->length() + 2.0f;
    Seconds(life - 0.2f);
    EXPECT_EQ(Players(), 1u);
    Seconds(0.3f);
    EXPECT_EQ(Players(), 0u);

    auto* loop = audio->Play("click", true);
    Seconds(5.0f);
    EXPECT_EQ(Players(), 1u); // loops stay until stopped
    audio->Stop(loop);
    // The stopped player's object lives on for a tenth of a second, so the pointer can still be
    // read here but not after the next wait.
    EXPECT_FALSE(loop->isPlaying());
    Seconds(0.15f);
    EXPECT_EQ(Players(), 0u);
}

TEST_F(Audio, AMissingClipLogsAWarningAndPlaysNothing) {
    auto* audio = AudioManager::Create();
    EXPECT_EQ(audio->Play("no_such_clip"), nullptr);
    // An ASSERT, because the next line reads the first entry and needs it to exist.
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("load audioclip failured:no_such_clip"), std::string::npos);
    EXPECT_EQ(Players(), 0u);
}

TEST_F(Audio, HapticsFollowTheirSwitch) {
    auto* shake = ShakeUtils::Create();
    // The request count runs on across tests, so everything below is relative to this value.
    int before = engine::Haptics::requestCount();
    shake->SetIsEnable(false);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(ShakeUtils::kSwitchKey, -1), 0);
    shake->Shake();
    shake->ShakeSuccess();
    // Long enough for a delayed second tap to show up if the switch didn't hold it back.
    Seconds(0.5f);
    EXPECT_EQ(engine::Haptics::requestCount(), before);
    shake->SetIsEnable(true);
    shake->ShakeSuccess(); // two taps, the second a moment later
    EXPECT_EQ(engine::Haptics::requestCount(), before + 1);
    Seconds(0.2f);
    EXPECT_EQ(engine::Haptics::requestCount(), before + 2);
    shake->ShakeFaild();
    shake->Shake();
    Seconds(0.3f);
    // Two requests from before plus three from ShakeFaild and Shake together.
    EXPECT_EQ(engine::Haptics::requestCount(), before + 5);
}

} // namespace
