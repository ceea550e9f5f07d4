#include <gtest/gtest.h>

#include "PlayerUiTestEnv.h"
#include "defs/App.h"
#include "defs/Messages.h"
#include "platform/ui/Effects.h"
#include "platform/ui/UIPackage.h"
#include "rules/player/UserDataMgr.h"
#include "screens/player/PlayerUI.h"
#include "screens/player/RewardWindow.h"
#include "shell/WindowManager.h"

namespace kbtest {
namespace {
using kb::ItemType;
using kb::RewardInfo;
using kb::WindowId;

class RewardWindowTest : public PlayerUiTest {
protected:
    void SetUp() override {
        PlayerUiTest::SetUp();
        Kestro::Message::AddListener<kb::MsgType::FLY_REWARD>(this, "fly", [this](const kb::MsgFlyReward& m) {
            flights.push_back(RewardInfo::New(m.rwType, static_cast<int>(m.rwValue)));
            flightFrom.push_back(m.fromPos);
        });
    }
    void TearDown() override {
        Kestro::Message::RemoveListener<kb::MsgType::FLY_REWARD>(this, "fly");
        PlayerUiTest::TearDown();
    }
    kb::RewardWindow* Window() {
        return dynamic_cast<kb::RewardWindow*>(
            Kestro::app().Get<kb::WindowManager>().GetWindow(WindowId::RewardGet));
    }
    std::vector<RewardInfo> flights;
    std::vector<Kestro::Vector3> flightFrom;
};

TEST_F(RewardWindowTest, InitBindsTheWindowClassesAndTheRewardSeam) {
    for (WindowId id : {WindowId::RewardGet, WindowId::HIGH_SCORE, WindowId::TEST_BLOCK}) {
        const kb::WindowInfo* info = Kestro::app().Get<kb::WindowManager>().GetWindowInfo(id);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(static_cast<bool>(info->factory)) << ToString(id);
    }
}

TEST_F(RewardWindowTest, ListShowsAmountsWithSmallIconsAndSizesItself) {
    auto* list = kb::UIrewardItemList::CreateInstance();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->rwList, nullptr);
    list->SetInfo({RewardInfo::New(ItemType::Magnet, 7), RewardInfo::New(ItemType::BlockRotate, 3),
                   RewardInfo::New(ItemType::Magnet, 2)});
    ASSERT_EQ(list->rwList->numItems(), 3);
    auto* first = list->rwList->GetChildAt(0);
    EXPECT_EQ(first->text(), "x7");
    EXPECT_EQ(first->icon(), "ui://Common/Icon_Magnet");
    EXPECT_EQ(list->rwList->GetChildAt(1)->icon(), "ui://Common/Icon_BlockRotate");
    // The last label of a kind is where that kind flies from.
    EXPECT_EQ(list->itemDic.at(static_cast<int>(ItemType::Magnet)), list->rwList->GetChildAt(2));
    const float w = first->width();
    EXPECT_FLOAT_EQ(list->rwList->width(), 3 * w + 2 * list->rwList->columnGap);

    // Refilled from the pool; an empty list has no width.
    list->SetInfo({RewardInfo::New(ItemType::Star, 1)});
    EXPECT_EQ(list->rwList->numItems(), 1);
    EXPECT_FLOAT_EQ(list->rwList->width(), w);
    EXPECT_EQ(list->itemDic.size(), 1u);
    list->SetInfo({});
    EXPECT_EQ(list->rwList->numItems(), 0);
    EXPECT_FLOAT_EQ(list->rwList->width(), 0);
    list->Dispose();
}

TEST_F(RewardWindowTest, StarBoxPlaysItsBoxThenGrantsOnReceiveWithFlights) {
    LoadStarBoxes(0.3f, {{10, 10}});
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.Init();
    user.SetStar(12);
    int finished = 0;
    user.OpenStarBox("GAME", [&] { ++finished; });
    Run(0.05f);
    kb::RewardWindow* win = Window();
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->uiPanel, nullptr);
    EXPECT_EQ(win->_source, "GAME");
    EXPECT_EQ(win->_packType, "comStarBox");
    ASSERT_EQ(win->_rewardInfos.size(), 2u);
    EXPECT_EQ(user.Star(), 2);

