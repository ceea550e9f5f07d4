/*
 * Counts seconds of play from the end-of-frame notice, sends one analytics event when the count
 * reaches the configured interstitial start time, and asks for an interstitial after a long enough
 * stay in the background. A frame counts only after Init, with the unlock key stored and the ad
 * manager initialised. The count is kept in memory and written to the preference store on pause
 * and on quit, where the next Init picks it up.
 */
#include "managers/ads/UserLifeCycleMgr.h"

#include <memory>

#include "defs/App.h"
#include "managers/ads/AdManager.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Time.h"
#include "rules/analytics/AnalyticsTool.h"
#include "util/AppEvents.h"
#include "util/Clock.h"

namespace kb::ads {
namespace {
using engine::PlayerPrefs;

void SetFlag(const char* key, bool value) {
    PlayerPrefs::SetString(key, value ? "True" : "False");
}
} // namespace

void UserLifeCycleMgr::Attach() {
    if (attached_)
        return;
    attached_ = true;
    // The notices outlive a context in tests: they always reach the manager of the current one.
    Kestro::AppEvents::AddEndOfFrame([] {
        if (Kestro::app().Has<UserLifeCycleMgr>())
            Kestro::app().Get<UserLifeCycleMgr>().Tick(engine::Time::deltaTime());
    });
    Kestro::AppEvents::AddPause([](bool paused) {
        if (Kestro::app().Has<UserLifeCycleMgr>())
            Kestro::app().Get<UserLifeCycleMgr>().OnPause(paused);
    });
    Kestro::AppEvents::AddQuit([] {
        if (Kestro::app().Has<UserLifeCycleMgr>())
            Kestro::app().Get<UserLifeCycleMgr>().OnQuit();
    });
}

void UserLifeCycleMgr::Init() {
    isStart = true;
    // With 100 s stored and a process 8 s old, counting resumes at 108. Without the unlock key the
    // count is left as it is.
    if (HasLifeCntReport())
        gameplayTime =
            PlayerPrefs::GetFloat(KEY_GAME_PLAY_TIME, 0) + static_cast<float>(engine::Time::unscaledTime());
}

void UserLifeCycleMgr::UnlockLifeCnt() {
    SetHasLifeCntReport(true);
}

bool UserLifeCycleMgr::HasReport() const {
    // The presence of the key is the answer; the stored text is not read.
    return PlayerPrefs::HasKey(KEY_REPORT_UNLOCK);
}

void UserLifeCycleMgr::SetHasReport(bool value) {
    SetFlag(KEY_REPORT_UNLOCK, value);
}

bool UserLifeCycleMgr::HasLifeCntReport() const {
    return PlayerPrefs::HasKey(KEY_LIFE_CNT_UNLOCK);
}

void UserLifeCycleMgr::SetHasLifeCntReport(bool value) {
    SetFlag(KEY_LIFE_CNT_UNLOCK, value);
}

void UserLifeCycleMgr::SaveData() {
    PlayerPrefs::SetFloat(KEY_GAME_PLAY_TIME, gameplayTime);
    // Saving at once matters on pause, as the process may end without a quit notice.
    PlayerPrefs::Save();
}

void UserLifeCycleMgr::Tick(float dt) {
    auto& ads = Kestro::app().Get<AdManager>();
    if (!isStart || !HasLifeCntReport() || !ads.hasInit())
        return;
    gameplayTime += dt;
    // Reported once per install: after that the configuration is not read again.
    if (HasReport())
        return;
    if (gameplayTime >= nextConfigCheck_) {
        // The first counted frame reads the configuration, as the mark starts at 0; a read at 12.3
        // s puts the next one at 13.3 s. If there is no configuration yet, unlockAt_ stays empty
        // and nothing is reported until a later read finds one.
        nextConfigCheck_ = gameplayTime + 1.0f;
        std::optional<AdConfig> cfg = ads.adConfig();
        unlockAt_ = cfg ? std::optional<float>(static_cast<float>(cfg->IntAdStartTime)) : std::nullopt;
    }
    if (unlockAt_ && gameplayTime >= *unlockAt_) {
        // The key is stored before the event goes out, and from the next frame on the HasReport
        // check above ends the tick early.
        SetHasReport(true);
        Kestro::app().Get<AnalyticsTool>().EventBuild("AD_UNLOCK_Interstitial", nullptr);
    }
}

void UserLifeCycleMgr::OnPause(bool paused) {
    if (paused) {
        pauseTime = Kestro::Clock::UtcMillis();
        // Going to the background while an ad is on screen cancels the ad on return, so the player
        // does not get two in a row.
        IsNeedShowResumeAd = !Kestro::app().Get<AdManager>().IsADShowing();
        // A phone game usually ends killed in the background: keep this run's play time now.
        if (isStart)
            SaveData();
        return;
    }
    // Milliseconds to seconds: 7000 ms away gives 7.0 and asks for an ad, 4900 ms gives 4.9 and
    // does not. A resume with no pause before it asks for nothing, because the flag starts false.
    double away = (Kestro::Clock::UtcMillis() - pauseTime) / 1000.0;
    if (IsNeedShowResumeAd && away >= kResumeSeconds)
        Kestro::app().Get<AdManager>().showInterstitial("app_resume", {}, [](const std::string&) {});
}

void UserLifeCycleMgr::OnQuit() {
    if (isStart)
        SaveData();
}

} // namespace kb::ads
