/*
 * Turns a number of cleared lines into a sound and, from two lines up, a banner animation.
 * ShowCombo handles the cases without a banner first, then prepares the banner component, clears
 * out older banners and hands onFinish to the new animation. The name given to an animation is
 * what lets the next call find and remove it.
 */
#include "screens/player/ComboBanner.h"

#include <algorithm>

#include "platform/ui/Controller.h"
#include "platform/ui/Transition.h"
#include "screens/player/SkeletalAnimUtils.h"
#include "shell/WindowExtend.h"
#include "util/LogUtil.h"

namespace kb {

// Counts outside the range use the nearest banner: 12 lines give "comCombo10", 1 line gives
// "comCombo2".
std::string ComboBanner::BannerItem(int lines) {
    return "comCombo" + std::to_string(std::clamp(lines, 2, kMaxBanner));
}

// From four lines on the sound stays the same: 3 gives "clean_3", 6 gives "clean_4".
std::string ComboBanner::SoundName(int lines) {
    return "clean_" + std::to_string(std::clamp(lines, 1, 4));
}

void ComboBanner::ShowCombo(ui::GComponent* comboUI, int lines, std::function<void()> onFinish) {
    // Nothing was cleared, so there is no sound either, but the caller's follow-up still runs.
    if (lines < 1) {
        if (onFinish)
            onFinish();
        return;
    }
    WindowExtend::PlaySound(SoundName(lines));
    if (lines < 2 || !comboUI) {
        if (lines >= 2)
            Kestro::LogUtil::LogError("@ComboBanner no banner component to show the combo in");
        if (onFinish)
            onFinish();
        return;
    }
    comboUI->SetVisible(true);
    comboUI->SetTouchable(false);
    if (ui::Controller* combo = comboUI->GetController("combo")) {
        // Pages are indexed by the line count itself, so showing 10 lines takes at least 11 pages.
        // Without such a page the controller keeps its current one and the banner is still shown.
        if (lines < combo->pageCount())
            combo->SetSelectedIndex(lines);
        else
            Kestro::LogUtil::LogWarningFormat("@ComboBanner controller combo has no page {0}", lines);
    }
    if (ui::Transition* show = comboUI->GetTransition("show"))
        show->Stop();
    // A banner still on screen from the drop before gives way to the new one.
    for (int i = comboUI->numChildren() - 1; i >= 0; --i) {
        ui::GObject* child = comboUI->GetChildAt(i);
        if (child->name().rfind("comCombo", 0) == 0)
            child->Dispose();
    }
    const std::string item = BannerItem(lines);
    if (ui::GComponent* anim =
            SkeletalAnimUtils::ShowAnim(item, {}, comboUI, false, 1, std::move(onFinish), true))
        anim->SetName(item);
}

} // namespace kb