    // The box plays first; the rewards and the claim button come in only when it has finished.
    ASSERT_NE(win->packAnim(), nullptr);
    auto* box = win->packAnim()->As<kb::ui::UISkeletalAnim>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->playing());
    EXPECT_FALSE(win->uiPanel->btnRecieve->visible());
    const kb::ui::Vec2 iconCentre = win->uiPanel->packIcon->LocalToGlobal(
        {win->uiPanel->packIcon->width() / 2, win->uiPanel->packIcon->height() / 2});
    const kb::ui::Vec2 boxCentre = box->LocalToGlobal({box->width() / 2, box->height() / 2});
    EXPECT_NEAR(iconCentre.x, boxCentre.x, 0.5f);
    EXPECT_NEAR(iconCentre.y, boxCentre.y, 0.5f);
    Run(3);
    EXPECT_TRUE(win->uiPanel->btnRecieve->visible());
    EXPECT_EQ(user.BlockRotate(), 0);
    EXPECT_TRUE(flights.empty());

    kb::ui::ObjRef btn(win->uiPanel->btnRecieve);
    MsgRecorder<kb::MsgType::ITEM_CHANGE> items;
    Tap(btn.get());
    if (btn) // a second tap while it closes pays nothing more
        Tap(btn.get());
    EXPECT_EQ(user.BlockRotate(), 3);
    EXPECT_EQ(user.Magnet(), 7);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0], RewardInfo::New(ItemType::BlockRotate, 3));
    EXPECT_EQ(flights[1], RewardInfo::New(ItemType::Magnet, 7));
    // The claim is reported with the opening screen as its source, and the counters hear of it.
    ASSERT_EQ(EventsNamed("Get_Rotate").size(), 1u);
    EXPECT_EQ(std::get<std::string>(*EventsNamed("Get_Rotate")[0]->params.Find("source")), "GAME");
    ASSERT_EQ(EventsNamed("Get_Magnet").size(), 1u);
    EXPECT_EQ(items.count(), 2u);
    Run(1);
    EXPECT_FALSE(Kestro::app().Get<kb::WindowManager>().IsOpened(WindowId::RewardGet));
}

TEST_F(RewardWindowTest, PictureBoxShowsAtOnceAndEmptyListGrantsNothing) {
    int finished = 0;
    kb::RewardWindow::Show("shop", "ui://Common/Icon_Magnet_big", [&] { ++finished; }, {});
    Run(0.05f);
    kb::RewardWindow* win = Window();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->packAnim(), nullptr);
    EXPECT_EQ(win->uiPanel->packIcon->url(), "ui://Common/Icon_Magnet_big");
    Run(1.5f);
    EXPECT_TRUE(win->uiPanel->btnRecieve->visible());
    Tap(win->uiPanel->btnRecieve);
    EXPECT_TRUE(flights.empty());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(EventsNamed("Get_Rotate").empty());
}

TEST_F(RewardWindowTest, UnknownBoxAnimationStillLetsThePlayerClaim) {
    kb::RewardWindow::Show("HOME", "noSuchBox", {}, {RewardInfo::New(ItemType::BlockRotate, 2)});
    Run(1.5f);
    kb::RewardWindow* win = Window();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(log.Contains("noSuchBox"));
    EXPECT_TRUE(win->uiPanel->btnRecieve->visible());
    Tap(win->uiPanel->btnRecieve);
    EXPECT_EQ(Kestro::app().Get<kb::UserDataMgr>().BlockRotate(), 2);
    ASSERT_EQ(flights.size(), 1u);
}

