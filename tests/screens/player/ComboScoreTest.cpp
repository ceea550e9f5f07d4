/*
 * Checks what the player sees after clearing lines, along with the high-score window and the
 * window that lists the block shapes. The combo tests give ShowCombo a small banner built by
 * MakeBanner, then look at the animation child it adds, the sound the fixture records and the
 * callback at the end. ShowAnim is also tested alone, for looping, disposal and an unknown name.
 * The two window tests fill the score manager or the configuration before opening, since the
 * windows show the data as it was at that moment.
 */
#include <gtest/gtest.h>

#include "PlayerUiTestEnv.h"
#include "defs/App.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Transition.h"
#include "rules/game/ScoreMgr.h"
#include "screens/player/ComboBanner.h"
#include "screens/player/ScoreWindow.h"
#include "screens/player/SkeletalAnimUtils.h"
#include "screens/player/TestBlockWindow.h"
#include "shell/WindowManager.h"

namespace kbtest {
namespace {
using kb::HighScoreType;
using kb::WindowId;

class ComboScoreTest : public PlayerUiTest {
protected:
    // The game screen's banner as far as the combo needs it: a controller "combo" with a page per count
    // up to 6 and a "show" transition.
    kb::ui::GComponent* MakeBanner() {
        auto* banner = new kb::ui::GComponent();
        banner->SetName("comboUI");
        banner->SetSize(1080, 600);
        // Starts hidden, so a visible banner later on can only be the work of ShowCombo.
        banner->SetVisible(false);
        kb::ui::Controller& c = banner->AddController("combo");
        for (int i = 0; i <= 6; ++i)
            c.AddPage(std::to_string(i));
        banner->AddTransition("show");
        root->AddChild(banner);
        return banner;
    }
    // Finds the first child whose name starts with "comCombo"; rfind with position 0 matches only
    // at the start. Returns nullptr when no combo animation is in the banner.
    static kb::ui::GObject* BannerAnim(kb::ui::GComponent* banner) {
        for (auto* c : banner->children())
            if (c->name().rfind("comCombo", 0) == 0)
                return c;
        return nullptr;
    }
};

TEST_F(ComboScoreTest, ComboShowsTheBannerForItsCountAndPlaysTheCleanSound) {
    struct Case {
        int lines;
        const char* item; // nullptr: no banner
        const char* sound;
        int page;
    };
    // The item, the sound and the page have separate limits. Six lines give comCombo6 on page 6
    // but already the top sound, clean_4. Fourteen lines fall back to comCombo10, and the
    // controller stays on page 0 because it has no page beyond 6. One line plays its sound without
    // a banner.
    const Case cases[] = {{1, nullptr, "clean_1", 0},
                          {2, "comCombo2", "clean_2", 2},
                          {3, "comCombo3", "clean_3", 3},
                          {6, "comCombo6", "clean_4", 6},
                          {14, "comCombo10", "clean_4", 0}};
    for (const Case& c : cases) {
        kb::ui::GComponent* banner = MakeBanner();
        sounds.clear();
        int finished = 0;
        kb::ComboBanner::ShowCombo(banner, c.lines, [&] { ++finished; });
        ASSERT_EQ(sounds, std::vector<std::string>{c.sound}) << c.lines;
        kb::ui::GObject* anim = BannerAnim(banner);
        if (!c.item) {
            EXPECT_EQ(anim, nullptr);
            EXPECT_FALSE(banner->visible());
            // With nothing to play, the callback comes inside the call, so a caller can rely on it
            // for a single line too.
            EXPECT_EQ(finished, 1);
        } else {
            ASSERT_NE(anim, nullptr) << c.lines;
            EXPECT_EQ(anim->name(), c.item);
            EXPECT_TRUE(banner->visible());
            EXPECT_FALSE(banner->touchable());
            EXPECT_EQ(banner->GetController("combo")->selectedIndex(), c.page);
            EXPECT_TRUE(anim->As<kb::ui::UISkeletalAnim>()->playing());
            EXPECT_EQ(finished, 0);
            Run(2);
            EXPECT_EQ(finished, 1);
            EXPECT_EQ(BannerAnim(banner), nullptr); // gone once it has played
        }
        // Each case gets a banner of its own, so a leftover child or page from one count cannot
        // pass for the result of the next.
        banner->Dispose();
    }
}

TEST_F(ComboScoreTest, QuickCombosReplaceTheBannerInsteadOfStacking) {
    kb::ui::GComponent* banner = MakeBanner();
    kb::ComboBanner::ShowCombo(banner, 2, {});
    Run(0.2f);
    kb::ComboBanner::ShowCombo(banner, 3, {});
    // Counted with no frame in between: the second call itself has to take the first animation
    // out. The comparison adds 1 for each matching child and 0 for the others.
    int banners = 0;
    for (auto* c : banner->children())
        banners += c->name().rfind("comCombo", 0) == 0;
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(BannerAnim(banner)->name(), "comCombo3");
}

TEST_F(ComboScoreTest, ShowAnimLoopsOnRequestAndDisposesWhenAsked) {
    int finished = 0;
    // Without a parent the animation goes to the root's top layer, centred across its width. The
    // final false means it is not disposed of at the end, so the test does that itself on its last
    // line.
    kb::ui::GComponent* looped = kb::SkeletalAnimUtils::ShowAnim(
        "titleRecord", "", nullptr, true, 1, [&] { ++finished; }, false);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->parent(), root->topLayer());
    EXPECT_FLOAT_EQ(looped->x(), (root->topLayer()->width() - looped->width()) / 2);
    EXPECT_EQ(looped->GetController("loop")->selectedIndex(), 1);
    EXPECT_EQ(looped->GetChild("txtTitle")->text(), "New Record!"); // captions are text keys
    Run(5);
    EXPECT_EQ(finished, 1); // reported once, after the first pass
    EXPECT_TRUE(looped->As<kb::ui::UISkeletalAnim>()->playing());

