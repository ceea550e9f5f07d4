// Platform screens over the game: the newest one up takes the back key; a screen closed or gone on its
// own no longer counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defs/platform/PlatformScreen.h"

namespace {

using kb::platform::PlatformScreen;

// The object's address is its identity in the registry, and both callbacks capture it, so a Fake
// has to live for as long as its entry can be called.
struct Fake {
    bool up = true;
    int backs = 0;
    void Open(const std::string& name) {
        up = true;
        PlatformScreen::Opened(
            this, name, [this] { return up; },
            [this] {
                // Closed runs while Back is still calling this function, so Back has to cope with
                // its entry disappearing during the call.
                ++backs;
                up = false;
                PlatformScreen::Closed(this); // as a screen that closes itself does
            });
    }
};

class PlatformScreenTest : public ::testing::Test {
protected:
    void TearDown() override { PlatformScreen::ResetForTests(); }
};

TEST_F(PlatformScreenTest, BackClosesTheNewestScreenUpAndNothingWhenNoneIs) {
    Fake review, board;
    EXPECT_FALSE(PlatformScreen::IsShowing());
    EXPECT_FALSE(PlatformScreen::Back());
    review.Open("StoreReview");
    // The order of opening decides who is newest: the first Back reaches board and leaves review
    // untouched, the second reaches review.
    board.Open("Leaderboard");
    EXPECT_EQ(PlatformScreen::Names(), (std::vector<std::string>{"StoreReview", "Leaderboard"}));
    EXPECT_TRUE(PlatformScreen::Back());
    EXPECT_EQ(board.backs, 1);
    EXPECT_EQ(review.backs, 0);
    EXPECT_EQ(PlatformScreen::Names(), std::vector<std::string>{"StoreReview"});
    EXPECT_TRUE(PlatformScreen::Back());
    EXPECT_EQ(review.backs, 1);
    EXPECT_FALSE(PlatformScreen::IsShowing());
    EXPECT_FALSE(PlatformScreen::Back());
}

TEST_F(PlatformScreenTest, ScreensClosedReopenedOrGoneCountOnlyWhileUp) {
    const struct {
        const char* what;
        // Changes the screen after it was opened. Setting only up to false sends no notice, so the
        // registry has to ask the callback. Opening twice must leave one entry, or a second Back
        // would still find something.
        void (*after)(Fake&);
        bool showing;
    } cases[] = {
        {"open", [](Fake&) {}, true},
        {"closed by its own button", [](Fake& f) { PlatformScreen::Closed(&f); }, false},
        {"gone without a word", [](Fake& f) { f.up = false; }, false},
        {"opened twice", [](Fake& f) { f.Open("Leaderboard"); }, true},
    };
    for (const auto& c : cases) {
        Fake f;
        f.Open("Leaderboard");
        c.after(f);
        EXPECT_EQ(PlatformScreen::IsShowing(), c.showing) << c.what;
        EXPECT_EQ(PlatformScreen::Back(), c.showing) << c.what;
        EXPECT_EQ(f.backs, c.showing ? 1 : 0) << c.what << ": one screen, one close";
        EXPECT_FALSE(PlatformScreen::IsShowing()) << c.what;
        // Clears the registry while f is still alive, as its entry points to f.
        PlatformScreen::ResetForTests();
    }
}

} // namespace
