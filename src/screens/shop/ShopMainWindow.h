#pragma once
// The shop window: the player's rotate and magnet stocks in the top bar, the entries under a title per
// shop type, a video button per entry; rewards fly into the bar. Values: (bool isInGame): closing it
// returns to the game instead of the home screen.
#include <memory>

#include "defs/WinTool.h"
#include "screens/shop/ShopUI.h"
#include "shell/BaseWindow.h"
#include "util/LifeToken.h"

namespace kb {

class ShopMainWindow : public BaseWindow<UIShopMainFrame> {
public:
    static constexpr const char* kVideoIcon = "<img src='ui://Common/Normal_image_ADSPlay'>";
    static constexpr float kBannerShrink = 200;

    explicit ShopMainWindow(const WinArgs& values);
    bool isInGame = false;

    // The item bar from the current stocks, and the list from the shop's entries.
    void RefreshItems();
    void RefreshList();
    // Installs the window class and the package binder.
    static void Install();

protected:
    void OnInit() override;
    void OnShown() override;

private:
    void OnFlyReward(const MsgFlyReward& msg);
    void OnClose();
    UIrewardItemList* _itemList = nullptr;
    Kestro::LifeToken life_; // what the callbacks that capture this check
};

} // namespace kb
