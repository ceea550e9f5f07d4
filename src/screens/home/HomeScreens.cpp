/*
 * Hands the two binders, three window classes and a reward hook to shared registries, keeping no
 * state of its own.
 */
#include "screens/home/HomeScreens.h"

#include "defs/App.h"
#include "screens/home/HomeUI.h"
#include "screens/home/HomeWindow.h"
#include "screens/home/IDFAWindow.h"
#include "screens/home/SettingWindow.h"
#include "shell/ExtendGObject.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"

namespace kb {

void HomeScreens::Install() {
    PackageBinders::Add("Home", HomeBinder::BindAll);
    PackageBinders::Add("Common", HomeCommonBinder::BindAll);
    auto& wm = Kestro::app().Get<WindowManager>();
    wm.SetWindowClass<HomeWindow>(WindowId::HOME);
    wm.SetWindowClass<SettingWindow>(WindowId::SETTING);
    wm.SetWindowClass<IDFAWindow>(WindowId::IDFA);
    // The lambda captures nothing, so the stored hook stays valid after this call returns and
    // holds no window.
    ExtendGObject::SetAfterRewardHook([] { IDFAWindow::Show(); });
}

} // namespace kb
