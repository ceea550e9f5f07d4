/*
 * Brings the window framework up for a test and takes it down again. SetUp points the log sink at
 * the fixture, makes a new root, loads the Common package and the English texts, then installs the
 * framework and registers the windows. Run and Tap drive that root, and CountLog reads what
 * Capture stored. ProbeWindow counts its own hooks, and SetUp zeroes its static counters.
 */
#include "ShellTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "defs/App.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "rules/lang/LangProxy.h"
#include "shell/DialogUIMgr.h"
#include "shell/ReturnKeyControl.h"
#include "shell/UITool.h"
#include "shell/WindowFramework.h"

#include "UiDrive.h"
#include "UiWorldReset.h"

namespace kbtest {

std::string BuildDir() {
    const char* build = std::getenv("KB_BUILD_DIR");
    // Without KB_BUILD_DIR, paths start at the working directory.
    return build ? build : ".";
}

namespace {
void Capture(Kestro::LogUtil::Level level, const std::string& text, void* user) {
    static_cast<std::vector<LogLine>*>(user)->push_back({level, text});
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

void ShellTest::SetUp() {
    Kestro::LogUtil::SetSink(&Capture, &log);
    Kestro::LogUtil::SetQuiet(true);
    kb::ui::UITime::Reset();
    root = std::make_unique<kb::ui::GRoot>();
    ASSERT_NE(kb::ui::UIPackage::AddPackage(BuildDir() + "/ui/Common"), nullptr);
    // Dropped first, so that the table loads into a proxy no earlier test has changed.
    Kestro::app().Forget<kb::LangProxy>();
    auto bytes = ReadFile(BuildDir() + "/generated/assets/Lang");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(Kestro::app().Get<kb::LangProxy>().LoadTable(bytes));
    Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
    kb::WindowFramework::Install();
    kb::WinTool::RegisterWindows();
    kb::ReturnKeyControl::ResetForTests();
    ProbeWindow::made = ProbeWindow::destroyed = 0;
    // Last, so that a test counts only lines logged after the setup.
    log.clear();
}

void ShellTest::TearDown() {
    kbtest::ResetUiWorld(root);
    // Unset after the UI reset, so lines logged during it still reach `log`, but before the
    // fixture that owns `log` goes.
    Kestro::LogUtil::SetSink(nullptr, nullptr);
    Kestro::LogUtil::SetQuiet(false);
}

void ShellTest::Run(float seconds) {
    kbtest::RunUi(root.get(), seconds);
}

void ShellTest::Tap(kb::ui::GObject* obj) {
    kbtest::TapCentre(root.get(), obj);
}

size_t ShellTest::CountLog(const std::string& text) const {
    size_t n = 0;
    // Adds 1 for each line equal to the whole text; a partial match adds 0.
    for (auto& l : log)
        n += l.text == text;
    return n;
}

size_t ShellTest::CountLog(Kestro::LogUtil::Level level, const std::string& text) const {
    size_t n = 0;
    for (auto& l : log)
        n += l.level == level && l.text == text;
    return n;
}

ProbeWindow::ProbeWindow(const kb::WinArgs&) {
    ++made;
}

kb::ui::GComponent* ProbeWindow::CreateContent() {
    auto* c = new kb::ui::GComponent();
    c->SetSize(600, 400);
    c->SetOpaque(true);
    return c;
}

void ProbeWindow::OnInit() {
    BaseWindow::OnInit();
    ++inits;
}

void ProbeWindow::OnShown() {
    BaseWindow::OnShown();
    ++shown;
}

void ProbeWindow::OnHide() {
    BaseWindow::OnHide();
    ++hidden;
}

} // namespace kbtest
