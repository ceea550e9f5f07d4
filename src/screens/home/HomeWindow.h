#pragma once
// The main menu: continue or start the endless game in the chosen mode, the star box and the daily
// puzzles cards with their red dots, settings, shop and leaderboard. Full screen, not modal, no opening
// sound, banner ad while open.
#include <string>

#include "defs/WinTool.h"
#include "screens/home/HomeUI.h"
#include "shell/BaseWindow.h"

namespace kb {

class HomeWindow : public BaseWindow<UIHomeFrame> {
public:
    static constexpr const char* kStarImage = "<img src='ui://Home/Home_image_Star'> ";
    static constexpr const char* kReadyColor = "#6ce65c";
    static constexpr const char* kNormalColor = "#ffffff";

    explicit HomeWindow(const WinArgs& values);
    ~HomeWindow() override;

    // The star-box card's text for a stock and the next box's need (-1: every box opened).
    static std::string StarBoxLabel(int stars, int need);
    void RefreshStarBox();
    // One frame of the per-frame work: puzzle time left and the two red dots.
    void Tick();

protected:
    void OnInit() override;
    void OnShown() override;
    void OnHide() override;
    void Dispose() override;

private:
    void StopTicker();
    int ticker_ = 0;
};

} // namespace kb
