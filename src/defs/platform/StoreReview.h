#pragma once
// The app store's in-app review flow: ask for the review information, then launch the flow with it.
// Each step reports completion with an error code. The default has no store: both steps answer at once
// that no store was found.
#include <functional>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

enum class ReviewErrorCode { NoError = 0, PlayStoreNotFound = -1, InvalidRequest = -2, InternalError = -100 };

inline const char* ReviewErrorName(ReviewErrorCode code) {
    switch (code) {
    case ReviewErrorCode::NoError:
        return "NO_ERROR";
    case ReviewErrorCode::PlayStoreNotFound:
        return "PLAY_STORE_NOT_FOUND";
    case ReviewErrorCode::InvalidRequest:
        return "INVALID_REQUEST";
    case ReviewErrorCode::InternalError:
        return "INTERNAL_ERROR";
    }
    return "UNKNOWN";
}

class IStoreReview {
public:
    using Done = std::function<void(ReviewErrorCode)>;
    virtual ~IStoreReview() = default;
    // Answers on the main thread, possibly frames later.
    virtual void RequestReviewInfo(Done done) = 0;
    // Shows the store's review flow; answers when the player has left it.
    virtual void LaunchReviewFlow(Done done) = 0;
};

class NoStoreReview : public IStoreReview {
public:
    void RequestReviewInfo(Done done) override {
        if (done)
            done(ReviewErrorCode::PlayStoreNotFound);
    }
    void LaunchReviewFlow(Done done) override {
        if (done)
            done(ReviewErrorCode::PlayStoreNotFound);
    }
};

using StoreReview = ServiceSlot<IStoreReview, NoStoreReview>;

} // namespace kb::platform
