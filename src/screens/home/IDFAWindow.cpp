/*
 * Decides whether the ad-tracking prompt is due, records that it was asked, and leads the player
 * from its button to the device settings.
 */
#include "screens/home/IDFAWindow.h"

#include "defs/App.h"
#include "defs/platform/AdTracking.h"
#include "rules/player/UserDataMgr.h"
#include "shell/ExtendGObject.h"

namespace kb {

IDFAWindow::IDFAWindow(const WinArgs&) {
    fitType = FitType::Center;
    modal = true;
    fadeWhenShow = true;
    fadeWhenHide = true;
}

bool IDFAWindow::Show() {
    if (!platform::AdTracking::IsTrackingLimited())
        return false;
    auto& user = Kestro::app().Get<UserDataMgr>();
    if (user.Prefs().hasAskIdfa)
        return false;
    // Marked and saved before the window opens, so later calls stop at the check above. A player
    // whose tracking is not limited returns earlier, unmarked, and can still be asked later.
    user.Prefs().hasAskIdfa = true;
    user.Save(false);
    WinTool::OpenWindow(WindowId::IDFA);
    return true;
}

void IDFAWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    ExtendGObject::SetOnClick(uiPanel->btnCenter, page, [this] {
        Close();
        platform::AdTracking::OpenIDFASetting();
    });
    ExtendGObject::SetOnClick(uiPanel->btnNo, page, [this] { Close(); });
}

} // namespace kb
