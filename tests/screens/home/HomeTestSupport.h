#pragma once
// Fixture of the home-screen tests: a fresh save folder, engine (headless, for the preferences and the
// haptics switch), UI root and clock, the built Common and Home packages, the shipped tables and texts
// in English, and the window framework with the home screens installed. WinTool calls are recorded on
// their way to the framework; the puzzle mode and the leaderboard are test doubles.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "defs/platform/PuzzleEntry.h"
#include "platform/engine/Engine.h"
#include "platform/ui/GRoot.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace kbtest {

std::string BuildDir();

// Forwards to the framework and remembers what was asked.
class RecordingBackend : public kb::WinToolBackend {
public:
    explicit RecordingBackend(std::shared_ptr<kb::WinToolBackend> inner) : inner_(std::move(inner)) {}
    struct Call {
        std::string what;
        std::string package;
        kb::WindowId id = kb::WindowId::NONE;
        kb::WinArgs values;
    };
    std::vector<Call> calls;
    std::vector<kb::DialogInfo> dialogs;
    const Call* Last(const std::string& what) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what)
                return &*it;
        return nullptr;
    }

    void RegisterWindows() override { inner_->RegisterWindows(); }
    void OpenWindow(kb::WindowId id, const kb::WinArgs& v, const std::vector<std::string>& p) override {
        calls.push_back({"open", "", id, v});
        inner_->OpenWindow(id, v, p);
    }
    // The targets of most switches (game, shop) come with other packages: only recorded unless asked.
    bool forwardSwitch = false;
    void SwitchWindow(const std::string& package, kb::WindowId id, const kb::WinArgs& v) override {
        TrySwitchWindow(package, id, v);
    }
    // Refused exactly as the framework would refuse it (a target it cannot make), forwarded or not, so
    // a screen sees the same answer as in the real game.
    bool TrySwitchWindow(const std::string& package, kb::WindowId id, const kb::WinArgs& v) override {
        calls.push_back({"switch", package, id, v});
        if (forwardSwitch)
            return inner_->TrySwitchWindow(package, id, v);
        std::string why;
        if (!Kestro::app().Get<kb::WindowManager>().CanMake(id, &why)) {
            Kestro::app().Get<kb::WindowManager>().RefuseOpen(id, why);
            return false;
        }
        return true;
    }
    void CloseWindow(kb::WindowId id) override {
        calls.push_back({"close", "", id, {}});
        inner_->CloseWindow(id);
    }
    bool IsShowing(kb::WindowId id) const override { return inner_->IsShowing(id); }
    void ShowTips(const std::string& c, float d) override { inner_->ShowTips(c, d); }
    void ShowDialog(const kb::DialogInfo& info) override {
        dialogs.push_back(info);
        inner_->ShowDialog(info);
    }
    void ShowLoadingTips(bool isAd) override { inner_->ShowLoadingTips(isAd); }
    void CloseLoadingTips(bool isAd) override { inner_->CloseLoadingTips(isAd); }
    void ShowInputMask() override { inner_->ShowInputMask(); }
    void HideInputMask() override { inner_->HideInputMask(); }

private:
    std::shared_ptr<kb::WinToolBackend> inner_;
};

class FakePuzzle : public kb::platform::IPuzzleEntry {
public:
    bool unlocked = false;
    std::string leftTime = "05:42:17";
    int newCount = 0;
    int checks = 0, dialogs = 0;
    bool IsUnlock() override { return unlocked; }
    std::string GetLeftTime() override { return unlocked ? leftTime : "--:--:--"; }
    int GetNewPuzzleCnt() override { return unlocked ? newCount : 0; }
    bool CheckOpenUI() override {
        ++checks;
        return false;
    }
    void OpenPuzzleDialog() override { ++dialogs; }
};

// Records every message of one type while alive.
template <kb::MsgType M> class MsgCount {
public:
    MsgCount() {
        Kestro::Message::AddListener<M>(this, "count", [this] { ++count; });
    }
    ~MsgCount() { Kestro::Message::RemoveListener<M>(this, "count"); }
    MsgCount(const MsgCount&) = delete;
    MsgCount& operator=(const MsgCount&) = delete;
    int count = 0;
};

class HomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Advances UI time in frames of at most 1/60 s.
    void Run(float seconds);
    void Tap(kb::ui::GObject* obj);
    template <class W> W* Window(kb::WindowId id) {
        auto& wm = Kestro::app().Get<kb::WindowManager>();
        auto ids = wm.GetWindows(id);
        return ids.empty() ? nullptr : dynamic_cast<W*>(wm.GetWindow(ids.back()));
    }
    size_t CountLog(const std::string& part) const;
    // Renders the root offscreen (software renderer) to a PNG in the build's screenshots folder.
    void Shot(const std::string& name, int width = 540, int height = 960);

    std::filesystem::path dir;
    kb::engine::Engine engine;
    std::unique_ptr<kb::ui::GRoot> root;
    std::shared_ptr<RecordingBackend> backend;
    std::shared_ptr<FakePuzzle> puzzle;
    std::vector<int> rankScores;
    std::vector<std::string> log;
};

} // namespace kbtest
