#pragma once
// Play time across runs, the one-off "interstitials unlocked" event and the interstitial on return
// from the background. Driven by the engine's end-of-frame, pause and quit notices once Attach() ran;
// tests call Tick / OnPause / OnQuit directly. Values live in the engine's preference store.
#include <cstdint>
#include <optional>

namespace kb::ads {

class UserLifeCycleMgr {
public:
    static constexpr const char* KEY_GAME_PLAY_TIME = "KEY_GAME_PLAY_TIME";
    static constexpr const char* KEY_LIFE_CNT_UNLOCK = "KEY_LIFE_CNT_UNLOCK";
    static constexpr const char* KEY_REPORT_UNLOCK = "KEY_REPORT_UNLOCK";
    static constexpr double kResumeSeconds = 5.0;

    // Hooks the engine's frame, pause and quit notices (once).
    void Attach();
    // Counting starts; a run after the unlock resumes from the stored time plus the process's age.
    void Init();
    void UnlockLifeCnt();
    bool HasReport() const;
    void SetHasReport(bool value);
    bool HasLifeCntReport() const;
    void SetHasLifeCntReport(bool value);
    void SaveData();

    // One frame of `dt` game seconds.
    void Tick(float dt);
    void OnPause(bool paused);
    void OnQuit();

    float gameplayTime = 0;
    // The configuration is parsed JSON: its unlock time is read at most once a second of play and
    // compared every frame.
    float nextConfigCheck_ = 0;
    std::optional<float> unlockAt_;
    bool isStart = false;
    bool IsNeedShowResumeAd = false;
    int64_t pauseTime = 0; // Clock milliseconds of the last pause

private:
    bool attached_ = false;
};

} // namespace kb::ads
