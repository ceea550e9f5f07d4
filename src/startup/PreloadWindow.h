#pragma once
// The preload screen: a 20-step progress bar while the UI packages of PreloadList load and "Main" loads
// in the background, then the home screen or the tutorial game. The init window is the plain screen
// shown while "Init" finishes.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/ui/GComponent.h"
#include "shell/BaseWindow.h"

namespace kb {

struct UIPackageName {
    // UI package -> the loader's flag (kept for restarts), in load order.
    static const std::vector<std::pair<std::string, bool>>& PreloadList();
};

// What the window and its progress routine share; the routine runs on the app core object and may
// outlive the window.
struct PreloadState {
    std::vector<std::string> _lstPreLoadPackageName;
    int _packageLoadedCnt = 0;
    int count = 0;
    bool isEnterGame = false;
    bool isLoadingFinish = false;
    float wait = 0.1f;
    ui::ObjRef bar;
};

class PreloadWindow : public BaseWindow<ui::GComponent> {
public:
    static constexpr int kSteps = 20;
    static constexpr float kStepSeconds = 0.1f;
    static constexpr float kStepValue = 5.0f;

    PreloadWindow();
    ~PreloadWindow() override;
    const std::shared_ptr<PreloadState>& state() const { return state_; }

protected:
    void OnInit() override;
    void OnShown() override;

private:
    void OnGameInitialized();
    std::shared_ptr<PreloadState> state_ = std::make_shared<PreloadState>();
    bool started_ = false;
};

class InitWindow : public BaseWindow<ui::GComponent> {
public:
    InitWindow();
};

// The progress and the scene switch, as a routine of the app core object.
class PreloadFlow {
public:
    static engine::Routine Run(std::shared_ptr<PreloadState> state);
    // The end of start-up: home screen for a player who finished the tutorial, else a tutorial game.
    // Switches to the landing screen (home, or the tutorial game) and says which it is.
    static WindowId Land();
};

} // namespace kb
