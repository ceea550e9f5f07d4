#include "shell/ReturnKeyControl.h"

#include "defs/WinTool.h"
#include "defs/platform/AdService.h"
#include "defs/platform/PlatformScreen.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "util/LogUtil.h"

namespace kb {

void ReturnKeyControl::Update() {
    Check();
}

void ReturnKeyControl::Check() {
    if (!engine::Input::GetKeyDown(engine::kKeyBack))
        return;
    if (platform::AdService::Get().IsShowingAd())
        return;
    // A platform screen over the game takes the key (it closes, the game stays as it was).
    if (platform::PlatformScreen::Back()) {
        Kestro::LogUtil::Log("ReturnKeyControl: back closed the platform screen");
        return;
    }
    if (pending_)
        return;
    if (taker_ && taker_())
        return;
    pending_ = true;
    WinTool::ShowDialog(
        "func_txt_info", "keyBack_info", DialogType::YesNo, "confirm",
        [] {
            Kestro::LogUtil::Log("ReturnKeyControl: the player chose to quit");
            engine::Application::Quit();
        },
        "cancel", [] { pending_ = false; }, "DIALOG_EXIT");
}

} // namespace kb
