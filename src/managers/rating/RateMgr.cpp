/*
 * Counts passed levels in the preferences, unlocks the review prompt when the count reaches the
 * configured start, and runs one review. A level-up goes from RatePrompt through OnPassLevel and
 * ShowRate to GoToRate, which starts the rater's coroutine. Init picks the rater: the store's when
 * a review service is set, otherwise one that finishes at once. In the store rater, the routine
 * and its timeout share a per-review state whose finished flag keeps onFinish from running twice.
 */
#include "managers/rating/RateMgr.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "defs/App.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "util/LogUtil.h"

namespace kb {

using engine::PlayerPrefs;
using Kestro::LogUtil;

RateConfig ReadRateConfig(const std::string& json) {
    // These defaults stand for whatever the JSON does not supply: {"RateStartLevelCnt": 5} sets
    // that count and leaves the other at its default.
    RateConfig c{2147483647, 1};
    // With exceptions off, malformed text yields a discarded value, which is not an object, so it
    // takes the same branch as an array or a number.
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object()) {
        LogUtil::LogErrorFormat("rateConfig is not a JSON object, the prompt stays locked ({0})",
                                LogUtil::Fingerprint(json));
        return c;
    }
    auto read = [&doc](const char* name, int& into) {
        auto it = doc.find(name);
        if (it == doc.end())
            return;
        // Strict about type: 5 is accepted, while 5.0 and "5" are logged and the default is kept.
        if (it->is_number_integer())
            into = it->get<int>();
        else
            LogUtil::LogErrorFormat("rateConfig.{0} is not an integer: {1}", name, it->dump());
    };
    read("RateStartLevelCnt", c.RateStartLevelCnt);
    read("RateNextWeekLevelCnt", c.RateNextWeekLevelCnt);
    return c;
}

// ---- DefaultRater -----------------------------------------------------------------------------------

engine::Routine DefaultRater::StartReview(std::function<void()> onFinish) {
    if (onFinish)
        onFinish();
    co_return;
}

// ---- StoreRater -------------------------------------------------------------------------------------

StoreRater::StoreRater(engine::Component* host, platform::IStoreReview& store,
                       std::function<void(bool)> overlay)
    : host_(host), store_(store), overlay_(std::move(overlay)) {}

// The timer's callback captures this, so it must not fire after the rater is gone.
StoreRater::~StoreRater() {
    if (timeout_)
        timeout_->Cancel();
}

void StoreRater::Overlay(bool show) const {
    if (overlay_)
        overlay_(show);
}

engine::Routine StoreRater::StartReview(std::function<void()> onFinish) {
    // A fresh state per review: a store answer of an abandoned review cannot finish this one.
    state_ = std::make_shared<State>();
    const std::shared_ptr<State> state = state_;
    if (timeout_)
        timeout_->Cancel();
    // One timeout covers both waits below; it is not restarted when the review flow is launched.
    timeout_ = Kestro::Timer::Register(
        kTimeoutSeconds, [this, onFinish] { OnTimeout(onFinish); }, {}, false, false, host_->Owner());
    Overlay(true);

    struct Answer {
        bool done = false;
        platform::ReviewErrorCode code = platform::ReviewErrorCode::NoError;
    };
    // Shared with the store's callback, so an answer that comes after this routine was stopped
    // still writes to live memory. The done flag also covers an answer given before the wait
    // begins.
    const auto info = std::make_shared<Answer>();
    store_.RequestReviewInfo([info](platform::ReviewErrorCode code) {
        info->done = true;
        info->code = code;
    });
    std::function<bool()> infoAnswered = [info] { return info->done; };
    co_await engine::WaitUntil(infoAnswered);

    if (info->code != platform::ReviewErrorCode::NoError) {
        // Without review information the flow cannot be launched.
        LogUtil::LogErrorFormat("Rate request review info error: {0}", platform::ReviewErrorName(info->code));
    } else {
        const auto flow = std::make_shared<Answer>();
        store_.LaunchReviewFlow([flow](platform::ReviewErrorCode code) {
            flow->done = true;
            flow->code = code;
        });
        std::function<bool()> flowAnswered = [flow] { return flow->done; };
        co_await engine::WaitUntil(flowAnswered);
        if (flow->code == platform::ReviewErrorCode::NoError)
            LogUtil::Log("Rate review flow finished");
        else
            LogUtil::LogErrorFormat("Rate review flow finished with error: {0}",
                                    platform::ReviewErrorName(flow->code));
    }

    // Cancelled before finishing, so the timeout cannot fire for a review that has already ended.
    if (timeout_) {
        timeout_->Cancel();
        timeout_.reset();
    }
    if (!state->finished) {
        Overlay(false);
        state->finished = true;
        if (onFinish)
            onFinish();
    }
}

