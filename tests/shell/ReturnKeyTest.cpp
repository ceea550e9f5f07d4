// The back key on the headless engine: it asks before quitting, once at a time.
#include "ShellTestSupport.h"

#include <filesystem>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/UiHost.h"
#include "shell/CommonWindows.h"
#include "shell/ReturnKeyControl.h"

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
        c.streamingAssetsDir = dir.string();
        ASSERT_TRUE(engine.Init(c));
        root->AttachToHost();
        kb::engine::Application::ResetQuitRequest();
        ASSERT_NE(kb::ReturnKeyControl::Instance(), nullptr);
    }
    void TearDown() override {
        engine.Shutdown();
        kb::engine::UiHost::Clear();
        kb::ReturnKeyControl::ResetForTests();
        Kestro::SceneSingleton<kb::ReturnKeyControl>::ResetForTests();
        kb::engine::Application::ResetQuitRequest();
        ShellTest::TearDown();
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
    std::filesystem::path dir;
    kb::engine::Engine engine;
};

TEST_F(ReturnKeyTest, BackAsksOnceCancelForgetsItAndConfirmQuits) {
    Back();
    kb::DialogWindow* d = Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->page, "DIALOG_EXIT");
    EXPECT_TRUE(kb::ReturnKeyControl::pending());
    Frames(0.4f);
    EXPECT_EQ(d->uiPanel->title->text(), "Notice");
    EXPECT_EQ(d->uiPanel->txtContent->text(), "Do you want to quit the game?");
    EXPECT_EQ(d->uiPanel->btnOK->title(), "OK");
    EXPECT_EQ(d->uiPanel->btnCancel->title(), "Cancel");

    Back(); // already asking: no second dialog, none queued
    EXPECT_EQ(wm().GetWindowsCount(WindowId::DIALOG), 1);

    Tap(d->uiPanel->btnCancel);
    Frames(0.4f);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FALSE(kb::ReturnKeyControl::pending());
    EXPECT_FALSE(kb::engine::Application::isQuitRequested());

    Back();
    d = Dialog();
    ASSERT_NE(d, nullptr);
    Frames(0.4f);
    Tap(d->uiPanel->btnOK);
    EXPECT_TRUE(kb::engine::Application::isQuitRequested());
}

} // namespace
} // namespace kbtest
