/*
 * Fills the shop window with a bar of the player's item counts and a list of packs grouped by
 * type, and starts a purchase when a pack's button is tapped. The rows are built from ShopMgr's
 * entries, the counts from UserDataMgr. Two messages drive later updates: an item change redraws
 * the counts, while a granted reward is flown into the bar and the pack rows are then rebuilt.
 * Closing goes back to the home screen unless the shop was opened from within a game.
 */
#include "screens/shop/ShopMainWindow.h"

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/WindowArgs.h"
#include "defs/WindowId.h"
#include "defs/platform/AdService.h"
#include "rules/player/UserDataMgr.h"
#include "rules/shop/ShopMgr.h"
#include "screens/player/FlyObjMgr.h"
#include "shell/CommonWindows.h"
#include "shell/ExtendGObject.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace kb {

namespace {
// "×4", or "×4  ×2" for a pack of two kinds: what the pack gives, in any language.
std::string AmountText(const std::vector<RewardInfo>& rewards) {
    std::string out;
    for (const RewardInfo& r : rewards) {
        // The gap goes in before the second and later amounts, so a single reward has no stray
        // spaces and an empty list gives an empty string.
        if (!out.empty())
            out += "  ";
        out += "\u00d7" + std::to_string(static_cast<long long>(r.val));
    }
    return out;
}
} // namespace

ShopMainWindow::ShopMainWindow(const WinArgs& values) {
    isInGame = values.Get<ShopMainArgs>().isInGame;
}

void ShopMainWindow::Install() {
    PackageBinders::Add("Shop", &ShopBinder::BindAll);
    Kestro::app().Get<WindowManager>().SetWindowClass<ShopMainWindow>(WindowId::ShopMain);
}

void ShopMainWindow::OnInit() {
    BaseWindow::OnInit();
    // Without content the setup stops here, before any listener is added; the null checks in the
    // other methods cover the same case.
    if (!uiPanel) {
        Kestro::LogUtil::LogError("ShopMainWindow: no ShopMainFrame content; the Shop package is not loaded");
        return;
    }
    if (uiPanel->topGroup) {
        _itemList = uiPanel->topGroup->itemList;
        ExtendGObject::SetOnClick(uiPanel->topGroup->CloseBtn, page, [this] { OnClose(); });
    }
    RefreshItems();
    RefreshList();
    AddMessageListener<MsgType::ITEM_CHANGE>([this] { RefreshItems(); });
    AddMessageListener<MsgType::FLY_REWARD>([this](const MsgFlyReward& m) { OnFlyReward(m); });
    FitTopSafeArea(uiPanel->topGroup);
}

void ShopMainWindow::OnShown() {
    BaseWindow::OnShown();
    if (uiPanel && uiPanel->shopList && Kestro::app().adService.Get().IsBannerShowing())
        uiPanel->shopList->SetHeight(uiPanel->shopList->height() - kBannerShrink);
}

void ShopMainWindow::RefreshItems() {
    if (!_itemList)
        return;
    auto& user = Kestro::app().Get<UserDataMgr>();
    _itemList->SetInfo({RewardInfo::New(ItemType::BlockRotate, static_cast<int32_t>(user.BlockRotate())),
                        RewardInfo::New(ItemType::Magnet, static_cast<int32_t>(user.Magnet()))});
}

