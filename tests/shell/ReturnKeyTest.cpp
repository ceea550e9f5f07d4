// On the headless engine: the back key asks before quitting, once at a time, and closes a platform
// screen over the game instead; the Common package loads from its bundle.
#include "ShellTestSupport.h"

#include <filesystem>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/WindowArgs.h"
#include "defs/platform/PlatformScreen.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/UiHost.h"
#include "platform/ui/UIPackage.h"
#include "shell/CommonWindows.h"
#include "shell/DialogUIMgr.h"
#include "shell/ReturnKeyControl.h"
#include "shell/UITool.h"
#include "util/Message.h"

namespace kbtest {
namespace {

using kb::WindowId;

class ReturnKeyTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("kb-shell-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        kb::engine::EngineConfig c;
        c.headless = true;
        c.audio = false;
        c.dataDir = dir.string();
        c.streamingAssetsDir = Streaming();
        ASSERT_TRUE(engine.Init(c));
        root->AttachToHost();
        kb::engine::Application::ResetQuitRequest();
        ASSERT_NE(kb::ReturnKeyControl::Create(), nullptr);
    }
    void TearDown() override {
        engine.Shutdown();
        kb::engine::UiHost::Clear();
        kb::ReturnKeyControl::ResetForTests();
        kb::platform::PlatformScreen::ResetForTests();
        kb::engine::Application::ResetQuitRequest();
        ShellTest::TearDown();
        Kestro::AssetBundleUtils::ResetForTests();
        std::filesystem::remove_all(dir);
    }
    void Back() {
        engine.InjectKey(kb::engine::kKeyBack, true);
        engine.Step(1.0f / 60);
        engine.InjectKey(kb::engine::kKeyBack, false);
        engine.Step(1.0f / 60);
    }
    void Frames(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            engine.Step(1.0f / 60);
    }
    kb::DialogWindow* Dialog() {
        auto ids = wm().GetWindows(WindowId::DIALOG);
        return ids.size() == 1 ? dynamic_cast<kb::DialogWindow*>(wm().GetWindow(ids[0])) : nullptr;
    }
    virtual std::string Streaming() { return dir.string(); }
    std::filesystem::path dir;
    kb::engine::Engine engine;
};

TEST_F(ReturnKeyTest, BackAsksOnceABackCancelsTheQuestionAndConfirmQuits) {
    Back();
    kb::DialogWindow* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->page, "DIALOG_EXIT");
    EXPECT_TRUE(kb::ReturnKeyControl::pending());
    Back(); // still growing in: the key is ignored, as a tap would be, and nothing is asked twice
    EXPECT_EQ(wm().GetWindowsCount(WindowId::DIALOG), 1);
    EXPECT_EQ(Kestro::app().Get<kb::DialogUIMgr>().queued(), 0u);
    Frames(0.4f);
    EXPECT_EQ(d->uiPanel->title->text(), "Notice");
    EXPECT_EQ(d->uiPanel->txtContent->text(), "Do you want to quit the game?");
    EXPECT_EQ(d->uiPanel->btnOK->title(), "OK");
    EXPECT_EQ(d->uiPanel->btnCancel->title(), "Cancel");

    // Back on the question cancels it, as its close button does; the next back asks again.
    Back();
    Frames(0.4f);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(kb::ReturnKeyControl::pending());
    EXPECT_FALSE(kb::engine::Application::isQuitRequested());

    Back();
    d = Dialog();
    ASSERT_NE(d, nullptr);
    Frames(0.4f);
    Tap(d->uiPanel->btnCancel);
    Frames(0.4f);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(kb::ReturnKeyControl::pending());

    Back();
    d = Dialog();
    ASSERT_NE(d, nullptr);
    Frames(0.4f);
    Tap(d->uiPanel->btnOK);
    EXPECT_TRUE(kb::engine::Application::isQuitRequested());
}

// Back over a dialog closes that dialog as its close button does (its "no" action runs) and asks
// nothing; the queue then shows the next dialog, and back closes that one too.
TEST_F(ReturnKeyTest, BackOverADialogClosesItAndQueuesNoQuestion) {
    int yes = 0, no = 0;
    kb::WinTool::ShowDialog(
        "func_txt_info", "keyBack_info", kb::DialogType::Yes, "confirm", [&] { ++yes; }, "cancel",
        [&] { ++no; }, "first");
    kb::WinTool::ShowDialog(
        "func_txt_info", "keyBack_info", kb::DialogType::YesNo, "confirm", [&] { ++yes; }, "cancel",
        [&] { ++no; }, "second");
    Frames(0.4f);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->page, "first");
    Back();
    Frames(0.8f);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->page, "second") << "the exit question jumped in";
    EXPECT_EQ(no, 1);
    Back();
    Frames(0.4f);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(no, 2);
    EXPECT_EQ(yes, 0);
    EXPECT_FALSE(kb::ReturnKeyControl::pending());
    EXPECT_EQ(Kestro::app().Get<kb::DialogUIMgr>().queued(), 0u);
}

