// The shop window: its list built from the shipped "shops" table under a title per type, the item bar,
// the video buttons, reward flights into the bar, the banner's room and where closing goes.
#include <gtest/gtest.h>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/WindowArgs.h"
#include "defs/platform/AdService.h"
#include "platform/ui/UIPackage.h"
#include "rules/player/UserDataMgr.h"
#include "rules/shop/ShopMgr.h"
#include "screens/home/HomeTestSupport.h"
#include "screens/player/PlayerUI.h"
#include "screens/shop/ShopMainWindow.h"

namespace {

using kb::ShopMainWindow;
using kb::WindowId;

// Every video is watched to the end; the banner is up when asked.
class WatchedVideos : public kb::platform::NoAdService {
public:
    bool banner = false;
    int videos = 0;
    // Calls back before it returns, so whatever a bought video leads to starts inside the tap
    // itself. The failure callback has no name because this service never fails.
    void showVideo(const std::string&, std::function<void()> onSuccess, std::function<void()>,
                   const std::string&) override {
        ++videos;
        // Calling an empty std::function throws, so a request without a success action is only
        // counted.
        if (onSuccess)
            onSuccess();
    }
    bool IsBannerShowing() const override { return banner; }
};

// The fixture and the app share one ad service object, so a test can raise the banner or read the
// video count while the shop is using it.
class ShopWindowTest : public kbtest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs without the Shop
        // package.
        ASSERT_NE(kb::ui::UIPackage::AddPackage(kbtest::BuildDir() + "/ui/Shop"), nullptr);
        kb::PackageBinders::Add("Common", &kb::PlayerUI::BindAll);
        ShopMainWindow::Install();
        // Comes after Install and after the Common binder is added, so what those two register is
        // in place by now.
        kb::PackageBinders::RunFor("Shop");
        Kestro::app().Get<kb::ShopMgr>().Init();
        ads = std::make_shared<WatchedVideos>();
        Kestro::app().adService.Set(ads);
        // The two stocks differ on purpose: with 2 magnets and 4 rotates, a bar that mixed up its
        // labels would show x2 first and fail.
        Kestro::app().Get<kb::UserDataMgr>().SetMagnet(2);
        Kestro::app().Get<kb::UserDataMgr>().SetBlockRotate(4);
    }
    void TearDown() override {
        // Takes the ad service out before the base teardown. The fixture's own pointer keeps the
        // object alive until then.
        Kestro::app().adService.Set(nullptr);
        HomeTest::TearDown();
    }
    // Lets half a second of frames pass before looking the window up. The result is null when no
    // shop is open, so callers check it first.
    ShopMainWindow* Open(bool inGame) {
        kb::WinTool::OpenWindow(kb::ShopMainArgs{inGame});
        Run(0.5f);
        return Window<ShopMainWindow>(WindowId::ShopMain);
    }
    static std::string Text(kb::ui::GObject* o) { return o ? o->text() : "<none>"; }
    std::shared_ptr<WatchedVideos> ads;
};

TEST_F(ShopWindowTest, TheListHasATitlePerTypeThenItsEntriesInTableOrder) {
    ShopMainWindow* shop = Open(false);
    ASSERT_TRUE(shop && shop->uiPanel && shop->uiPanel->shopList);
    kb::ui::GList* list = shop->uiPanel->shopList;
    // Two titles and three entries under each: 2 + 2 * 3 = 8.
    ASSERT_EQ(list->numItems(), 8);
    std::vector<std::string> rows;
    // The class of a row decides how it is written down. A row of any other class adds nothing,
    // which leaves the result too short to match.
    for (int i = 0; i < list->numItems(); ++i) {
        kb::ui::GObject* o = list->GetChildAt(i);
        if (auto* t = dynamic_cast<kb::UIshopGroupTitle*>(o))
            rows.push_back("title " + Text(t->txtTitle));
        else if (auto* e = dynamic_cast<kb::UIshopItemNormal*>(o))
            rows.push_back(e->btnBuy->name() + " " + Text(e->txtTitle));
    }
    // Button numbers run on across the types: the first magnet entry is btnItem4, not btnItem1
    // again.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"title Rotate", "btnItem1 A few Rotates", "btnItem2 Bag of Rotates",
                                        "btnItem3 Chest of Rotates", "title Magnet", "btnItem4 A few Magnets",
                                        "btnItem5 Bag of Magnets", "btnItem6 Chest of Magnets"}));
    // Child 0 is the Rotate title, so the first two entries are children 1 and 2.
    auto* first = dynamic_cast<kb::UIshopItemNormal*>(list->GetChildAt(1));
    auto* hot = dynamic_cast<kb::UIshopItemNormal*>(list->GetChildAt(2));
    ASSERT_TRUE(first && hot);
    EXPECT_FALSE(first->onSaleGroup->visible()) << "no tag, no on-sale group";
    EXPECT_TRUE(hot->onSaleGroup->visible());
    EXPECT_EQ(Text(hot->txtOnSale), "Hot");
    EXPECT_EQ(first->imgIcon->url(), "ui://Shop/packRotate1S");
    EXPECT_EQ(first->btnBuy->text(), ShopMainWindow::kVideoIcon);
    auto* title = dynamic_cast<kb::UIshopGroupTitle*>(list->GetChildAt(0));
    EXPECT_EQ(Text(title->txtInfo), "Turn blocks to fit any gap.");

    // The bar shows both stocks and follows changes.
    kb::UIrewardItemList* bar = shop->uiPanel->topGroup->itemList;
    ASSERT_TRUE(bar && bar->rwList);
    ASSERT_EQ(bar->rwList->numItems(), 2);
    EXPECT_EQ(bar->rwList->GetChildAt(0)->text(), "x4");
    EXPECT_EQ(bar->rwList->GetChildAt(1)->text(), "x2");
    // The fixture gave 2 magnets, so 3 more must read x5, without the window being opened again.
    Kestro::app().Get<kb::UserDataMgr>().ChangeItem(static_cast<int>(kb::ItemType::Magnet), 3, true);
    Run(0.1f);
    EXPECT_EQ(bar->rwList->GetChildAt(1)->text(), "x5");
}

