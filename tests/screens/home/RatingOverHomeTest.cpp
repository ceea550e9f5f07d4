// The rating prompt as start-up wires it, over the home screen: the store-review stand-in's dialog comes
// up above the loading tip, the tip closes when the player leaves the dialog, and a store slower than the
// time-out closes the tip at 2 seconds and never shows the dialog.
#include "HomeTestSupport.h"

#include "defs/App.h"
#include "defs/platform/ProductConfig.h"
#include "managers/rating/RateMgr.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Routine.h"
#include "platform/services/review/LocalStoreReview.h"
#include "platform/ui/Render.h"

namespace kbtest {
namespace {

class SettingsText : public kb::platform::IKeyConfig {
public:
    explicit SettingsText(std::string json) : json_(std::move(json)) {}
    void Initialize() override {}
    std::string GetKeyCfg() override { return json_; }

private:
    std::string json_;
};

class RatingOverHomeTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        review = std::make_shared<kb::services::LocalStoreReview>();
        Kestro::app().storeReview.Set(review);
        kb::WinTool::OpenWindow(kb::WindowId::HOME);
        Frames(0.5f);
        // As start-up: the rating settings of the product configuration, the non-ad loading tip.
        prompt.Init("{\"RateStartLevelCnt\":1}", [](bool show) {
            if (show)
                kb::WinTool::ShowLoadingTips(false);
            else
                kb::WinTool::CloseLoadingTips(false);
        });
    }
    void TearDown() override {
        Kestro::app().keyConfig.Set(nullptr);
        Kestro::app().storeReview.Set(nullptr);
        review.reset();
        HomeTest::TearDown();
    }
    // Engine frames (routines, timers, the queue) with the UI stepped alongside.
    void Frames(float seconds) {
        for (; seconds > 1e-6f; seconds -= 1.0f / 60) {
            engine.Step(1.0f / 60);
            Run(1.0f / 60);
        }
    }
    bool TipShowing() { return kb::WinTool::IsShowing(kb::WindowId::LOADING_TIP); }
    kb::ui::GComponent* DialogPanel() {
        auto* w = dynamic_cast<kb::ui::Window*>(review->dialog());
        return w ? w->contentPane()->GetChild("panel")->As<kb::ui::GComponent>() : nullptr;
    }
    kb::RatePrompt prompt;
    std::shared_ptr<kb::services::LocalStoreReview> review;
};

TEST_F(RatingOverHomeTest, TheDialogShowsAboveTheLoadingTipAndAStarEndsBoth) {
    prompt.OnLevelUp(2);
    EXPECT_TRUE(TipShowing());
    Frames(0.2f);
    ASSERT_NE(DialogPanel(), nullptr);
    const auto windows = root->Windows();
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.back(), review->dialog()) << "the dialog is under another window";
    Shot("rating-dialog-home.png");
    Tap(DialogPanel()->GetChild("star5"));
    Frames(0.3f);
    EXPECT_EQ(review->dialog(), nullptr);
    EXPECT_EQ(review->lastStars(), 5);
    EXPECT_FALSE(TipShowing());
    EXPECT_EQ(kb::engine::PlayerPrefs::GetInt(kb::RateMgr::KEY_RATE_HAS_RATED), 1);
    // Never again in this install.
    prompt.OnLevelUp(3);
    Frames(0.3f);
    EXPECT_EQ(review->dialog(), nullptr);
    EXPECT_FALSE(TipShowing());
}

TEST_F(RatingOverHomeTest, AStoreSlowerThanTheTimeOutClosesTheTipAtTwoSecondsAndShowsNothing) {
    Kestro::app().keyConfig.Set(std::make_shared<SettingsText>("{\"StoreReviewDelay\":3}"));
    prompt.OnLevelUp(2);
    Frames(1.9f);
    EXPECT_TRUE(TipShowing());
    Frames(0.2f);
    EXPECT_FALSE(TipShowing()) << "the tip stayed past the time-out";
    EXPECT_EQ(CountLog("Rate Show Review Timout"), 1u);
    Frames(1.5f);
    EXPECT_EQ(review->dialog(), nullptr) << "the abandoned review still opened its dialog";
    EXPECT_EQ(CountLog("Rate Show Review Timout"), 1u);
}

} // namespace
} // namespace kbtest
