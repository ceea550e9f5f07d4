/*
 * Drives the home screen through real taps and window calls and checks what it shows and what it
 * asks of the rest of the game. Tests set the player's data or the fake puzzle, open home, run
 * some frames, then read the panel, the recorded window calls or the game managers. Window
 * switches are recorded but not carried out unless a test turns forwarding on. Some state is read
 * at opening, some arrives by message and some is polled each frame, which decides whether a test
 * must reopen the window, may look at once or has to run a frame first.
 */
#include "HomeTestSupport.h"

#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/ui/UIPackage.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/UserDataMgr.h"
#include "screens/home/HomeWindow.h"
#include "screens/home/SettingWindow.h"
#include "shell/UITool.h"

namespace kbtest {
namespace {

class HomeWindowTest : public HomeTest {
protected:
    // Uses EXPECT because a function that returns a value cannot hold an ASSERT. A failed opening
    // therefore comes back as null, and the caller has to assert on the pointer before using it.
    kb::HomeWindow* OpenHome() {
        kb::WinTool::OpenWindow(kb::WindowId::HOME);
        Run(0.1f);
        auto* home = Window<kb::HomeWindow>(kb::WindowId::HOME);
        EXPECT_NE(home, nullptr);
        EXPECT_TRUE(Kestro::app().Get<kb::WindowManager>().IsOpened(kb::WindowId::HOME));
        return home;
    }
    // Pointers from an earlier OpenHome must not be used after this; call OpenHome again for a new
    // one.
    void CloseHome() {
        kb::WinTool::CloseWindow(kb::WindowId::HOME);
        Run(0.1f);
    }
    // Read from the shipped table, so the star tests keep working when the balance changes. Index
    // 0 is the right box because a fresh profile has opened none.
    static int FirstBoxNeed() { return kb::GameConfig::getConfig().starboxs(0).starneed(); }
};

TEST_F(HomeWindowTest, ModeSwitchHiddenUntilUnlockedThenShownAtNextOpening) {
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->uiPanel->HasSelectMode->selectedIndex(), 0);
    EXPECT_FALSE(home->uiPanel->BtnSelectMode->internalVisible());

    // A game reaches the unlock score while the home screen is away.
    CloseHome();
    // Written straight into the preferences while home is closed, so only the next opening can
    // pick it up.
    Kestro::app().Get<kb::UserDataMgr>().Prefs().EnableSelectMode = true;
    home = OpenHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->uiPanel->HasSelectMode->selectedIndex(), 1);
    EXPECT_TRUE(home->uiPanel->BtnSelectMode->internalVisible());
}

TEST_F(HomeWindowTest, ModeSwitchSetsTheGameTypeAndShowsItAgainAtOpening) {
    Kestro::app().Get<kb::UserDataMgr>().Prefs().EnableSelectMode = true;
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    auto* sel = home->uiPanel->BtnSelectMode;
    EXPECT_EQ(sel->mode->selectedIndex(), 0);
    Tap(sel->btnHell);
    EXPECT_EQ(Kestro::app().Get<kb::BlockGameMgr>().gameType(), kb::GameType::Hell);
    Tap(sel->btnNormal);
    EXPECT_EQ(Kestro::app().Get<kb::BlockGameMgr>().gameType(), kb::GameType::Normal);
    // Leaves Hell chosen on purpose: Normal is what a fresh window shows, so reopening on Normal
    // would not prove that the choice was kept.
    Tap(sel->btnHell);

    CloseHome();
    home = OpenHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->uiPanel->BtnSelectMode->mode->selectedIndex(), 1);
    EXPECT_EQ(Kestro::app().Get<kb::BlockGameMgr>().gameType(), kb::GameType::Hell);
}

TEST_F(HomeWindowTest, PlayStartsTheChosenModeAndClosesHome) {
    Kestro::app().Get<kb::UserDataMgr>().Prefs().EnableSelectMode = true;
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Tap(home->uiPanel->BtnSelectMode->btnHell);
    Tap(home->uiPanel->BtnPlay);
    // The Game package is not loaded here. The recorder notes the call and answers by whether the
    // window manager can make the target; home closes only after a switch that was accepted.
    const auto* sw = backend->Last("switch");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->id, kb::WindowId::GAME);
    EXPECT_EQ(sw->package, "Game");
    EXPECT_EQ(Kestro::app().Get<kb::BlockGameMgr>().gameType(), kb::GameType::Hell);
    Run(0.1f);
    EXPECT_FALSE(Kestro::app().Get<kb::WindowManager>().IsOpened(kb::WindowId::HOME));
}

