/*
 * Ties the shop's component classes to their package URLs and fills their child pointers. BindAll
 * has to run before a shop component is created, since the factory picks the class by URL at
 * creation; OnConstruct then looks the children up by name.
 */
#include "screens/shop/ShopUI.h"

#include "platform/ui/Binding.h"
#include "platform/ui/UIPackage.h"

namespace kb {
using ui::Child;

void UIshopTop::OnConstruct() {
    // BaseWindowCore::WalkChildren matches this child's name in any letter case and makes a click
    // on it close the window.
    CloseBtn = Child<ui::GButton>(this, "CloseBtn");
    itemList = Child<UIrewardItemList>(this, "itemList");
}

void UIShopMainFrame::OnConstruct() {
    shopList = Child<ui::GList>(this, "shopList");
    topGroup = Child<UIshopTop>(this, "topGroup");
}

void UIshopGroupTitle::OnConstruct() {
    bg = Child<ui::GLoader>(this, "bg");
    txtTitle = Child<ui::GObject>(this, "txtTitle");
    txtInfo = Child<ui::GObject>(this, "txtInfo");
}

void UIshopItemNormal::OnConstruct() {
    imgIcon = Child<ui::GLoader>(this, "imgIcon");
    txtTitle = Child<ui::GObject>(this, "txtTitle");
    btnBuy = Child<ui::GButton>(this, "btnBuy");
    txtOnSale = Child<ui::GObject>(this, "txtOnSale");
    onSaleGroup = Child<ui::GObject>(this, "onSaleGroup");
    txtAmount = Child<ui::GObject>(this, "txtAmount");
}

void ShopBinder::BindAll() {
    ui::UIObjectFactory::SetExtension<UIShopMainFrame>(UIShopMainFrame::URL);
    ui::UIObjectFactory::SetExtension<UIshopTop>(UIshopTop::URL);
    ui::UIObjectFactory::SetExtension<UIshopGroupTitle>(UIshopGroupTitle::URL);
    ui::UIObjectFactory::SetExtension<UIshopItemNormal>(UIshopItemNormal::URL);
}

} // namespace kb