    // ObjRef turns false once its object is disposed of, so it can be tested after the animation
    // has removed itself. A raw pointer would dangle by then.
    kb::ui::ObjRef once(kb::SkeletalAnimUtils::ShowAnim(
        "confetti", "", nullptr, false, 2, [&] { ++finished; }, true));
    ASSERT_TRUE(once);
    Run(3);
    EXPECT_FALSE(once);
    EXPECT_EQ(finished, 2);

    // An unknown name gives no object, yet the callback still runs and takes the count from 2 to
    // 3, so a caller waiting for the end is not left hanging.
    EXPECT_EQ(kb::SkeletalAnimUtils::ShowAnim(
                  "noSuchAnim", "", nullptr, false, 1, [&] { ++finished; }, true),
              nullptr);
    EXPECT_EQ(finished, 3);
    looped->Dispose();
}

TEST_F(ComboScoreTest, ScoreWindowShowsEveryPeriodWithItsLocalisedName) {
    Kestro::app().Get<kb::UserDataMgr>().Init();
    // Indexed by the numeric value of HighScoreType, from 0 for today to 4 for all time. The
    // values all differ, so two swapped rows would fail.
    const int scores[] = {120, 340, 560, 780, 9001};
    for (int t = 0; t < 5; ++t)
        Kestro::app().Get<kb::ScoreMgr>().GetScore(static_cast<HighScoreType>(t)).score = scores[t];
    kb::WinTool::OpenWindow(WindowId::HIGH_SCORE);
    Run(0.5f);
    auto* win = dynamic_cast<kb::ScoreWindow*>(
        Kestro::app().Get<kb::WindowManager>().GetWindow(WindowId::HIGH_SCORE));
    ASSERT_NE(win, nullptr);
    const char* names[] = {"Today", "This week", "This month", "This year", "All time"};
    for (int t = 0; t < 5; ++t) {
        kb::ui::GComponent* row = win->Row(static_cast<HighScoreType>(t));
        ASSERT_NE(row, nullptr) << t;
        EXPECT_EQ(row->GetChild("txtType")->text(), names[t]);
        EXPECT_EQ(row->GetChild("txtScore")->text(), std::to_string(scores[t]));
        // The all-time row keeps the page its package gives it.
        EXPECT_EQ(row->GetController("isLife")->selectedIndex(), t == 4 ? 1 : 0);
    }
    // Not refreshed while open.
    Kestro::app().Get<kb::ScoreMgr>().GetScore(HighScoreType::DailyHighScore).score = 1;
    // The record now says 1 while the row still reads 120: the text was set on opening and does
    // not follow the manager.
    Run(0.5f);
    EXPECT_EQ(win->Row(HighScoreType::DailyHighScore)->GetChild("txtScore")->text(), "120");
}

TEST_F(ComboScoreTest, TestBlockWindowListsHellShapesThenNormalShapes) {
    kestro::GameConfigAll cfg;
    struct Row {
        int id;
        const char* shape;
        bool onlyHell;
    };
    // Shape 2 is the only one marked for hell, so it should be missing from the normal part of the
    // list. The cells are written as x:y pairs, and shape 3 has a negative x.
    for (Row r : {Row{1, "0:0", false}, Row{2, "0:0,1:0,0:1", true}, Row{3, "0:0,-1:1,0:1", false}}) {
        auto* b = cfg.add_blockinfos();
        b->set_id(r.id);
        b->set_shape(r.shape);
        b->set_block_rotate(r.id);
        b->set_onlyhell(r.onlyHell);
    }
    LoadConfig(cfg);
    kb::WinTool::OpenWindow(WindowId::TEST_BLOCK);
    Run(0.5f);
    auto* win = dynamic_cast<kb::TestBlockWindow*>(
        Kestro::app().Get<kb::WindowManager>().GetWindow(WindowId::TEST_BLOCK));
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->list(), nullptr);
    std::vector<std::string> titles;
    // The list mixes buttons with shape drawings. The cast keeps only the buttons, so the titles
    // come out in list order.
    for (auto* c : win->list()->children())
        if (auto* b = c->As<kb::ui::GButton>()) {
            titles.push_back(b->title());
            EXPECT_FLOAT_EQ(b->width(), 50);
            EXPECT_FLOAT_EQ(b->height(), 80);
        }
    // The hell part comes first and holds all three shapes; the normal part follows with 1 and 3.
    // These five entries, each a button and its drawing, make the ten children counted next.
    EXPECT_EQ(titles, (std::vector<std::string>{"ID:1", "ID:2", "ID:3", "ID:1", "ID:3"}));
    ASSERT_EQ(win->list()->numChildren(), 10);
    // Each button is followed by its shape: shape 3 spans two columns (x -1..0) and two rows.
    auto* shape3 = win->list()->GetChildAt(5)->As<kb::ui::GComponent>();
    // Shape 3 is the third entry, so its button is child 4 and its drawing child 5. Its three
    // cells become three children, while the size covers the whole 2 by 2 box, including the
    // corner left empty.
    ASSERT_NE(shape3, nullptr);
    EXPECT_EQ(shape3->numChildren(), 3);
    EXPECT_FLOAT_EQ(shape3->width(), 2 * kb::TestBlockWindow::kCell);
    EXPECT_FLOAT_EQ(shape3->height(), 2 * kb::TestBlockWindow::kCell);
}

} // namespace
} // namespace kbtest