TEST_F(HomeWindowTest, ButtonsOpenSettingsShopAndLeaderboard) {
    // A score no other source would give, so the value reaching the leaderboard must be the
    // lifetime high score.
    Kestro::app().Get<kb::ScoreMgr>().GetScore(kb::HighScoreType::LifeHighScore).score = 4321;
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);

    // No interstitial may be shown here, so the settings open straight after the click.
    Tap(home->uiPanel->BtnSetting);
    Run(0.5f);
    auto* settings = Window<kb::SettingWindow>(kb::WindowId::SETTING);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isInGame());
    EXPECT_EQ(settings->uiPanel->InGame->selectedIndex(), 0);
    Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::SETTING);
    Run(0.5f);

    Tap(home->uiPanel->BtnRank);
    // Compares the whole list, so a second call from the same tap would fail too.
    EXPECT_EQ(rankScores, std::vector<int>{4321});

    Tap(home->uiPanel->BtnShop);
    const auto* sw = backend->Last("switch");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->package, "Shop");
    EXPECT_EQ(sw->id, kb::WindowId::ShopMain);
    ASSERT_EQ(sw->values.windowId(), kb::WindowId::ShopMain);
    EXPECT_FALSE(sw->values.Get<kb::ShopMainArgs>().isInGame);
    Run(0.1f);
    // The shop has no window class yet: home stays and a tip says so (tests/integration drives the
    // same tap through the real app).
    EXPECT_TRUE(Kestro::app().Get<kb::WindowManager>().IsOpened(kb::WindowId::HOME));
    // The recorder refuses the switch itself through RefuseOpen when the target cannot be made, so
    // the tip appears without forwarding.
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::TIPS), 1);
}

TEST_F(HomeWindowTest, StarBoxLabelAndRedDotFollowTheStock) {
    const int need = FirstBoxNeed();
    // With a need of at least 2, one star short still leaves a stock above zero, so the label
    // shows a real count.
    ASSERT_GT(need, 1);
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.SetStar(static_cast<float>(need - 1));
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    auto* chest = home->uiPanel->ItemChest;
    const std::string star = "<img src='ui://Home/Home_image_Star'> ";
    // The colour tells whether the box can be opened. With a need of 5, the label is a white 4/5
    // at first and a green 5/5 after one more star.
    EXPECT_EQ(chest->info->text(),
              star + "[color=#ffffff]" + std::to_string(need - 1) + "/" + std::to_string(need) + "[/color]");
    // The label is already right after opening, but the dot's value is worked out in a frame, so
    // time has to pass before it is read.
    Run(0.05f);
    EXPECT_EQ(chest->redCheck->kind(), kb::RedType::StarBox);
    EXPECT_EQ(chest->redCheck->value(), 0);
    EXPECT_EQ(chest->redCheck->redShow->selectedIndex(), 0);

    // ITEM_CHANGE refreshes the label; the dot follows on the next frame.
    user.ChangeStar(1, "test");
    EXPECT_EQ(chest->info->text(),
              star + "[color=#6ce65c]" + std::to_string(need) + "/" + std::to_string(need) + "[/color]");
    Run(0.05f);
    EXPECT_EQ(chest->redCheck->value(), 1);
    EXPECT_EQ(chest->redCheck->redShow->selectedIndex(), 1);
    EXPECT_EQ(chest->redCheck->txtRed->text(), "1");

    // Closed, the screen hears nothing more (its listeners and frame work go with it).
    CloseHome();
    // Changes the stock with the window gone: a listener left behind would run here on a destroyed
    // screen.
    user.ChangeStar(1, "test");
    Run(0.05f);
    EXPECT_EQ(Window<kb::HomeWindow>(kb::WindowId::HOME), nullptr);
}

TEST_F(HomeWindowTest, StarBoxClickOpensTheBoxOrExplainsTheNeed) {
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    Tap(home->uiPanel->ItemChest);
    // The fresh profile cannot pay for the first box, so the tap must bring up the hint and open
    // nothing.
    ASSERT_EQ(backend->dialogs.size(), 1u);
    EXPECT_EQ(backend->dialogs[0].page, "starBoxHint");
    Run(0.5f);
    Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::DIALOG);
    Run(0.5f);

    const int need = FirstBoxNeed();
    // Two stars more than needed show that opening subtracts the price instead of emptying the
    // stock: with a need of 5, 7 becomes 2.
    Kestro::app().Get<kb::UserDataMgr>().SetStar(static_cast<float>(need + 2));
    Tap(home->uiPanel->ItemChest);
    EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().Star(), 2.0f);
    EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().Prefs().StarBoxOpenCnt, 1);
}

TEST_F(HomeWindowTest, EveryBoxOpenedShowsTheStockAndTheDoneChest) {
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    // Boxes are indexed from 0, so an opened count equal to the table size means there is no next
    // box. The label then has no need to show and gives the bare stock, and the dot stays at 0
    // despite the 7 stars.
    user.Prefs().StarBoxOpenCnt = kb::GameConfig::getConfig().starboxs_size();
    user.SetStar(7);
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->uiPanel->ItemChest->info->text(),
              "<img src='ui://Home/Home_image_Star'> [color=#ffffff]7[/color]");
    EXPECT_EQ(home->uiPanel->ItemChest->icon(), "ui://Home/Home_icon_chest_done");
    Run(0.05f);
    EXPECT_EQ(home->uiPanel->ItemChest->redCheck->value(), 0);
}