// The dismiss control is looked for by name, in order, among the controls on show: a hidden close
// button is passed over for the cancel button, and a window with nothing on show ignores the key.
TEST_F(ReturnKeyTest, BackPressesTheFirstDismissControlOnShow) {
    kb::WinTool::ShowDialog("func_txt_info", "keyBack_info", kb::DialogType::YesNo, "confirm", {}, "cancel",
                            {}, "x");
    Frames(0.4f);
    kb::DialogWindow* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->BackControl(), d->uiPanel->closeBtn);
    d->uiPanel->closeBtn->SetVisible(false);
    EXPECT_EQ(d->BackControl(), d->uiPanel->btnCancel);
    d->uiPanel->btnCancel->SetTouchable(false);
    EXPECT_EQ(d->BackControl(), nullptr);
    Back();
    Frames(0.4f);
    EXPECT_EQ(Dialog(), d) << "a window with nothing to close closed on back";
    EXPECT_EQ(wm().GetWindowsCount(WindowId::DIALOG), 1) << "the exit question opened over a dialog";
}

TEST_F(ReturnKeyTest, BackWhileAPlatformScreenIsUpClosesItAndAsksNothing) {
    bool up = true;
    int closes = 0;
    // The address of up serves as the key of this screen. One callback tells whether it is still
    // there, the other closes it.
    kb::platform::PlatformScreen::Opened(
        &up, "Leaderboard", [&] { return up; },
        [&] {
            ++closes;
            up = false;
        });
    Back();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Dialog(), nullptr) << "the exit dialog opened above the platform screen";
    EXPECT_FALSE(kb::ReturnKeyControl::pending());

    // With the screen gone the key asks again; a screen that went without a word does not keep it.
    up = true;
    // This closer counts but leaves up alone. The test clears up itself, as if the screen had
    // vanished without reporting it; Back must then see that it is gone, leave closes at 1 and ask
    // about quitting.
    kb::platform::PlatformScreen::Opened(
        &up, "StoreReview", [&] { return up; }, [&] { ++closes; });
    up = false;
    Back();
    EXPECT_EQ(closes, 1);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->page, "DIALOG_EXIT");
}

// A window that comes unasked waits for play to settle: for the finger to lift and for the last
// placement's effects to end.
TEST_F(ReturnKeyTest, AWindowOpenedWhenSettledWaitsForTheFingerAndThePlacementsEffects) {
    const kb::WinArgs tip = kb::TipArgs{"LB_LOADING", 5.0f};
    kb::WinTool::OpenWindowWhenSettled(WindowId::TIPS, tip);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 1) << "nothing was played: it opens at once";
    Frames(0.1f);

    Kestro::Message::Send<kb::MsgType::ScoreGet>(12);
    engine.InjectPointer({kb::engine::PointerEvent::Kind::Down, 0, 540, 1500});
    engine.Step(1.0f / 60);
    kb::WinTool::OpenWindowWhenSettled(WindowId::TIPS, tip);
    Frames(2.0f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 1) << "opened under a finger that is still down";
    engine.InjectPointer({kb::engine::PointerEvent::Kind::Up, 0, 540, 1500});
    Frames(0.5f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 2);

    Kestro::Message::Send<kb::MsgType::ScoreGet>(12);
    kb::WinTool::OpenWindowWhenSettled(WindowId::TIPS, tip);
    Frames(0.8f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 2) << "opened while the placement's effects run";
    Frames(0.8f);
    EXPECT_EQ(wm().GetWindowsCount(WindowId::TIPS), 3);
}

class BundleShellTest : public ReturnKeyTest {
protected:
    std::string Streaming() override { return BuildDir() + "/bin/StreamingAssets"; }
};

TEST_F(BundleShellTest, TheCommonPackageLoadsFromItsBundle) {
    bool copied = false;
    // The copy to the data folder runs over several frames, and the package is loaded only after
    // it has finished.
    Kestro::AssetBundleUtils::CopyBundlesToLocal([&] { copied = true; });
    // At most 600 frames, ten seconds of engine time, so a copy that never ends fails the test
    // instead of hanging it.
    for (int i = 0; i < 600 && !copied; ++i)
        engine.Step(1.0f / 60);
    ASSERT_TRUE(copied);

    // The fixture's copy from the build folder goes; the game's way in is the "common" bundle.
    kb::ui::UIPackage::RemovePackage("Common");
    ASSERT_EQ(kb::ui::UIPackage::GetByName("Common"), nullptr);
    int done = 0;
    // Adds one for a successful load and nothing for a failed one. Reaching 2 therefore means that
    // both callers were called and both were told it worked.
    kb::UITool::LoadUIPackage("Common", [&](bool loaded) { done += loaded; });
    kb::UITool::LoadUIPackage("Common", [&](bool loaded) { done += loaded; });
    for (int i = 0; i < 600 && done < 2; ++i)
        engine.Step(1.0f / 60);
    ASSERT_EQ(done, 2);
    EXPECT_TRUE(kb::UITool::IsLoaded("Common"));
    ASSERT_NE(kb::ui::UIPackage::GetByName("Common"), nullptr);
    kb::WinTool::ShowDialog("func_txt_info", "keyBack_info", kb::DialogType::Yes, "confirm", {});
    kb::DialogWindow* d = Dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->uiPanel, nullptr);
    ASSERT_NE(d->uiPanel->btnCenter, nullptr);
    // Finding a part inside the button shows that the package from the bundle gives complete
    // components, not just a name.
    EXPECT_NE(d->uiPanel->btnCenter->GetChild("bg"), nullptr);
}

} // namespace
} // namespace kbtest
