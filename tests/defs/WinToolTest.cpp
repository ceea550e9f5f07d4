/*
 * Tests the static WinTool calls against a recording backend, and WinArgs, the typed bundle a
 * window is opened with. WinTool passes a call to whichever backend is installed; the recorder
 * turns most of them into short strings in one list, so a single comparison checks content and
 * order together. The backend is shared by all users of WinTool, so the fixture installs a new one
 * before a test and removes it afterwards, and the test without a framework clears it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "defs/WinTool.h"
#include "defs/WindowArgs.h"

#include "util/LogCapture.h"

using namespace kb;

namespace {
// Records what reaches the window framework.
class RecordingBackend : public WinToolBackend {
public:
    // Holds calls in the order they arrived. ShowDialog and IsShowing leave no entry here, and
    // SwitchWindow does not record its arguments.
    std::vector<std::string> calls;
    std::vector<DialogInfo> dialogs;
    // Overwritten by each OpenWindow, so check it before the next open.
    WinArgs lastValues;
    std::vector<std::string> lastPackages;
    void RegisterWindows() override { calls.push_back("register"); }
    void OpenWindow(WindowId id, const WinArgs& v, const std::vector<std::string>& p) override {
        calls.push_back("open " + std::string(ToString(id)));
        lastValues = v;
        lastPackages = p;
    }
    void SwitchWindow(const std::string& pkg, WindowId id, const WinArgs&) override {
        calls.push_back("switch " + pkg + " " + std::string(ToString(id)));
    }
    void CloseWindow(WindowId id) override { calls.push_back("close " + std::string(ToString(id))); }
    // A fixed answer, independent of earlier opens and closes, which gives the facade test one
    // true and one false case.
    bool IsShowing(WindowId id) const override { return id == WindowId::HOME; }
    void ShowTips(const std::string& c, float d) override {
        // The duration is cut to a whole number to keep the text simple: 2.0 becomes "2", and 2.9
        // would too.
        calls.push_back("tips " + c + " " + std::to_string(int(d)));
    }
    void ShowDialog(const DialogInfo& info) override { dialogs.push_back(info); }
    void ShowLoadingTips(bool isAd) override { calls.push_back(isAd ? "loading ad" : "loading"); }
    void CloseLoadingTips(bool isAd) override { calls.push_back(isAd ? "unloading ad" : "unloading"); }
    void ShowInputMask() override { calls.push_back("mask"); }
    void HideInputMask() override { calls.push_back("unmask"); }
};

class WinToolFacade : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps its own reference, so a test can read the records while WinTool uses
        // the same object.
        backend = std::make_shared<RecordingBackend>();
        WinTool::SetBackend(backend);
    }
    void TearDown() override { WinTool::SetBackend(nullptr); }
    std::shared_ptr<RecordingBackend> backend;
};
} // namespace

TEST_F(WinToolFacade, ForwardsToTheInstalledFramework) {
    WinTool::RegisterWindows();
    // No window id is passed: it comes from the type of the argument struct, which is why the
    // record reads "open RewardGet".
    WinTool::OpenWindow(RewardGetArgs{"shop", {}, "", {}, 7});
    EXPECT_EQ(backend->calls.back(), "open RewardGet");
    EXPECT_EQ(backend->lastValues.Get<RewardGetArgs>().owedId, 7);
    EXPECT_TRUE(backend->lastPackages.empty());
    WinTool::OpenWindow(WindowId::ShopMain, {}, {"Shop"});
    EXPECT_EQ(backend->lastPackages, (std::vector<std::string>{"Shop"}));
    WinTool::SwitchWindow("Game", WindowId::GAME);
    WinTool::CloseWindow(WindowId::GAME);
    WinTool::ShowTips("hello", 2.0f);
    // The first flag chooses show or hide and the second the ad variant, which is off when left
    // out. This pair of calls therefore gives "loading ad" and then "unloading".
    WinTool::ShowHideLoading(true, true);
    WinTool::ShowHideLoading(false);
    WinTool::ShowInputMask();
    WinTool::HideInputMask();
    // Compares the whole list, so an extra, missing or reordered call fails the test.
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"register", "open RewardGet", "open ShopMain",
                                                        "switch Game GAME", "close GAME", "tips hello 2",
                                                        "loading ad", "unloading", "mask", "unmask"}));
    EXPECT_TRUE(WinTool::IsShowing(WindowId::HOME));
    EXPECT_FALSE(WinTool::IsShowing(WindowId::GAME));
}

TEST_F(WinToolFacade, DialogPageDefaultsToDIALOG) {
    bool yes = false;
    WinTool::ShowDialog(
        "func_txt_info", "keyBack_info", DialogType::YesNo, "confirm", [&] { yes = true; }, "cancel", {},
        "DIALOG_EXIT");
    // Leaves out everything after the yes action, so the checks below see the defaults: page
    // "DIALOG" and no title "No". Its yes action is empty and must not be invoked here.
    WinTool::ShowDialog("t", "i", DialogType::Yes, "ok", {});
    ASSERT_EQ(backend->dialogs.size(), 2u);
    EXPECT_EQ(backend->dialogs[0].page, "DIALOG_EXIT");
    EXPECT_EQ(backend->dialogs[0].noTitle, "cancel");
    backend->dialogs[0].onYesAction();
    EXPECT_TRUE(yes);
    EXPECT_EQ(backend->dialogs[1].page, "DIALOG");
    EXPECT_EQ(backend->dialogs[1].noTitle, "No");
    EXPECT_EQ(backend->dialogs[1].dialogType, DialogType::Yes);
}

TEST(WinTool, WithoutAFrameworkCallsAreLoggedAndIgnored) {
    WinTool::SetBackend(nullptr);
    kbtest::LogCapture log;
    WinTool::OpenWindow(WindowId::HOME);
    WinTool::ShowTips("x", 1);
    EXPECT_FALSE(WinTool::IsShowing(WindowId::HOME));
    // Three calls but two warnings: the query simply answers false.
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Warning), 2u);
    EXPECT_TRUE(log.Contains("OpenWindow(HOME)"));
}

// A window reads its arguments as its own struct: nothing gives its defaults quietly, another window's
// struct gives them with a log line; the arguments say which window they were made for.
TEST(WinArgs, AWindowReadsItsOwnStructAndGetsItsDefaultsOtherwise) {
    const WinArgs none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.windowId(), WindowId::NONE);
    // The struct converts to WinArgs by itself and brings its window id along, TIPS here.
    const WinArgs tip = TipArgs{"hello", 5.0f};
    EXPECT_EQ(tip.windowId(), WindowId::TIPS);
    kbtest::LogCapture log;
    // The empty bundle yields the struct's own default of 2 seconds, while the filled one below
    // returns the 5 it was given.
    EXPECT_EQ(none.Get<TipArgs>().duration, 2.0f);
    EXPECT_EQ(tip.Get<TipArgs>().content, "hello");
    EXPECT_EQ(tip.Get<TipArgs>().duration, 5.0f);
    // The count is cumulative. Checking for zero here ties the single error at the end to the read
    // with the wrong struct.
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 0u);
    EXPECT_FALSE(tip.Get<SettingArgs>().isInGame);
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 1u);
}
