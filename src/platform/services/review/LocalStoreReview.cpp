/*
 * Plays the part of a store's rating flow with a dialog of its own. RequestReviewInfo answers from
 * the settings alone; LaunchReviewFlow builds the window and keeps the caller's answer in
 * pending_, and the stars, "Not now" and the back key all lead to Close, which gives that answer.
 * The object must be owned by a shared_ptr, because the handlers reach it through weak_from_this.
 */
#include "platform/services/review/LocalStoreReview.h"

#include "defs/platform/KeySettings.h"
#include "platform/services/review/StandInUi.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/Timer.h"

namespace kb::services {

using namespace standin;

LocalStoreReview::~LocalStoreReview() {
    DisposeWindow(dialog_);
}

void LocalStoreReview::RequestReviewInfo(Done done) {
    const double delay = platform::KeySetting<double>("StoreReviewDelay", 0.0);
    const bool fails = platform::KeySetting<bool>("StoreReviewFails", false);
    auto answer = [done, fails] {
        if (done)
            done(fails ? platform::ReviewErrorCode::InternalError : platform::ReviewErrorCode::NoError);
    };
    // Without a delay the answer is still queued rather than called directly, so the caller gets
    // it the same way in both cases: after the request.
    if (delay > 0)
        Kestro::Timer::Register(static_cast<float>(delay), answer, {}, false, true);
    else
        Kestro::Loom::QueueOnMainThread(answer);
}

void LocalStoreReview::LaunchReviewFlow(Done done) {
    if (dialog_.get()) {
        // One flow at a time: the one showing keeps its answer.
        if (done)
            done(platform::ReviewErrorCode::InvalidRequest);
        return;
    }
    if (!ui::GRoot::inst()) {
        Kestro::LogUtil::LogWarning("store review: no screen to show the review on");
        if (done)
            done(platform::ReviewErrorCode::InternalError);
        return;
    }
    ui::Window* win = NewScreenWindow("StoreReview");
    ui::GComponent* pane = win->contentPane();
    const float w = 900, h = 700;
    const float x = (pane->width() - w) / 2, y = (pane->height() - h) / 2;
    ui::GComponent* panel =
        AddPanel(pane, x, y, w, h, Text("LB_RATE_TITLE", "Enjoying Kestro Blocks?"), kBlue, kBlueLip);
    // Two lines where the language needs them.
    AddLabel(panel, Text("LB_RATE_INFO", "Tap a star to rate the game."), 60, 92, w - 120, 112, 40, kInk)
        ->SetSingleLine(false);
    std::weak_ptr<LocalStoreReview> weak = weak_from_this();
    // Five stars and four gaps take 798 of the 900 units, so left is 51: the first star starts at
    // 51 and the fifth at 699, ending 51 short of the right edge.
    const float star = 150, gap = 12, left = (w - 5 * star - 4 * gap) / 2;
    for (int i = 1; i <= 5; ++i) {
        auto* s = new ui::GComponent();
        s->SetName("star" + std::to_string(i));
        s->SetPosition(left + static_cast<float>(i - 1) * (star + gap), 210);
        s->SetSize(star, star);
        // The star shape inside takes no touches, so the opaque square is what makes the whole 150
        // by 150 area clickable.
        s->SetOpaque(true);
        AddStar(s, 10, 10, star - 20, star - 20, kGold)->SetName("star");
        s->OnClick([weak, i] {
            if (auto self = weak.lock())
                self->Close(i);
        });
        panel->AddChild(s);
    }
    AddButton(panel, "notNow", Text("LB_RATE_LATER", "Not now"), (w - 420) / 2, 430, 420, 140, kGrey,
              kGreyLip, kWhite, [weak] {
                  if (auto self = weak.lock())
                      self->Close(0);
              });
    AddLabel(panel, Text("LB_TEST_REVIEW", "Test store review"), 60, h - 100, w - 120, 50, 32, kMuted);
    pending_ = std::move(done);
    // Back leaves the dialog as "Not now" does.
    ShowScreen(dialog_, win, [weak] {
        if (auto self = weak.lock())
            self->Close(0);
    });
}

void LocalStoreReview::Close(int stars) {
    lastStars_ = stars;
    Kestro::LogUtil::LogFormat("store review: {0} stars", stars);
    // The dialog goes and pending_ is moved to a local before the call, so the callback can launch
    // another review at once without being refused or having its new answer overwritten.
    DisposeWindow(dialog_);
    // The store's flow says nothing about whether the player rated: it only finishes.
    if (Done done = std::move(pending_))
        done(platform::ReviewErrorCode::NoError);
}

} // namespace kb::services
