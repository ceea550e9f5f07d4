/*
 * Declares typed views of the shop screen's components, so window code reaches children through
 * fields instead of looking up names. The main frame holds the list and the top bar; the title and
 * item classes are components of their own, created from their URLs. ShopBinder registers the four
 * classes under those URLs.
 */
#pragma once
// Binding classes of the "Shop" package and its binder.
#include "platform/ui/GComponent.h"
#include "platform/ui/Widgets.h"
#include "screens/player/PlayerUI.h"

namespace kb {

class UIshopTop : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Shop/shopTop";
    // Null until OnConstruct has run, like the child pointers of the other classes here.
    ui::GButton* CloseBtn = nullptr;
    UIrewardItemList* itemList = nullptr;

protected:
    void OnConstruct() override;
};

class UIShopMainFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Shop/ShopMainFrame";
    ui::GList* shopList = nullptr;
    UIshopTop* topGroup = nullptr;

protected:
    void OnConstruct() override;
};

class UIshopGroupTitle : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Shop/shopGroupTitle";
    ui::GLoader* bg = nullptr;
    ui::GObject* txtTitle = nullptr;
    ui::GObject* txtInfo = nullptr;

protected:
    void OnConstruct() override;
};

class UIshopItemNormal : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Shop/shopItemNormal";
    ui::GLoader* imgIcon = nullptr;
    ui::GObject* txtTitle = nullptr;
    ui::GButton* btnBuy = nullptr;
    ui::GObject* txtOnSale = nullptr;
    ui::GObject* onSaleGroup = nullptr;
    ui::GObject* txtAmount = nullptr;

protected:
    void OnConstruct() override;
};

class ShopBinder {
public:
    static void BindAll();
};

} // namespace kb