void ShopMainWindow::RefreshList() {
    ui::GList* list = uiPanel ? uiPanel->shopList : nullptr;
    if (!list)
        return;
    // Old rows go back to the pool first, so a repeated refresh replaces the list instead of
    // appending to it.
    list->RemoveChildrenToPool();
    for (const auto& [type, entries] : Kestro::app().Get<ShopMgr>().ShopInfos()) {
        std::string name(ToString(type));
        if (auto* title = dynamic_cast<UIshopGroupTitle*>(list->AddItemFromPool(UIshopGroupTitle::URL))) {
            SetText(title->txtTitle, "SHOP_TITLE_" + name);
            SetText(title->txtInfo, "SHOP_DESC_" + name);
        }
        for (const auto& info : entries) {
            auto* item = dynamic_cast<UIshopItemNormal*>(list->AddItemFromPool(UIshopItemNormal::URL));
            if (!item)
                continue;
            const auto& cfg = info.shopCfg;
            // Set both ways on each pass, because a pooled row may still show the ribbon of the
            // pack it held before.
            if (item->onSaleGroup)
                item->onSaleGroup->SetVisible(!cfg.onsaletag().empty());
            SetText(item->txtOnSale, cfg.onsaletag());
            if (item->imgIcon)
                item->imgIcon->SetURL(cfg.iconurl() + "S");
            SetText(item->txtTitle, cfg.name());
            if (item->txtAmount) {
                item->txtAmount->SetText(AmountText(info.RewardInfos));
                // Beside the ribbon when there is one, under the name otherwise.
                item->txtAmount->SetX(cfg.onsaletag().empty() ? 260.0f : 480.0f);
            }
            if (ui::GButton* buy = item->btnBuy) {
                buy->SetText(kVideoIcon);
                buy->SetName("btnItem" + std::to_string(cfg.id()));
                // A pooled row keeps its old click: it is replaced, not added to.
                buy->ClearClick();
                // The click keeps the id and looks the entry up when tapped, so it holds no
                // reference into the shop data. If the id is no longer there, the tap does
                // nothing.
                int id = cfg.id();
                std::string source = page;
                ExtendGObject::SetOnClick(buy, page, [id, source] {
                    if (const ShopInfo* entry = Kestro::app().Get<ShopMgr>().Find(id))
                        Kestro::app().Get<ShopMgr>().StartPay(*entry, source, {});
                });
            }
        }
    }
}

void ShopMainWindow::OnFlyReward(const MsgFlyReward& msg) {
    const MsgFlyReward* m = &msg;
    if (!m)
        return;
    // Copied out of the message because the flight calls it later, when the message itself may be
    // gone.
    std::function<void()> finish = m->OnFlyFinish;
    Kestro::OwnerRef alive = life_.alive();
    auto rebuild = [this, alive] {
        if (!alive.expired())
            RefreshList();
    };
    auto kind = static_cast<ItemType>(m->rwType);
    ui::GObject* label = nullptr;
    // Just these two kinds have a place in the bar, matching what RefreshItems puts there. Others
    // leave label null.
    if (_itemList && (kind == ItemType::Magnet || kind == ItemType::BlockRotate)) {
        auto it = _itemList->itemDic.find(m->rwType);
        if (it != _itemList->itemDic.end())
            label = it->second;
    }
    // With nowhere to fly to, the sender's callback still runs, at once, so whatever waits on it
    // is not left hanging.
    if (!label) {
        if (finish)
            finish();
        rebuild();
        return;
    }
    auto* lc = label->As<ui::GComponent>();
    ui::GObject* icon = lc ? lc->GetChild("icon") : nullptr;
    ui::GObject* at = icon ? icon : label;
    // The target is the icon's centre in global coordinates: an icon 80 by 60 gives the local
    // point (40, 30) before conversion.
    ui::Vec2 to = at->LocalToGlobal({at->width() / 2, at->height() / 2});
    ui::ObjRef ref(label);
    Kestro::LogUtil::LogFormat("shop: {0} x{1} fly into the item bar", ToString(kind),
                               static_cast<int>(m->rwValue));
    Kestro::app().Get<FlyObjMgr>().FlyReward(
        m->rwType, static_cast<int>(m->rwValue), m->fromPos, Kestro::Vector3{to.x, to.y, 0}, 1, 0,
        [finish, rebuild] {
            // Runs even if the window has closed during the flight; only the rebuild depends on
            // the window being alive.
            if (finish)
                finish();
            rebuild();
        },
        [ref] {
            // The label can disappear while the reward is in the air, so the reference is tested
            // on landing.
            auto* c = ref.get() ? ref.get()->As<ui::GComponent>() : nullptr;
            if (ui::Transition* t = c ? c->GetTransition("fade") : nullptr)
                t->Play();
        });
}

void ShopMainWindow::OnClose() {
    // Read before Close so that no member is touched once the window may be gone.
    bool toHome = !isInGame;
    Close();
    if (toHome)
        WinTool::SwitchWindow("Home", WindowId::HOME);
}

} // namespace kb
