#pragma once
// The window framework behind the WinTool facade: Install() puts it in place (start-up does it once),
// RegisterWindows() builds the whole registration table. Windows whose classes come with later screens
// are registered by id, package and component; their screens bind the class with
// WindowManager::SetWindowClass<T>(id) and their package binder with PackageBinders::Add.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "defs/WinTool.h"

namespace kb {

// The binders (BindAll of each package's binding classes) run before each package's windows are
// registered. One added after its package was registered runs at once.
class PackageBinders {
public:
    using BindAll = std::function<void()>;
    static void Add(const std::string& packageName, BindAll binder);
    static void RunFor(const std::string& packageName);
    static bool HasRun(const std::string& packageName);
    static void Reset();
};

class WindowFramework : public WinToolBackend {
public:
    static constexpr float kAdTipSeconds = 2.0f;

    // Installs the backend (once; later calls keep the first), the ad-tip shower, the browser opener of
    // the links and the click sound player.
    static void Install();
    // Tests: removes the backend and every record.
    static void Uninstall();
    static bool registered();

    void RegisterWindows() override;
    void OpenWindow(WindowId windowId, const WinArgs& values,
                    const std::vector<std::string>& packages) override;
    // Waits, frame by frame, until no finger is down and kSettleSeconds of UI time have passed since the
    // last placement (ScoreGet: its clear, combo and score effects run under a second).
    void OpenWindowWhenSettled(WindowId windowId, const WinArgs& values,
                               const std::vector<std::string>& packages) override;
    static constexpr double kSettleSeconds = 1.2;
    // UI time of the last placement (tests).
    static double lastPlacementAt();
    void SwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values) override;
    bool TrySwitchWindow(const std::string& packageName, WindowId windowId, const WinArgs& values) override;
    void CloseWindow(WindowId windowId) override;
    bool IsShowing(WindowId windowId) const override;
    void ShowTips(const std::string& content, float duration) override;
    void ShowDialog(const DialogInfo& info) override;
    void ShowLoadingTips(bool isAd) override;
    void CloseLoadingTips(bool isAd) override;
    void ShowInputMask() override;
    void HideInputMask() override;
};

} // namespace kb
