// The store-review stand-in: the review information on time, late or failing as the settings say; the
// dialog's five stars and "Not now", each finishing the flow once; one flow at a time.
#include "StandInTestSupport.h"

#include "defs/platform/PlatformScreen.h"
#include "platform/services/review/LocalStoreReview.h"
#include "util/LogCapture.h"

namespace {

using kb::platform::ReviewErrorCode;
using kb::services::LocalStoreReview;

class LocalStoreReviewTest : public kbtest::StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        review = std::make_shared<LocalStoreReview>();
    }
    void TearDown() override {
        review.reset();
        StandInTest::TearDown();
    }
    kb::ui::GComponent* Panel() {
        auto* w = dynamic_cast<kb::ui::Window*>(review->dialog());
        return w ? w->contentPane()->GetChild("panel")->As<kb::ui::GComponent>() : nullptr;
    }
    std::shared_ptr<LocalStoreReview> review;
};

TEST_F(LocalStoreReviewTest, TheReviewInformationArrivesAsTheSettingsSay) {
    const struct {
        const char* settings;
        float answeredBy; // seconds
        ReviewErrorCode code;
    } cases[] = {
        {"{}", 0.02f, ReviewErrorCode::NoError},
        {"{\"StoreReviewDelay\":3}", 3.05f, ReviewErrorCode::NoError},
        {"{\"StoreReviewFails\":true}", 0.02f, ReviewErrorCode::InternalError},
    };
    for (const auto& c : cases) {
        Settings(c.settings);
        int answers = 0;
        // Starts with a code that no case expects, so a callback that never sets it fails the
        // comparison.
        ReviewErrorCode got = ReviewErrorCode::InvalidRequest;
        review->RequestReviewInfo([&](ReviewErrorCode code) {
            ++answers;
            got = code;
        });
        EXPECT_EQ(answers, 0) << c.settings;
        // Only the delayed case is split: it runs 2.95 s with no answer allowed, then 0.15 s more,
        // which carries it past the 3 s delay. The others need just the short run.
        if (c.answeredBy > 1) {
            Run(c.answeredBy - 0.1f);
            EXPECT_EQ(answers, 0) << c.settings << ": answered early";
        }
        Run(0.15f);
        EXPECT_EQ(answers, 1) << c.settings;
        EXPECT_EQ(got, c.code) << c.settings;
    }
}

TEST_F(LocalStoreReviewTest, AStarOrNotNowClosesTheDialogAndFinishesTheFlowOnce) {
    kbtest::LogCapture quiet;
    for (const char* choice : {"star4", "notNow", "back"}) {
        int answers = 0;
        review->LaunchReviewFlow([&](ReviewErrorCode code) {
            ++answers;
            EXPECT_EQ(code, ReviewErrorCode::NoError);
        });
        Run(0.1f);
        ASSERT_NE(Panel(), nullptr);
        EXPECT_TRUE(root->hasModalWindow());
        // A second flow while one shows is refused and leaves the first alone.
        ReviewErrorCode second = ReviewErrorCode::NoError;
        review->LaunchReviewFlow([&](ReviewErrorCode code) { second = code; });
        // Checked with no frame in between, so the refusal has to come within the call itself.
        EXPECT_EQ(second, ReviewErrorCode::InvalidRequest);
        EXPECT_EQ(kb::platform::PlatformScreen::Names(), std::vector<std::string>{"StoreReview"});
        if (std::string(choice) == "back") // the system back key, as "Not now"
            EXPECT_TRUE(kb::platform::PlatformScreen::Back());
        else
            Tap(Panel()->GetChild(choice));
        Run(0.1f);
        // Still one answer, although a second flow was tried while the dialog was open.
        EXPECT_EQ(answers, 1) << choice;
        EXPECT_EQ(review->dialog(), nullptr);
        EXPECT_FALSE(kb::platform::PlatformScreen::IsShowing()) << choice;
        EXPECT_FALSE(root->hasModalWindow());
        // The star case runs first, so the zeros that follow also show that a new flow does not
        // keep the earlier 4.
        EXPECT_EQ(review->lastStars(), std::string(choice) == "star4" ? 4 : 0);
    }
}

TEST_F(LocalStoreReviewTest, TheDialogShowsFiveGoldStarsAndNotNow) {
    // An empty callback is accepted. The dialog is left open on purpose here, and the fixture's
    // teardown clears it away.
    review->LaunchReviewFlow({});
    Run(0.2f);
    ASSERT_NE(Panel(), nullptr);
    SDL_Surface* shot = Shot("rating-dialog.png");
    for (int i = 1; i <= 5; ++i) {
        auto* star = Panel()->GetChild("star" + std::to_string(i));
        ASSERT_NE(star, nullptr);
        // The star's centre in design coordinates, where its fill is sampled; gold means high red
        // and green with low blue.
        kb::ui::Vec2 centre = star->LocalToGlobal({star->width() / 2, star->height() / 2});
        SDL_Color c = PixelAt(shot, centre.x, centre.y);
        EXPECT_GT(c.r, 230) << "star " << i;
        EXPECT_GT(c.g, 160) << "star " << i;
        EXPECT_LT(c.b, 110) << "star " << i;
    }
    auto* notNow = Panel()->GetChild("notNow");
    kb::ui::Vec2 p = notNow->LocalToGlobal({30, notNow->height() / 2});
    SDL_Color grey = PixelAt(shot, p.x, p.y);
    // Each channel may be off by 12, so red passes from 142 to 166 and blue from 172 to 196.
    EXPECT_NEAR(grey.r, 154, 12);
    EXPECT_NEAR(grey.b, 184, 12);
    SDL_FreeSurface(shot);
}

} // namespace
