#pragma once
// The rating prompt: asks the player once per install to rate the game through the store's review flow.
// Level-ups are counted in the engine's preference store; when the count reaches the product
// configuration's RateStartLevelCnt the prompt unlocks and the next level-up (the same one, as the
// counting comes first) shows it. The store backend gives up after 2 seconds of game time so the game
// never waits on the store.
#include <functional>
#include <memory>
#include <string>

#include "defs/platform/RatingPrompt.h"
#include "defs/platform/StoreReview.h"
#include "platform/engine/AppComponent.h"
#include "platform/engine/Routine.h"
#include "rules/config/ProductConfig.h"
#include "util/Timer.h"

namespace kb {

// The product configuration's "rateConfig" (RateNextWeekLevelCnt is carried; no rule reads it). Read from
// JSON, missing members keep the built-in values, which never unlock the prompt; bad JSON or members of the
// wrong type are logged and keep them too.
RateConfig ReadRateConfig(const std::string& json);

// A rating backend: one review routine, run on the rating manager over several frames.
class IRater {
public:
    virtual ~IRater() = default;
    virtual engine::Routine StartReview(std::function<void()> onFinish) = 0;
};

// No store: finishes at once.
class DefaultRater : public IRater {
public:
    engine::Routine StartReview(std::function<void()> onFinish) override;
};

// The store's in-app review: review information, then the flow, with a 2-second time-out.
class StoreRater : public IRater {
public:
    static constexpr float kTimeoutSeconds = 2.0f;
    // host runs the routine (the time-out stops every routine on it); overlay shows or hides the
    // loading tip (may be empty).
    StoreRater(engine::Component* host, platform::IStoreReview& store, std::function<void(bool)> overlay);
    ~StoreRater() override;
    engine::Routine StartReview(std::function<void()> onFinish) override;

    bool isTimeout() const { return isTimeout_; }
    bool HasReviewFinish() const { return state_->finished; }

private:
    struct State {
        bool finished = false;
    };
    void OnTimeout(const std::function<void()>& onFinish);
    void Overlay(bool show) const;

    engine::Component* host_;
    platform::IStoreReview& store_;
    std::function<void(bool)> overlay_;
    std::shared_ptr<Kestro::Timer> timeout_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    bool isTimeout_ = false;
};

class RateMgr : public engine::AppComponent<RateMgr> {
public:
    static constexpr const char* KEY_RATE_LEVEL_PASS = "KEY_RATE_LEVEL_PASS";
    static constexpr const char* KEY_RATE_UNLOCK = "KEY_RATE_UNLOCK";
    static constexpr const char* KEY_RATE_HAS_RATED = "KEY_RATE_HAS_RATED";

    // Once per run (later calls do nothing): picks the store backend when a store is installed, else the
    // default one, and keeps the configuration and the loading-tip callback.
    void Init(const RateConfig& config, std::function<void(bool)> showHideLoadingAction);
    void UpdateConfig(const RateConfig& config) { Config = config; }

    // Called in this order at every experience level-up.
    void OnPassLevel();
    bool ShowRate(std::function<void()> onFinish);

    bool CanRate() const;
    void GoToRate(std::function<void()> onFinish);

    bool isInited() const { return isInited_; }
    IRater* backend() const { return rater_.get(); }
    RateConfig Config{2147483647, 1}; // locked until Init reads the configuration

private:
    void onAwake() override {}
    std::unique_ptr<IRater> rater_;
    bool isInited_ = false;
    std::function<void(bool)> showHideLoadingAction_;
};

// The rating prompt as start-up and the profile's level-up hook reach it.
class RatePrompt : public platform::IRatingPrompt {
public:
    void Init(const std::string& rateConfigJson, std::function<void(bool)> showHideLoading) override;
    void OnLevelUp(int level) override;
};

} // namespace kb
