#pragma once
// The store-review stand-in: the review information arrives after a delay and the review flow is a small
// dialog drawn here (five stars and "Not now"), which answers once the player leaves it, as the store's
// flow does. Settings of the key configuration make it slow or failing, so the rating prompt's time-out
// can be tried in the real program:
//   "StoreReviewDelay"  seconds (real time) before the review information arrives, default 0
//   "StoreReviewFails"  true: the review information request answers INTERNAL_ERROR, default false
#include <memory>

#include "defs/platform/StoreReview.h"
#include "platform/ui/GObject.h"

namespace kb::services {

class LocalStoreReview : public platform::IStoreReview,
                         public std::enable_shared_from_this<LocalStoreReview> {
public:
    ~LocalStoreReview() override;
    void RequestReviewInfo(Done done) override;
    void LaunchReviewFlow(Done done) override;

    // The dialog of the moment (nullptr when none is showing).
    ui::GObject* dialog() const { return dialog_.get(); }
    // The stars the player gave in the last dialog (0: "Not now").
    int lastStars() const { return lastStars_; }

private:
    void Close(int stars);
    ui::ObjRef dialog_;
    Done pending_;
    int lastStars_ = 0;
};

} // namespace kb::services
