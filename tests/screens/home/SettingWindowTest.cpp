/*
 * Opens the settings window and checks that its controls reach the state behind them: mute flags,
 * haptics, language, the leaderboard score, and the messages for going home and restarting. The
 * tests tap the widgets as a player would, then compare what the widget shows with the manager or
 * the stored value. OpenSettings is the common start and takes the in-game flag that decides
 * whether the home and restart buttons show. Restart takes one step more than the others, since
 * its message goes out only after a confirmation dialog.
 */
#include "HomeTestSupport.h"
#include "defs/WindowArgs.h"

#include "defs/App.h"
#include "managers/audio/AudioManager.h"
#include "managers/audio/ShakeUtils.h"
#include "platform/engine/PlayerPrefs.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsManager.h"
#include "screens/home/HomeWindow.h"
#include "screens/home/SettingWindow.h"
#include "shell/CommonWindows.h"

namespace kbtest {
namespace {

class SettingWindowTest : public HomeTest {
protected:
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed open
    // therefore still returns nullptr, and callers have to check the pointer before they use it.
    kb::SettingWindow* OpenSettings(bool inGame) {
        kb::WinTool::OpenWindow(kb::SettingArgs{inGame});
        Run(0.5f);
        auto* w = Window<kb::SettingWindow>(kb::WindowId::SETTING);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The default of -1 tells a key that was never written from one stored as 0.
    static int Stored(const char* key) {
        return Kestro::app().Get<Kestro::Prefs::PrefsManager>().GetInt(key, -1);
    }
};

TEST_F(SettingWindowTest, InGamePageFollowsTheOpenValue) {
    // The window is closed after each pass, so the second opening has to apply its own flag: page
    // 0 with both buttons hidden, then page 1 with both shown. The rank button shows in either
    // case.
    for (bool inGame : {false, true}) {
        kb::SettingWindow* w = OpenSettings(inGame);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->uiPanel->InGame->selectedIndex(), inGame ? 1 : 0);
        EXPECT_EQ(w->uiPanel->btnHome->internalVisible(), inGame);
        EXPECT_EQ(w->uiPanel->btnRestart->internalVisible(), inGame);
        EXPECT_TRUE(w->uiPanel->btnRank->internalVisible());
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::SETTING);
        Run(0.5f);
    }
}

TEST_F(SettingWindowTest, SoundSwitchFlipsBothSwitchesIntoTheSaveStore) {
    auto* audio = kb::AudioManager::Create();
    ASSERT_NE(audio, nullptr);
    kb::SettingWindow* w = OpenSettings(false);
    ASSERT_NE(w, nullptr);
    auto* btn = w->uiPanel->soundSetting->btn;
    EXPECT_TRUE(btn->selected()); // a fresh install has sound on
    EXPECT_EQ(btn->title(), "ON");

    Tap(btn);
    EXPECT_TRUE(audio->IsMusicMuted());
    EXPECT_TRUE(audio->IsSoundMuted());
    // The store keeps mute flags, the opposite of the button: switching sound off writes 1 under
    // both keys, switching it on writes 0.
    EXPECT_EQ(Stored("SoundMusic"), 1);
    EXPECT_EQ(Stored("SoundEffect"), 1);
    EXPECT_FALSE(btn->selected());
    EXPECT_EQ(btn->title(), "OFF");
    EXPECT_EQ(w->uiPanel->soundSetting->icon(), "ui://Common/icon_sound_off");

    Tap(btn);
    EXPECT_FALSE(audio->IsMusicMuted());
    EXPECT_FALSE(audio->IsSoundMuted());
    EXPECT_EQ(Stored("SoundMusic"), 0);
    EXPECT_EQ(Stored("SoundEffect"), 0);
    EXPECT_TRUE(btn->selected());
    EXPECT_EQ(btn->title(), "ON");
}

TEST_F(SettingWindowTest, HapticsSwitchReachesShakeUtilsAndThePreferences) {
    auto* shake = kb::ShakeUtils::Create();
    ASSERT_NE(shake, nullptr);
    ASSERT_TRUE(shake->IsEnable());
    kb::SettingWindow* w = OpenSettings(false);
    ASSERT_NE(w, nullptr);
    auto* btn = w->uiPanel->shakeSetting->btn;
    EXPECT_TRUE(btn->selected());
    Tap(btn);
    EXPECT_FALSE(shake->IsEnable());
    // This key holds the enabled state, so off is 0 and on is 1, the reverse of the two sound
    // keys. It is also read from PlayerPrefs directly and not through PrefsManager.
    EXPECT_EQ(kb::engine::PlayerPrefs::GetInt("KEY_SHAKE_SWITCH", -1), 0);
    EXPECT_EQ(btn->title(), "OFF");
    Tap(btn);
    EXPECT_TRUE(shake->IsEnable());
    EXPECT_EQ(kb::engine::PlayerPrefs::GetInt("KEY_SHAKE_SWITCH", -1), 1);
    EXPECT_EQ(btn->title(), "ON");

    // A second window shows the state the first one left.
    Tap(btn);
    // The third tap has left haptics off. The window is closed and fetched again, so the
    // unselected button below belongs to the new opening and not to the old pointer.
    Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::SETTING);
    Run(0.5f);
    w = OpenSettings(false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->uiPanel->shakeSetting->btn->selected());
}

