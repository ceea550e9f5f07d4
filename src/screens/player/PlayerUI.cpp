/*
 * Binds the reward components, registers the player's windows and makes sure that owed rewards are
 * either shown or paid. Init sets up the routes: the reward-window callback serves a single owed
 * reward during play, and PresentOwed serves those handed over as a list. Both try RewardWindow
 * first and fall back to PayOwed when it cannot be shown. LoadAnimPackage stands apart and loads
 * the animation package on request.
 */
#include "screens/player/PlayerUI.h"

#include <memory>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "platform/engine/AssetBundleUtils.h"
#include "platform/ui/Binding.h"
#include "platform/ui/UIBundle.h"
#include "platform/ui/UIPackage.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/UserDataMgr.h"
#include "screens/player/RewardWindow.h"
#include "screens/player/ScoreWindow.h"
#include "screens/player/TestBlockWindow.h"
#include "shell/ReturnKeyControl.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace kb {
namespace {
using ui::Child;
using ui::Trans;
} // namespace

std::string GetItemIconUIUrl(int itemType, bool isBig) {
    std::string_view name = ToString(static_cast<ItemType>(itemType));
    // Appended piece by piece: GCC 12 misreads the chained operator+ here as an overlapping copy.
    std::string url = "ui://Common/Icon_";
    if (name.empty())
        url.append(std::to_string(itemType));
    else
        url.append(name);
    if (isBig)
        url.append("_big");
    return url;
}

void UIrewardItem::OnConstruct() {
    fade = GetTransition("fade");
}

void UIrewardItemList::OnConstruct() {
    rwList = Child<ui::GList>(this, "rwList");
}

void UIrewardItemList::SetInfo(const std::vector<RewardInfo>& rewardInfos) {
    // Emptied before the old items return to the pool, so the map does not keep pointing at items
    // that may be reused for other rewards.
    itemDic.clear();
    if (!rwList)
        return;
    rwList->RemoveChildrenToPool();
    float width = 0;
    for (const RewardInfo& rw : rewardInfos) {
        ui::GObject* item = rwList->AddItemFromPool();
        if (!item) {
            Kestro::LogUtil::LogError("@UIrewardItemList the list has no item to show a reward with");
            continue;
        }
        // Keyed by type: two rewards of the same type both appear in the list, but the map keeps
        // only the later item.
        itemDic[rw.type] = item;
        item->SetIcon(GetItemIconUIUrl(rw.type, false));
        std::string amount = "x";
        amount.append(std::to_string(rw.val));
        item->SetText(amount);
        if (auto* label = item->As<UIrewardItem>(); label && label->fade)
            label->fade->Play();
        width += item->width();
    }
    // Counts the items really added, so a reward that got no item leaves no gap. Three items 100
    // wide with a gap of 10 make 320.
    const int n = rwList->numItems();
    if (n > 1)
        width += rwList->columnGap * static_cast<float>(n - 1);
    rwList->SetWidth(width);
    rwList->ArrangeItems();
    // The component takes the list's width, so whatever positions it works with the real extent of
    // the rewards.
    SetWidth(width);
}

void UIRewardFrame::OnConstruct() {
    txtTitle = Child<ui::GObject>(this, "txtTitle");
    rwList = Child<UIrewardItemList>(this, "rwList");
    topGroup = Child<ui::GObject>(this, "topGroup");
    packIcon = Child<ui::GLoader>(this, "packIcon");
    btnRecieve = Child<ui::GButton>(this, "btnRecieve");
    show = Trans(this, "show");
    init = Trans(this, "init");
}

void UIFlyIcon::OnConstruct() {
    icon = Child<ui::GLoader>(this, "icon");
    fadeIn = Trans(this, "fadeIn");
}

// The factory has to know these classes before the components are created, otherwise the objects
// would not be of the types that the Child lookups and FlyIcon creation expect.
void PlayerUI::BindAll() {
    ui::UIObjectFactory::SetExtension<UIrewardItem>(UIrewardItem::URL);
    ui::UIObjectFactory::SetExtension<UIrewardItemList>(UIrewardItemList::URL);
    ui::UIObjectFactory::SetExtension<UIRewardFrame>(UIRewardFrame::URL);
    ui::UIObjectFactory::SetExtension<UIFlyIcon>(UIFlyIcon::URL);
}

