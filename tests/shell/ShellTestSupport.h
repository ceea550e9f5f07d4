#pragma once
// Fixture of the window-framework tests: a fresh root and UI clock, the built Common package, the built
// text table in English, the framework installed with its registration table, and the log captured.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "defs/App.h"
#include "platform/ui/GRoot.h"
#include "shell/BaseWindow.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace kbtest {

std::string BuildDir();

struct LogLine {
    Kestro::LogUtil::Level level;
    std::string text;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Advances UI time in frames of at most 1/60 s.
    void Run(float seconds);
    void Tap(kb::ui::GObject* obj);
    size_t CountLog(const std::string& text) const;
    size_t CountLog(Kestro::LogUtil::Level level, const std::string& text) const;
    kb::WindowManager& wm() { return Kestro::app().Get<kb::WindowManager>(); }
    std::unique_ptr<kb::ui::GRoot> root;
    std::vector<LogLine> log;
};

// A window with a plain code-made content of 600 x 400, for the ids whose classes come with later
// screens. Counts its hooks.
class ProbeWindow : public kb::BaseWindow<kb::ui::GComponent> {
public:
    explicit ProbeWindow(const kb::WinArgs& values);
    static inline int made = 0;
    static inline int destroyed = 0;
    int shown = 0, hidden = 0, inits = 0;
    ~ProbeWindow() override { ++destroyed; }

protected:
    kb::ui::GComponent* CreateContent() override;
    void OnInit() override;
    void OnShown() override;
    void OnHide() override;
};

} // namespace kbtest