TEST_F(HomeWindowTest, PuzzleCardLockedAndUnlocked) {
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    auto* card = home->uiPanel->ItemChalleng;
    EXPECT_EQ(puzzle->checks, 1); // the pending puzzle windows are asked for at every show
    Run(0.05f);
    // The dashes come from the puzzle entry itself, which answers so while locked; the card just
    // shows the text it gets.
    EXPECT_EQ(card->info->text(), "--:--:--");
    EXPECT_EQ(card->redCheck->kind(), kb::RedType::Puzzle);
    EXPECT_EQ(card->redCheck->redShow->selectedIndex(), 0);
    Tap(card);
    EXPECT_EQ(puzzle->dialogs, 1);

    // Changed under the open window with no message sent, so the card can learn of it only by
    // asking again each frame.
    puzzle->unlocked = true;
    puzzle->newCount = 2;
    Run(0.05f);
    EXPECT_EQ(card->info->text(), "05:42:17");
    EXPECT_EQ(card->redCheck->txtRed->text(), "2");
    EXPECT_EQ(card->redCheck->redShow->selectedIndex(), 1);
    puzzle->leftTime = "05:42:16";
    // Slightly longer than one frame of 1/60 s, so at least one update is sure to run.
    Run(0.02f);
    EXPECT_EQ(card->info->text(), "05:42:16");
}

TEST_F(HomeWindowTest, PuzzleStartClosesHome) {
    ASSERT_NE(OpenHome(), nullptr);
    // Sent directly with no button tapped, which shows that home itself listens for the puzzle's
    // start.
    Kestro::Message::Send<kb::MsgType::PuzzleStart>();
    Run(0.1f);
    EXPECT_FALSE(Kestro::app().Get<kb::WindowManager>().IsOpened(kb::WindowId::HOME));
}

// The way start-up brings the home screen in: the window switch loads "Home" from its bundle.
TEST_F(HomeWindowTest, OpensThroughTheWindowSwitchFromTheHomeBundle) {
    bool copied = false;
    // The callback sets a local flag, and the loop below steps the engine until it is set or the
    // frames run out; the assertion after it tells the two apart.
    Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { copied = true; });
    // The copies and loads run on worker threads: the frame budget is generous for a loaded machine.
    for (int i = 0; i < 20000 && !copied; ++i)
        engine.Step(1.0f / 60);
    ASSERT_TRUE(copied);
    // SetUp has already loaded Home from the build folder. Unless it is removed, the switch would
    // find the package present and the bundle would go untested.
    kb::ui::UIPackage::RemovePackage("Home");
    ASSERT_EQ(kb::ui::UIPackage::GetByName("Home"), nullptr);

    // Without forwarding the recorder would only answer the call, and no window would ever open.
    backend->forwardSwitch = true;
    kb::WinTool::SwitchWindow("Home", kb::WindowId::HOME);
    for (int i = 0; i < 20000 && !Kestro::app().Get<kb::WindowManager>().IsOpened(kb::WindowId::HOME); ++i) {
        // The engine and the UI keep separate time: Step moves the engine on and Run moves the UI,
        // so waiting for the load needs both.
        engine.Step(1.0f / 60);
        Run(1.0f / 60);
    }
    EXPECT_TRUE(kb::UITool::IsLoaded("Home"));
    auto* home = Window<kb::HomeWindow>(kb::WindowId::HOME);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->uiPanel, nullptr);
    ASSERT_NE(home->uiPanel->ItemChest, nullptr);
    // These texts come from the package and must be spelled exactly as ParseRedType expects, or
    // the dot would get the kind None.
    EXPECT_EQ(home->uiPanel->ItemChest->redCheck->text(), "StarBox");
    EXPECT_EQ(home->uiPanel->ItemChalleng->redCheck->text(), "Puzzle");
}

// Matching is exact, capitals included: "starbox" is not StarBox, and an unknown name gives None
// instead of an error.
TEST_F(HomeWindowTest, RedDotKindsFromText) {
    EXPECT_EQ(kb::ParseRedType("Puzzle"), kb::RedType::Puzzle);
    EXPECT_EQ(kb::ParseRedType("StarBox"), kb::RedType::StarBox);
    EXPECT_EQ(kb::ParseRedType("None"), kb::RedType::None);
    EXPECT_EQ(kb::ParseRedType("starbox"), kb::RedType::None);
    EXPECT_EQ(kb::ParseRedType(""), kb::RedType::None);
}

TEST_F(HomeWindowTest, TextsFollowTheLanguage) {
    kb::HomeWindow* home = OpenHome();
    ASSERT_NE(home, nullptr);
    auto& lang = Kestro::app().Get<kb::LangProxy>();
    EXPECT_EQ(home->uiPanel->BtnPlay->title(), lang.getText("LB_PLAY"));
    // Home stays open here, so the new titles prove that a showing window is refreshed.
    lang.ChangeLanguage("zh_CN");
    EXPECT_EQ(home->uiPanel->BtnPlay->title(), lang.getText("LB_PLAY"));
    // The comparison above would also hold if the lookup still gave English; this line rules that
    // out.
    EXPECT_NE(home->uiPanel->BtnPlay->title(), "Play");
    EXPECT_EQ(home->uiPanel->ItemChest->title(), lang.getText("LB_STAR_BOX"));
}

} // namespace
} // namespace kbtest
