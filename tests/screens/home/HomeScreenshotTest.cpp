// Renders the home screen and the settings window offscreen for review; the PNGs land in the build's
// screenshots folder (docs/screenshots holds the reviewed copies).
#include "HomeTestSupport.h"
#include "defs/WindowArgs.h"

#include <filesystem>

#include "defs/App.h"
#include "managers/audio/ShakeUtils.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/UserDataMgr.h"
#include "screens/home/HomeWindow.h"
#include "screens/home/SettingWindow.h"

namespace kbtest {
namespace {

// Puts the home screen, the settings window and the tracking prompt into chosen states and saves a
// picture of each. The tests check only that a picture of some size was written, not what it
// shows.
class HomeScreenshotTest : public HomeTest {
protected:
    // Returns nothing because ASSERT_NE needs a void function; a test that wants a window looks it
    // up again through Window.
    void OpenHome() {
        kb::WinTool::OpenWindow(kb::WindowId::HOME);
        Run(0.5f);
        ASSERT_NE(Window<kb::HomeWindow>(kb::WindowId::HOME), nullptr);
    }
    // A blank or broken picture is caught only by size: up to 10000 bytes counts as not written. A
    // missing file makes file_size throw, which also fails the test.
    static bool Written(const std::string& name) {
        return std::filesystem::file_size(BuildDir() + "/screenshots/" + name) > 10000;
    }
};

TEST_F(HomeScreenshotTest, HomeLockedAndUnlocked) {
    Kestro::app().Get<kb::UserDataMgr>().SetStar(3);
    OpenHome();
    Shot("home-locked.png");
    EXPECT_TRUE(Written("home-locked.png"));
    // Closed first because the mode switch is brought up to date when the home screen opens, not
    // while it is showing.
    kb::WinTool::CloseWindow(kb::WindowId::HOME);
    Run(0.2f);

    Kestro::app().Get<kb::UserDataMgr>().Prefs().EnableSelectMode = true;
    Kestro::app().Get<kb::UserDataMgr>().SetStar(12);
    // Must be set along with newCount: while locked, the fake reports 0 new puzzles whatever
    // newCount holds.
    puzzle->unlocked = true;
    puzzle->newCount = 2;
    OpenHome();
    Shot("home-unlocked.png");
    EXPECT_TRUE(Written("home-unlocked.png"));
}

TEST_F(HomeScreenshotTest, SettingsInEnglishAndChinese) {
    OpenHome();
    kb::ShakeUtils::Create()->SetIsEnable(false); // one switch of each look
    for (const char* code : {"en", "zh_CN"}) {
        Kestro::app().Get<kb::LangProxy>().ChangeLanguage(code);
        kb::WinTool::OpenWindow(kb::SettingArgs{true});
        Run(0.6f);
        // The file name shortens the language code, so zh_CN is saved as settings-zh.png.
        const std::string name =
            std::string("settings-") + (std::string(code) == "en" ? "en" : "zh") + ".png";
        Shot(name);
        EXPECT_TRUE(Written(name));
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::SETTING);
        Run(0.5f);
    }
}

TEST_F(HomeScreenshotTest, AdTrackingPrompt) {
    OpenHome();
    kb::WinTool::OpenWindow(kb::WindowId::IDFA);
    Run(0.6f);
    Shot("idfa-en.png");
    EXPECT_TRUE(Written("idfa-en.png"));
}

TEST_F(HomeScreenshotTest, LanguageListOpen) {
    OpenHome();
    kb::WinTool::OpenWindow(kb::SettingArgs{false});
    Run(0.6f);
    auto* w = Window<kb::SettingWindow>(kb::WindowId::SETTING);
    ASSERT_NE(w, nullptr);
    Tap(w->uiPanel->langSetting->langSelector);
    Run(0.2f);
    Shot("settings-languages.png");
    EXPECT_TRUE(Written("settings-languages.png"));
}

// Every language, for a look at long texts (run by hand with --gtest_also_run_disabled_tests).
TEST_F(HomeScreenshotTest, DISABLED_EveryLanguage) {
    Kestro::app().Get<kb::UserDataMgr>().Prefs().EnableSelectMode = true;
    OpenHome();
    for (const auto& [code, display] : Kestro::app().Get<kb::LangProxy>().GetLangKeys()) {
        // Home stays open through the whole loop, so its picture relies on open windows taking
        // over the new language.
        Kestro::app().Get<kb::LangProxy>().ChangeLanguage(code);
        Run(0.1f);
        Shot("home-" + code + ".png");
        kb::WinTool::OpenWindow(kb::SettingArgs{true});
        Run(0.6f);
        Shot("settings-" + code + ".png");
        Kestro::app().Get<kb::WindowManager>().Close(kb::WindowId::SETTING);
        Run(0.5f);
    }
}

} // namespace
} // namespace kbtest
