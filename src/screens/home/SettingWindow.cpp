/*
 * Connects the settings panel to the vibration, audio and language managers and sends the home and
 * restart requests of a running game. OnInit puts each switch in its manager's state, fills the
 * language list and then lets RefreshLabels derive the texts and icons from the panel itself. Each
 * click handler follows the same path: change the manager, copy its state to the switch, refresh
 * the labels. A language change refills the list and refreshes the labels again.
 */
#include "screens/home/SettingWindow.h"

#include "BuildSettings.h"

#include "defs/App.h"
#include "defs/WindowArgs.h"
#include "defs/platform/GamesServices.h"
#include "managers/audio/AudioManager.h"
#include "managers/audio/ShakeUtils.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/game/ScoreMgr.h"
#include "rules/lang/LangProxy.h"
#include "shell/CommonWindows.h"
#include "shell/ExtendGObject.h"
#include "shell/WindowManager.h"
#include "util/Message.h"

namespace kb {

SettingWindow::SettingWindow(const WinArgs& values) {
    // Read here because OnInit needs it to pick the page of the "InGame" controller.
    isInGame_ = values.Get<SettingArgs>().isInGame;
    fitType = FitType::Center;
    modal = true;
    fadeWhenShow = true;
}

void SettingWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    UISettingFrame& ui = *uiPanel;
    if (ui.InGame)
        ui.InGame->SetSelectedIndex(isInGame_ ? 1 : 0);

    ExtendGObject::SetOnClick(ui.btnRank, page, [] {
        platform::GamesServices::OpenRankUI(Kestro::app().Get<ScoreMgr>().LifeHighScore());
    });
    // The work sits in the last callback, next to the interstitial ad type, and the plain click
    // callback is left empty.
    ExtendGObject::SetOnClick(ui.btnHome, page, {}, AD_TYPE::Interstitial, [this] {
        Kestro::Message::Send<MsgType::Back2Home>(false);
        Close();
    });
    ExtendGObject::SetOnClick(ui.btnRestart, page, {}, AD_TYPE::Interstitial, [this] {
        // The dialog may be answered after this window has gone: close it by its instance id.
        std::string id = uuid();
        // The confirm callback captures only the copied id, not this, so it stays valid after the
        // window is destroyed. On confirmation this window is closed first, then the restart is
        // reported, then GAME_RESTART goes out.
        WinTool::ShowDialog(
            "func_txt_info", "LB_RESTART_HINT", DialogType::YesNo, "confirm",
            [id] {
                Kestro::app().Get<WindowManager>().Close(id);
                Kestro::app().Get<GameAnalyticsManager>().SendEventGameReStart();
                Kestro::Message::Send<MsgType::GAME_RESTART>();
            },
            "cancel", {}, "SETTING_RESTART");
    });

    if (ui.shakeSetting && ui.shakeSetting->btn) {
        ShakeUtils* shake = Kestro::app().Find<ShakeUtils>();
        // A manager that cannot be found shows its switch as off; the sound switch below does the
        // same.
        ui.shakeSetting->btn->SetSelected(shake && shake->IsEnable());
        ExtendGObject::SetOnClick(ui.shakeSetting->btn, page, [this] { OnShakeClick(); });
    }
    if (ui.soundSetting && ui.soundSetting->btn) {
        AudioManager* audio = Kestro::app().Find<AudioManager>();
        ui.soundSetting->btn->SetSelected(audio && !audio->IsMusicMuted());
        ExtendGObject::SetOnClick(ui.soundSetting->btn, page, [this] { OnSoundClick(); });
    }
    if (ui.langSetting && ui.langSetting->langSelector) {
        ui::GComboBox* sel = ui.langSetting->langSelector;
        sel->On(ui::EventType::Changed, [sel](ui::EventContext&) {
            const std::string code = sel->value();
            // An empty value names no language, so nothing is changed.
            if (!code.empty())
                Kestro::app().Get<LangProxy>().ChangeLanguage(code);
        });
        // Must come before RefreshLabels, which looks for the current language among the rows
        // filled here.
        FillLanguages();
    }
    RefreshLabels();
}

