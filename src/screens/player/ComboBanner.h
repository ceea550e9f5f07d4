#pragma once
// The banner and sound for several lines cleared by one drop. The game screen's board view calls
// ShowCombo with its banner component "comboUI" (controller "combo", transition "show").
#include <functional>
#include <string>

#include "platform/ui/GComponent.h"

namespace kb {

class ComboBanner {
public:
    // Banner items "comCombo2" ... "comCombo10" exist in the animation package; more lines than that
    // show the last one.
    static constexpr int kMaxBanner = 10;
    // "comCombo" + lines, for the lines that have a banner item.
    static std::string BannerItem(int lines);
    // "clean_1" ... "clean_4".
    static std::string SoundName(int lines);

    // lines > 1: shows the banner (page `lines` of "combo", the "show" transition stopped) with the
    // banner animation centred in it; onFinish runs when that animation completes, and the animation
    // then disposes itself. Every call plays the clean sound. When no banner is shown (one line, no
    // banner component) onFinish runs at once, so a caller waiting for it goes on.
    static void ShowCombo(ui::GComponent* comboUI, int lines, std::function<void()> onFinish);
};

} // namespace kb