// Closes a review the store did not answer in time. The host is the RateMgr that runs the review,
// so every coroutine started on it is stopped, not just this one. The has-rated mark set by
// GoToRate stays, so a timed-out review is not offered again.
void StoreRater::OnTimeout(const std::function<void()>& onFinish) {
    timeout_.reset();
    LogUtil::Log("Rate Show Review Timout");
    isTimeout_ = true;
    const std::shared_ptr<State> state = state_;
    // Ends the review routine; a late store answer then reaches nothing.
    host_->StopAllCoroutines();
    Overlay(false);
    if (!state->finished) {
        // Set before the callback, so the review already counts as finished while onFinish runs.
        state->finished = true;
        if (onFinish)
            onFinish();
    }
}

// ---- RateMgr ----------------------------------------------------------------------------------------

void RateMgr::Init(const RateConfig& config, std::function<void(bool)> showHideLoadingAction) {
    // The first call wins: a later configuration or loading action is ignored.
    if (isInited_)
        return;
    isInited_ = true;
    Config = config;
    showHideLoadingAction_ = std::move(showHideLoadingAction);
    if (Kestro::app().storeReview.IsSet())
        rater_ = std::make_unique<StoreRater>(this, Kestro::app().storeReview.Get(), [this](bool show) {
            if (showHideLoadingAction_)
                showHideLoadingAction_(show);
        });
    else
        rater_ = std::make_unique<DefaultRater>();
}

// Does not need Init, so levels passed before the configuration arrives still count.
void RateMgr::OnPassLevel() {
    // A stored counter at its top (a damaged or edited file) stays there instead of overflowing.
    const int stored = PlayerPrefs::GetInt(KEY_RATE_LEVEL_PASS, 0);
    const int count = stored < std::numeric_limits<int>::max() ? stored + 1 : stored;
    PlayerPrefs::SetInt(KEY_RATE_LEVEL_PASS, count);
    // With a start count of 5, passes 1 to 4 leave the prompt locked and the fifth stores the
    // unlock. The unlock is a key of its own, so a higher start count configured later does not
    // take it back.
    if (PlayerPrefs::GetInt(KEY_RATE_HAS_RATED, 0) == 0 && count >= Config.RateStartLevelCnt &&
        PlayerPrefs::GetInt(KEY_RATE_UNLOCK, 0) == 0)
        PlayerPrefs::SetInt(KEY_RATE_UNLOCK, 1);
    PlayerPrefs::Save();
}

bool RateMgr::CanRate() const {
    if (!isInited_) {
        LogUtil::LogError("Rate Mgr is not Init!!!!!!!!");
        return false;
    }
    return PlayerPrefs::GetInt(KEY_RATE_UNLOCK, 0) == 1 && PlayerPrefs::GetInt(KEY_RATE_HAS_RATED, 0) == 0;
}

// onFinish runs either way: at once when no review is due, otherwise when the rater ends. The
// result tells the caller which case it got.
bool RateMgr::ShowRate(std::function<void()> onFinish) {
    if (CanRate()) {
        GoToRate(std::move(onFinish));
        return true;
    }
    if (onFinish)
        onFinish();
    return false;
}

// Checks again because it can be called directly; a refusal here returns without running onFinish,
// unlike ShowRate.
void RateMgr::GoToRate(std::function<void()> onFinish) {
    if (!CanRate())
        return;
    // Marked before the store answers: the prompt is offered at most once per install.
    PlayerPrefs::SetInt(KEY_RATE_HAS_RATED, 1);
    PlayerPrefs::Save();
    StartCoroutine(rater_->StartReview(std::move(onFinish)));
}

// ---- RatePrompt -------------------------------------------------------------------------------------

void RatePrompt::Init(const std::string& rateConfigJson, std::function<void(bool)> showHideLoading) {
    // The prompt makes its manager on first use (one per context): a level-up before the
    // configuration arrives is counted too.
    if (RateMgr* mgr = RateMgr::Create())
        mgr->Init(ReadRateConfig(rateConfigJson), std::move(showHideLoading));
}

// Counts calls and ignores the level number. Counting comes first, so the level-up that reaches
// the start count can open the prompt itself.
void RatePrompt::OnLevelUp(int) {
    if (RateMgr* mgr = RateMgr::Create()) {
        mgr->OnPassLevel();
        mgr->ShowRate(nullptr);
    }
}

} // namespace kb
