// Renders the reward window and a combo banner the way the game shows them, checks a few pixels, and
// keeps the pictures for review (<build>/shots/reward-window.png, combo.png).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <filesystem>

#include "PlayerUiTestEnv.h"
#include "defs/App.h"
#include "platform/ui/Render.h"
#include "rules/game/ScoreMgr.h"
#include "rules/player/UserDataMgr.h"
#include "screens/player/ComboBanner.h"
#include "screens/player/RewardWindow.h"
#include "screens/player/SkeletalAnimUtils.h"

namespace kbtest {
namespace {

class Shot {
public:
    Shot(kb::ui::GRoot& root, int w, int h) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!renderer_)
            return;
        // The game screen's backdrop colour, so the shot shows the window over what the player sees.
        SDL_SetRenderDrawColor(renderer_, 61, 99, 210, 255);
        SDL_RenderClear(renderer_);
        root.Render(renderer_, kb::ui::GRoot::ComputeView(w, h));
        SDL_RenderPresent(renderer_);
    }
    ~Shot() {
        if (renderer_) {
            kb::ui::TextureCache::ReleaseRenderer(renderer_);
            SDL_DestroyRenderer(renderer_);
        }
        if (surface_)
            SDL_FreeSurface(surface_);
    }
    bool ok() const { return renderer_ != nullptr; }
    std::array<int, 3> Pixel(int x, int y) const {
        uint32_t v = static_cast<uint32_t*>(surface_->pixels)[y * surface_->pitch / 4 + x];
        uint8_t r, g, b;
        SDL_GetRGB(v, surface_->format, &r, &g, &b);
        return {r, g, b};
    }
    bool Save(const std::string& name) const {
        const std::string dir =
            std::string(std::getenv("KB_BUILD_DIR") ? std::getenv("KB_BUILD_DIR") : ".") + "/shots";
        std::filesystem::create_directories(dir);
        return IMG_SavePNG(surface_, (dir + "/" + name).c_str()) == 0;
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

using ShotTest = PlayerUiTest;

TEST_F(ShotTest, RewardWindowShowsTheOpenBoxRewardsAndClaimButton) {
    LoadStarBoxes(0.3f, {{10, 10}});
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.Init();
    user.SetStar(10);
    user.OpenStarBox("GAME", {});
    Run(3);
    Shot shot(*root, 540, 960);
    ASSERT_TRUE(shot.ok());
    // Gift box body (red-orange) in the upper half, cream panel, green claim button.
    auto box = shot.Pixel(270, 320);
    EXPECT_NE(box, shot.Pixel(20, 20));
    auto panel = shot.Pixel(70, 700);
    EXPECT_GT(panel[0], 200);
    EXPECT_GT(panel[1], 180);
    auto button = shot.Pixel(200, 738);
    EXPECT_GT(button[1], button[0] + 40);
    EXPECT_TRUE(shot.Save("reward-window.png"));
}

TEST_F(ShotTest, ComboBannerPopsOverTheBoard) {
    auto* banner = new kb::ui::GComponent();
    banner->SetSize(1080, 1920);
    root->AddChild(banner);
    kb::ComboBanner::ShowCombo(banner, 3, {});
    Run(0.5f);
    Shot shot(*root, 540, 960);
    ASSERT_TRUE(shot.ok());
    auto centre = shot.Pixel(270, 480);
    EXPECT_NE(centre, (std::array<int, 3>{61, 99, 210}));
    EXPECT_TRUE(shot.Save("combo.png"));
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

TEST_F(ShotTest, ScoreWindowShowsFiveRowsWithTheAllTimeRowHighlighted) {
    Kestro::app().Get<kb::UserDataMgr>().Init();
    const int scores[] = {120, 340, 560, 1780, 9001};
    for (int t = 0; t < 5; ++t)
        Kestro::app().Get<kb::ScoreMgr>().GetScore(static_cast<kb::HighScoreType>(t)).score = scores[t];
    kb::WinTool::OpenWindow(kb::WindowId::HIGH_SCORE);
    Run(0.6f);
    Shot shot(*root, 540, 960);
    ASSERT_TRUE(shot.ok());
    // Cream body beside the rows; the gold strip of the all-time row is warmer than the others.
    auto life = shot.Pixel(88, 215 + 415 + 30);
    auto daily = shot.Pixel(88, 215 + 95 + 30);
    EXPECT_GT(life[0] - life[2], daily[0] - daily[2]);
    EXPECT_TRUE(shot.Save("score-window.png"));
}

} // namespace
} // namespace kbtest

namespace kbtest {
namespace {

TEST_F(ShotTest, RecordTitleShowsItsCaptionOnTheRibbon) {
    kb::SkeletalAnimUtils::ShowAnim("titleRecord", "", nullptr, false, 1, {}, false);
    Run(1);
    Shot shot(*root, 540, 960);
    ASSERT_TRUE(shot.ok());
    // White letters on the red ribbon.
    int white = 0;
    for (int y = 478; y < 522; y += 2)
        for (int x = 140; x < 400; x += 2) {
            auto p = shot.Pixel(x, y);
            white += p[0] > 230 && p[1] > 230 && p[2] > 230;
        }
    EXPECT_GT(white, 100);
    EXPECT_TRUE(shot.Save("title-record.png"));
}

} // namespace
} // namespace kbtest
