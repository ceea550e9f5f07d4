#pragma once
// Binding classes of the reward components of the "Common" package, the item icon addresses, and the
// module's start-up wiring.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "platform/ui/Controller.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/Transition.h"
#include "platform/ui/Widgets.h"
#include "shell/CommonUI.h"

namespace kb {

// "ui://Common/Icon_{type}" or "ui://Common/Icon_{type}_big"; an unknown kind gets the address of the
// number ("Icon_7"), which the toolkit reports missing where it is shown.
std::string GetItemIconUIUrl(int itemType, bool isBig);
inline std::string GetItemIconUIUrl(ItemType itemType, bool isBig) {
    return GetItemIconUIUrl(static_cast<int>(itemType), isBig);
}

class UIrewardItem : public ui::GLabel {
public:
    static constexpr const char* URL = "ui://Common/rewardItem";
    ui::Transition* fade = nullptr;

protected:
    void OnConstruct() override;
};

// A row of reward labels. itemDic tells screens where a reward of a kind is shown, so they can fly it
// from there (the last label of a kind wins).
class UIrewardItemList : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/rewardItemList";
    static UIrewardItemList* CreateInstance() {
        return CreateBound<UIrewardItemList>("Common", "rewardItemList");
    }
    ui::GList* rwList = nullptr;
    std::map<int, ui::GObject*> itemDic;

    void SetInfo(const std::vector<RewardInfo>& rewardInfos);

protected:
    void OnConstruct() override;
};

class UIRewardFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/RewardFrame";
    static UIRewardFrame* CreateInstance() { return CreateBound<UIRewardFrame>("Common", "RewardFrame"); }
    ui::GObject* txtTitle = nullptr;
    UIrewardItemList* rwList = nullptr;
    ui::GObject* topGroup = nullptr;
    ui::GLoader* packIcon = nullptr;
    ui::GButton* btnRecieve = nullptr;
    ui::Transition* show = nullptr;
    ui::Transition* init = nullptr;

protected:
    void OnConstruct() override;
};

class UIFlyIcon : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/FlyIcon";
    static UIFlyIcon* CreateInstance() { return CreateBound<UIFlyIcon>("Common", "FlyIcon"); }
    ui::GLoader* icon = nullptr;
    ui::Transition* fadeIn = nullptr;

protected:
    void OnConstruct() override;
};

class PlayerUI {
public:
    // The animation package and the bundle it ships in.
    static constexpr const char* kAnimPackage = "Anim";
    static constexpr const char* kAnimBundle = "anim";

    // Registers the binders of the reward components with the toolkit (through the Common package's
    // binder list).
    static void BindAll();
    // The tip of rewards owed from an earlier run that no window could show, paid at once.
    static constexpr const char* kOwedPaidTip = "TIP_OWED_REWARDS_PAID";

    // Start-up, after WinTool::RegisterWindows: binds RewardWindow, ScoreWindow and TestBlockWindow to
    // their window ids and gives UserDataMgr the reward window (the star box opens it) and the
    // presenter of rewards still owed at start. Once per run.
    static void Init();
    // Rewards owed at start-up: each opens its reward window over the run's first screen (home or a
    // game); one that cannot be shown is paid at once, with a tip.
    static void PresentOwed(std::vector<int64_t> owedIds);
    // Loads the animation package from its bundle (once; later calls wait for the first). onComplete
    // runs in every case; a package that cannot be loaded is logged.
    static void LoadAnimPackage(std::function<void()> onComplete);
};

} // namespace kb
