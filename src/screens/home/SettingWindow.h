#pragma once
// The settings window: vibration and sound switches, the language, the leaderboard and, when opened
// from a game, home and restart. Modal, centred, scales in. Values: (bool isInGame).
#include <string>

#include "defs/WinTool.h"
#include "screens/home/HomeUI.h"
#include "shell/BaseWindow.h"

namespace kb {

class SettingWindow : public BaseWindow<UISettingFrame> {
public:
    static constexpr const char* kLangRowBack = "ui://Common/Setting_image_LanguageBack";

    explicit SettingWindow(const WinArgs& values);
    bool isInGame() const { return isInGame_; }

    // Switch titles and icons from the current states, and the language row from the current language.
    void RefreshLabels();
    void OnlanguageChanged() override;

protected:
    void OnInit() override;

private:
    void FillLanguages();
    void OnShakeClick();
    void OnSoundClick();
    void OnRestartConfirmed();
    bool isInGame_ = false;
};

} // namespace kb
