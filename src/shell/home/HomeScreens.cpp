/*
 * Binds the home, setting and IDFA window classes to their ids, which must be registered first
 * because SetWindowClass refuses an unknown id; the package binders may be added before or after
 * their packages are registered.
 */
#include "shell/home/HomeScreens.h"

#include "defs/App.h"
#include "shell/ExtendGObject.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "shell/home/HomeUI.h"
#include "shell/home/HomeWindow.h"
#include "shell/home/IDFAWindow.h"
#include "shell/home/SettingWindow.h"

namespace kb {

void HomeScreens::Install() {
    PackageBinders::Add("Home", HomeBinder::BindAll);
    PackageBinders::Add("Common", HomeCommonBinder::BindAll);
    auto& wm = Kestro::app().Get<WindowManager>();
    wm.SetWindowClass<HomeWindow>(WindowId::HOME);
    wm.SetWindowClass<SettingWindow>(WindowId::SETTING);
    wm.SetWindowClass<IDFAWindow>(WindowId::IDFA);
    ExtendGObject::SetAfterRewardHook([] { IDFAWindow::Show(); });
}

} // namespace kb
