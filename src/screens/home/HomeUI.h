#pragma once
// Binding classes of the home screen ("Home" package) and of the "Common" components the home screen,
// the settings window and the ad-tracking prompt show, with the two binders that register them.
#include <string>

#include "platform/ui/Controller.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/Widgets.h"
#include "shell/CommonUI.h"

namespace kb {

enum class RedType : int { None = 0, Puzzle = 1, StarBox = 2 };
// The kind named by a red dot's design-time text; None for anything else.
RedType ParseRedType(const std::string& text);

// Red dot with a count ("Common"/"ComRedHint"). Tick() is driven every frame by the window showing it.
class UIComRedHint : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/ComRedHint";
    ui::Controller* redShow = nullptr;
    ui::GObject* txtRed = nullptr;
    ui::GObject* redGroup = nullptr;
    ui::GObject* txtType = nullptr;

    RedType kind() const { return kind_; }
    int value() const { return value_; }
    bool initialised() const { return inited_; }
    // First call reads the kind from "txtType"; every call recomputes the value and updates the dot
    // when it changed.
    void Tick();
    // What the dot would count now for a kind.
    static int ComputeValue(RedType kind);

    // A holder sets the kind through the dot's text (a gearText on the instance).
    std::string text() const override;
    void SetText(const std::string& t) override;

protected:
    void OnConstruct() override;

private:
    RedType kind_ = RedType::None;
    int value_ = -1;
    bool inited_ = false;
};

// A home-screen card ("Home"/"HomeActiveItem"): a button with "info" and the red dot "redCheck".
class UIHomeActiveItem : public ui::GButton {
public:
    static constexpr const char* URL = "ui://Home/HomeActiveItem";
    ui::Controller* redShow = nullptr;
    ui::GObject* info = nullptr;
    UIComRedHint* redCheck = nullptr;

protected:
    void OnConstruct() override;
};

class UIhome_select_mode : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Home/home_select_mode";
    ui::Controller* mode = nullptr; // page 0 normal, 1 hard
    ui::GButton* btnNormal = nullptr;
    ui::GButton* btnHell = nullptr;

protected:
    void OnConstruct() override;
};

class UIHomeFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Home/HomeFrame";
    ui::Controller* HasSelectMode = nullptr;
    ui::GButton* BtnPlay = nullptr;
    ui::GButton* BtnSetting = nullptr;
    ui::GButton* BtnShop = nullptr;
    ui::GButton* BtnRank = nullptr;
    UIhome_select_mode* BtnSelectMode = nullptr;
    ui::GObject* centerGroup = nullptr;
    ui::GObject* bottomGroup = nullptr;
    UIHomeActiveItem* ItemChest = nullptr;    // may be absent
    UIHomeActiveItem* ItemChalleng = nullptr; // may be absent

protected:
    void OnConstruct() override;
};

// A settings row: a label whose icon shows the state and whose "btn" is the switch.
class UISettingSwitchRow : public ui::GLabel {
public:
    static constexpr const char* URL = "ui://Common/SettingSwitchRow";
    ui::GButton* btn = nullptr;

protected:
    void OnConstruct() override;
};

class UISettingLangRow : public ui::GLabel {
public:
    static constexpr const char* URL = "ui://Common/SettingLangRow";
    ui::GComboBox* langSelector = nullptr;

protected:
    void OnConstruct() override;
};

class UISettingFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/SettingFrame";
    ui::Controller* InGame = nullptr;
    ui::GButton* btnRank = nullptr;
    ui::GButton* btnHome = nullptr;
    ui::GButton* btnRestart = nullptr;
    UISettingSwitchRow* shakeSetting = nullptr;
    UISettingSwitchRow* soundSetting = nullptr;
    UISettingLangRow* langSetting = nullptr;
    ui::GButton* btnTerms = nullptr;
    ui::GButton* btnPrivacy = nullptr;
    ui::GObject* txtVersion = nullptr;

protected:
    void OnConstruct() override;
};

class UIIDFAFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/IDFAFrame";
    ui::GObject* bgContent = nullptr;
    ui::GObject* txtContent = nullptr;
    ui::GButton* btnCenter = nullptr;
    ui::GButton* btnNo = nullptr;

protected:
    void OnConstruct() override;
};

class HomeBinder {
public:
    static void BindAll();
};

// The Common components of the screens above; run with the Common package's own binder.
class HomeCommonBinder {
public:
    static void BindAll();
};

} // namespace kb