void SettingWindow::FillLanguages() {
    ui::GComboBox* sel = uiPanel && uiPanel->langSetting ? uiPanel->langSetting->langSelector : nullptr;
    if (!sel)
        return;
    // Items, values and icons are parallel lists: the same index must mean the same language in
    // all three, so they are cleared and filled together.
    sel->items.clear();
    sel->icons.clear();
    sel->values.clear();
    size_t row = 0;
    for (auto& [code, display] : Kestro::app().Get<LangProxy>().GetLangKeys()) {
        sel->items.push_back(display);
        sel->values.push_back(code);
        // Every second row gets the background: rows 1, 3 and 5 have it, rows 0, 2 and 4 have
        // none.
        sel->icons.push_back(row % 2 == 1 ? kLangRowBack : "");
        ++row;
    }
}

void SettingWindow::RefreshLabels() {
    if (!uiPanel)
        return;
    auto& lang = Kestro::app().Get<LangProxy>();
    // The state is taken from the button, not from the manager, so a caller has to set the
    // button's selection before calling RefreshLabels. A row missing from the panel is skipped.
    auto label = [&](UISettingSwitchRow* row, const char* iconOn, const char* iconOff) {
        if (!row || !row->btn)
            return;
        const bool on = row->btn->selected();
        row->btn->SetTitle(lang.getText(on ? "LB_SETTING_ON" : "LB_SETTING_OFF"));
        row->SetIcon(on ? iconOn : iconOff);
    };
    label(uiPanel->shakeSetting, "ui://Common/icon_haptics_on", "ui://Common/icon_haptics_off");
    label(uiPanel->soundSetting, "ui://Common/icon_sound_on", "ui://Common/icon_sound_off");

    // The links' buttons open their entries of the link table through the window framework (their
    // custom data); the version follows the language.
    if (uiPanel->txtVersion)
        uiPanel->txtVersion->SetText(
            lang.getText("LB_SETTING_VERSION", LangProxy::Replaces{{"val", build::kAppVersion}}));

    ui::GComboBox* sel = uiPanel->langSetting ? uiPanel->langSetting->langSelector : nullptr;
    if (!sel)
        return;
    // The row whose text is the current language's display text.
    std::string current;
    for (auto& [code, display] : lang.GetLangKeys())
        if (code == lang.currentLang())
            current = display;
    // Stays -1, meaning no row is selected, when no item matches. The loop does not stop at a
    // match, so with two equal texts the last row wins.
    int index = -1;
    for (size_t i = 0; i < sel->items.size(); ++i)
        if (sel->items[i] == current)
            index = static_cast<int>(i);
    sel->SetSelectedIndex(index);
}

void SettingWindow::OnlanguageChanged() {
    BaseWindow::OnlanguageChanged();
    // The rows are rebuilt first, since RefreshLabels compares their texts with the current
    // language's display text.
    FillLanguages();
    RefreshLabels();
}

void SettingWindow::OnShakeClick() {
    ShakeUtils* shake = Kestro::app().Find<ShakeUtils>();
    if (!shake) // the app is quitting
        return;
    shake->SetIsEnable(!shake->IsEnable());
    // The sample vibration is given only when the switch has just been turned on.
    if (shake->IsEnable())
        shake->Shake();
    // No null checks are needed on this path: OnInit attaches the handler only when the row and
    // its button exist.
    uiPanel->shakeSetting->btn->SetSelected(shake->IsEnable());
    RefreshLabels();
}

void SettingWindow::OnSoundClick() {
    AudioManager* audio = Kestro::app().Find<AudioManager>();
    if (!audio) // the app is quitting
        return;
    // One switch for both: music follows, and the click sound plays when sounds come back on.
    audio->ToggleMusic();
    audio->ToggleSound();
    // The music's mute state alone decides what the switch shows, as in OnInit.
    uiPanel->soundSetting->btn->SetSelected(!audio->IsMusicMuted());
    RefreshLabels();
}

} // namespace kb