// The window pays what is owed under its id, once, whichever path gets there first.
TEST_F(RewardWindowTest, TheWindowPaysItsOwedRewardOnceWhoeverPaysFirst) {
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.Init();
    // Paid by another path (the start-up pay-out) while the window is up: "receive" adds nothing.
    const int64_t early =
        user.EarnReward("shop", "ui://Common/Icon_Magnet_big", {RewardInfo::New(ItemType::Magnet, 3)});
    ASSERT_TRUE(kb::RewardWindow::ShowOwed(early, nullptr));
    Run(1.5f);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->owedId(), early);
    EXPECT_TRUE(user.PayOwed(early));
    Tap(Window()->uiPanel->btnRecieve);
    EXPECT_EQ(user.Magnet(), 3);
    EXPECT_TRUE(flights.empty()) << "nothing was paid, nothing flies";
    Run(1);
    // Closed without "receive" (a screen switch): paid all the same, once.
    const int64_t closed = user.EarnReward("shop", "", {RewardInfo::New(ItemType::Magnet, 2)});
    ASSERT_TRUE(kb::RewardWindow::ShowOwed(closed, nullptr));
    Run(1.5f);
    Kestro::app().Get<kb::WindowManager>().Close(WindowId::RewardGet, false);
    Run(1);
    EXPECT_EQ(user.Magnet(), 5);
    EXPECT_EQ(user.FindOwed(closed), nullptr);
    EXPECT_EQ(EventsNamed("Get_Magnet").size(), 2u);
    // A reward no longer owed opens no window.
    EXPECT_FALSE(kb::RewardWindow::ShowOwed(closed, nullptr));
    // The back key on the window receives, as the button does; with none open it is not taken.
    const int64_t back = user.EarnReward("shop", "", {RewardInfo::New(ItemType::Magnet, 1)});
    ASSERT_TRUE(kb::RewardWindow::ShowOwed(back, nullptr));
    Run(1.5f);
    EXPECT_TRUE(kb::RewardWindow::ReceiveTopmost());
    EXPECT_EQ(user.Magnet(), 6);
    ASSERT_EQ(flights.size(), 1u);
    Run(1);
    EXPECT_FALSE(kb::RewardWindow::ReceiveTopmost());
}

// Rewards owed at start-up wait for the first screen, then open their windows there.
TEST_F(RewardWindowTest, RewardsOwedAtTheStartOpenOverTheFirstScreen) {
    auto& user = Kestro::app().Get<kb::UserDataMgr>();
    user.Init();
    const int64_t id =
        user.EarnReward("HOME", "ui://Common/Icon_Magnet_big", {RewardInfo::New(ItemType::Magnet, 4)});
    kb::PlayerUI::PresentOwed({id});
    Run(0.5f);
    EXPECT_EQ(Window(), nullptr) << "opened before any screen";
    kb::MsgWindowsChange::inst().Send(true, WindowId::HOME);
    Run(1.5f);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->owedId(), id);
    EXPECT_EQ(user.Magnet(), 0);
    Tap(Window()->uiPanel->btnRecieve);
    EXPECT_EQ(user.Magnet(), 4);
    ASSERT_EQ(flights.size(), 1u);
    // Only the first screen shows them.
    Run(1);
    kb::MsgWindowsChange::inst().Send(true, WindowId::HOME);
    Run(1);
    EXPECT_FALSE(Kestro::app().Get<kb::WindowManager>().IsOpened(WindowId::RewardGet));

    // No reward window can be made at that point: paid at once, and a tip says so.
    const int64_t unseen = user.EarnReward("shop", "", {RewardInfo::New(ItemType::BlockRotate, 2)});
    Kestro::app().Get<kb::WindowManager>().SetWindowClass(WindowId::RewardGet, kb::WindowFactory{});
    kb::PlayerUI::PresentOwed({unseen});
    kb::MsgWindowsChange::inst().Send(true, WindowId::GAME);
    EXPECT_EQ(user.BlockRotate(), 2);
    EXPECT_EQ(user.FindOwed(unseen), nullptr);
    Run(0.3f);
    EXPECT_EQ(Kestro::app().Get<kb::WindowManager>().GetWindowsCount(WindowId::TIPS), 1) << "no tip";
}

} // namespace
} // namespace kbtest