TEST_F(SettingWindowTest, LanguageSelectorSwitchesAtRunTimeAndTextsFollow) {
    // The home screen is opened first so that a second window is there whose text has to follow
    // the language change.
    kb::WinTool::OpenWindow(kb::WindowId::HOME);
    Run(0.1f);
    auto* home = Window<kb::HomeWindow>(kb::WindowId::HOME);
    ASSERT_NE(home, nullptr);
    kb::SettingWindow* w = OpenSettings(false);
    ASSERT_NE(w, nullptr);
    auto& lang = Kestro::app().Get<kb::LangProxy>();
    auto* sel = w->uiPanel->langSetting->langSelector;
    const auto keys = lang.GetLangKeys();
    ASSERT_EQ(sel->items.size(), keys.size());
    ASSERT_GE(keys.size(), 9u);
    // The selector lists the languages in the order of GetLangKeys, which the row lookup further
    // down depends on. Rows with an odd index carry the background: row 0 has none, row 1 has
    // kLangRowBack, row 2 has none.
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(sel->values[i], keys[i].first);
        EXPECT_EQ(sel->icons[i], i % 2 == 1 ? kb::SettingWindow::kLangRowBack : "") << i;
    }
    EXPECT_EQ(sel->value(), "en");
    EXPECT_EQ(sel->text(), "English");

    // The player opens the list and picks Chinese.
    Tap(sel);
    ASSERT_NE(sel->dropdown(), nullptr);
    ASSERT_NE(sel->dropdown()->parent(), nullptr) << "the drop-down opens on a click";
    // Rows and keys share one order, so the index of the key is also the child index to tap in the
    // drop-down.
    size_t zh = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].first == "zh_CN")
            zh = i;
    auto* list = sel->dropdownList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->numChildren(), static_cast<int>(zh));
    Run(0.1f);
    Tap(list->GetChildAt(static_cast<int>(zh)));
    Run(0.1f);

    EXPECT_EQ(lang.currentLang(), "zh_CN");
    EXPECT_EQ(sel->value(), "zh_CN");
    EXPECT_EQ(sel->text(), "简体中文");
    EXPECT_EQ(w->uiPanel->soundSetting->title(), lang.getText("LB_SETTING_SOUND"));
    // Comparing with getText alone would also pass if both sides had stayed English. This line
    // proves that the text really changed.
    EXPECT_NE(w->uiPanel->soundSetting->title(), "Sound");
    EXPECT_EQ(w->uiPanel->soundSetting->btn->title(), lang.getText("LB_SETTING_ON"));
    EXPECT_EQ(home->uiPanel->BtnPlay->title(), lang.getText("LB_PLAY"));

    // This time the language changes from code and not through the selector. The selector and the
    // titles must follow at once, as no frame is run before the checks.
    lang.ChangeLanguage("de");
    EXPECT_EQ(sel->value(), "de");
    EXPECT_EQ(w->uiPanel->soundSetting->btn->title(), lang.getText("LB_SETTING_ON"));
}

TEST_F(SettingWindowTest, HomeSendsBack2HomeAndCloses) {
    // The counter is set up before the tap because the message goes out during the tap itself.
    // Only the closing of the window needs the half second that follows.
    MsgCount<kb::MsgType::Back2Home> back;
    kb::SettingWindow* w = OpenSettings(true);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->btnHome);
    EXPECT_EQ(back.count, 1);
    Run(0.5f);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::SETTING), 0);
}

TEST_F(SettingWindowTest, RestartAsksFirstAndRestartsOnConfirm) {
    MsgCount<kb::MsgType::GAME_RESTART> restart;
    kb::SettingWindow* w = OpenSettings(true);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->btnRestart);
    ASSERT_EQ(backend->dialogs.size(), 1u);
    // A reference into the backend's list of requested dialogs, so it holds only while that list
    // does not grow. The fields are checked right after the tap for that reason.
    const kb::DialogInfo& info = backend->dialogs[0];
    EXPECT_EQ(info.titleTxt, "func_txt_info");
    EXPECT_EQ(info.infoTxt, "LB_RESTART_HINT");
    EXPECT_EQ(info.dialogType, kb::DialogType::YesNo);
    EXPECT_EQ(info.yesTitle, "confirm");
    EXPECT_EQ(info.noTitle, "cancel");
    EXPECT_EQ(info.page, "SETTING_RESTART");
    Run(0.5f);
    // The tap on restart only asks: half a second later nothing has been sent, and the message
    // waits for btnOK.
    EXPECT_EQ(restart.count, 0);

    auto* dialog = Window<kb::DialogWindow>(kb::WindowId::DIALOG);
    ASSERT_NE(dialog, nullptr);
    Tap(dialog->uiPanel->btnOK);
    Run(0.5f);
    EXPECT_EQ(restart.count, 1);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::SETTING), 0);
}

// The other branch of the dialog: cancelling sends no restart and leaves the settings window open
// underneath, hence the count of 1.
TEST_F(SettingWindowTest, RestartCancelledKeepsTheGame) {
    MsgCount<kb::MsgType::GAME_RESTART> restart;
    kb::SettingWindow* w = OpenSettings(true);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->btnRestart);
    Run(0.5f);
    auto* dialog = Window<kb::DialogWindow>(kb::WindowId::DIALOG);
    ASSERT_NE(dialog, nullptr);
    Tap(dialog->uiPanel->btnCancel);
    Run(0.5f);
    EXPECT_EQ(restart.count, 0);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(kb::WindowId::SETTING), 1);
}

TEST_F(SettingWindowTest, LeaderboardGetsTheLifetimeBest) {
    // GetScore hands back a reference, so this writes straight into the manager's record. The tap
    // must then report that one value, 987, and nothing else.
    Kestro::app().Get<kb::ScoreMgr>().GetScore(kb::HighScoreType::LifeHighScore).score = 987;
    kb::SettingWindow* w = OpenSettings(false);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->btnRank);
    EXPECT_EQ(rankScores, std::vector<int>{987});
}

} // namespace
} // namespace kbtest