TEST_F(ShopWindowTest, AVideoButtonOpensTheRewardWindowWithItsEntrysRewards) {
    ShopMainWindow* shop = Open(false);
    ASSERT_TRUE(shop);
    // The button is found by name, not by row, because title rows shift the indices: btnItem5 sits
    // in row 6.
    kb::ui::GObject* buy = nullptr;
    for (int i = 0; i < shop->uiPanel->shopList->numItems(); ++i)
        if (auto* e = dynamic_cast<kb::UIshopItemNormal*>(shop->uiPanel->shopList->GetChildAt(i));
            e && e->btnBuy->name() == "btnItem5")
            buy = e->btnBuy;
    Tap(buy);
    Run(0.1f);
    EXPECT_EQ(ads->videos, 1);
    const auto* open = backend->Last("open");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->id, WindowId::RewardGet);
    const auto args = open->values.Get<kb::RewardGetArgs>();
    // The whole list is compared, so a second or repeated reward fails too, not just a wrong
    // amount.
    EXPECT_EQ(args.rewardInfos, std::vector<kb::RewardInfo>{kb::RewardInfo::New(kb::ItemType::Magnet, 3)});
    EXPECT_EQ(args.packType, "ui://Shop/packMagnet2");
}

TEST_F(ShopWindowTest, RewardsFlyIntoTheBarAndOtherKindsFinishAtOnce) {
    ShopMainWindow* shop = Open(false);
    ASSERT_TRUE(shop);
    int magnetDone = 0, starDone = 0;
    kb::MsgFlyReward::inst().Send(static_cast<int>(kb::ItemType::Magnet), 3, [&] { ++magnetDone; });
    kb::MsgFlyReward::inst().Send(static_cast<int>(kb::ItemType::Star), 2, [&] { ++starDone; });
    // No frame has run since Send, so the star callback must have been called inside it.
    EXPECT_EQ(starDone, 1) << "no label for stars: done at once";
    EXPECT_EQ(CountLog("shop: Magnet x3 fly into the item bar"), 1u);
    // The magnet callback has to wait for the flight: 0 right after Send, and exactly 1 once 2.5
    // seconds have passed.
    EXPECT_EQ(magnetDone, 0);
    Run(2.5f);
    EXPECT_EQ(magnetDone, 1);
    EXPECT_EQ(shop->uiPanel->shopList->numItems(), 8) << "the list is rebuilt whole";
}

TEST_F(ShopWindowTest, ClosingGoesHomeUnlessOpenedFromAGameAndABannerShortensTheList) {
    // Raised before Open, so the window finds the banner already up when it lays out its list.
    ads->banner = true;
    ShopMainWindow* shop = Open(false);
    ASSERT_TRUE(shop);
    EXPECT_FLOAT_EQ(shop->uiPanel->shopList->height(), 1640 - ShopMainWindow::kBannerShrink);
    Tap(shop->uiPanel->topGroup->CloseBtn);
    Run(0.5f);
    const auto* sw = backend->Last("switch");
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->package, "Home");
    EXPECT_EQ(sw->id, WindowId::HOME);

    // Forgets the switch to Home recorded above; otherwise Last would still find it and the check
    // for no switch would fail.
    backend->calls.clear();
    ShopMainWindow* inGame = Open(true);
    ASSERT_TRUE(inGame);
    EXPECT_TRUE(inGame->isInGame);
    Tap(inGame->uiPanel->topGroup->CloseBtn);
    Run(0.5f);
    EXPECT_EQ(backend->Last("switch"), nullptr) << "a shop opened from a game goes back to it";
    // Shows that the tap did close the shop, so the absence of a switch is not just a missed tap.
    EXPECT_EQ(Window<ShopMainWindow>(WindowId::ShopMain), nullptr);
}

} // namespace