void PlayerUI::Init() {
    PackageBinders::Add("Common", &PlayerUI::BindAll);
    WindowManager& wm = Kestro::app().Get<WindowManager>();
    wm.SetWindowClass<RewardWindow>(WindowId::RewardGet);
    wm.SetWindowClass<ScoreWindow>(WindowId::HIGH_SCORE);
    wm.SetWindowClass<TestBlockWindow>(WindowId::TEST_BLOCK);
    Kestro::app().Get<UserDataMgr>().SetRewardWindow([](int64_t owedId, std::function<void()> onFinish) {
        // onFinish is not moved into the call, so it is still available for the fallback below,
        // where the reward is paid first and the caller then goes on.
        if (!RewardWindow::ShowOwed(owedId, onFinish)) {
            Kestro::LogUtil::LogError(
                "@PlayerUI the reward window cannot be shown; the rewards are paid at once");
            Kestro::app().Get<UserDataMgr>().PayOwed(owedId);
            if (onFinish)
                onFinish();
        }
    });
    Kestro::app().Get<UserDataMgr>().SetOwedPresenter(&PlayerUI::PresentOwed);
    Kestro::app().backTaker = &RewardWindow::ReceiveTopmost;
}

void PlayerUI::PresentOwed(std::vector<int64_t> owedIds) {
    // Shown over the first screen of the run (home, or a game for a player still in the tutorial); the
    // start-up screens before it would cover the window.
    static const char kTag[] = "owedRewards";
    // Shared, so the listener can empty the list through its captured pointer.
    auto pending = std::make_shared<std::vector<int64_t>>(std::move(owedIds));
    Kestro::Message::AddListener<MsgType::OPEN_UI>(kTag, kTag, [pending](const MsgWindowsChange& m) {
        if (m.windowId != WindowId::HOME && m.windowId != WindowId::GAME &&
            m.windowId != WindowId::PuzzleGame)
            return;
        // The ids are moved to a local and the listener is removed before any window opens. A
        // further OPEN_UI then cannot present the same rewards twice, and the loop does not depend
        // on the listener's captures.
        const std::vector<int64_t> ids = std::move(*pending);
        pending->clear();
        Kestro::Message::RemoveListener<MsgType::OPEN_UI>(kTag, kTag);
        bool paidAtOnce = false;
        for (int64_t id : ids)
            if (!RewardWindow::ShowOwed(id, nullptr))
                paidAtOnce = Kestro::app().Get<UserDataMgr>().PayOwed(id) || paidAtOnce;
        // One tip covers all the rewards paid this way, however many there were.
        if (paidAtOnce)
            WinTool::ShowTips(Kestro::app().Get<LangProxy>().getText(kOwedPaidTip), 2);
    });
}

void PlayerUI::LoadAnimPackage(std::function<void()> onComplete) {
    if (ui::UIPackage::GetByName(kAnimPackage)) {
        if (onComplete)
            onComplete();
        return;
    }
    Kestro::AssetBundleUtils::GetBundleAsync(
        kAnimBundle, [onComplete = std::move(onComplete)](std::shared_ptr<engine::AssetBundle> bundle) {
            // Checked again because another call may have added the package while this bundle was
            // loading.
            if (!ui::UIPackage::GetByName(kAnimPackage)) {
                if (!bundle)
                    Kestro::LogUtil::LogErrorFormat("@PlayerUI bundle {0} of package {1} could not be loaded",
                                                    kAnimBundle, kAnimPackage);
                else if (!ui::AddPackageFromBundle(kAnimPackage, *bundle))
                    Kestro::LogUtil::LogErrorFormat("@PlayerUI package {0} could not be read from bundle {1}",
                                                    kAnimPackage, kAnimBundle);
            }
            // Runs after a failure too, so the caller is never left waiting but cannot take it as
            // proof that the package is there.
            if (onComplete)
                onComplete();
        });
}

} // namespace kb
