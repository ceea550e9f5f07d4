/*
 * Tests the message objects that are sent again and again through one shared instance, and what a
 * send does besides: reporting a window change to the page hook, or working out a start position.
 * Listen records the address of a payload, not a copy, so tests can check identity, but a later
 * read shows the newest fields. The results are checked straight after Send, so delivery has to
 * happen within the call. The page hook and the screen size belong to the current app.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/ScreenSize.h"

using namespace kb;
using Kestro::Message;
using Kestro::Vector3;

namespace {
// Listens to message M for the length of a test, keeping where each payload was.
template <MsgType M> class Listen {
    using Payload = Kestro::MsgPayloadT<M>;

public:
    Listen() { Message::AddListener<M>(this, &Listen::On); }
    // Passes the same object and method pair as the constructor, and runs before got is destroyed,
    // so no message reaches a dead listener.
    ~Listen() { Message::RemoveListener<M>(this, &Listen::On); }
    std::vector<const Payload*> got;

private:
    void On(const Payload& p) { got.push_back(&p); }
};

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::app().pageEventHook = [this](bool open, const std::string& page) {
            pages.emplace_back(open, page);
        };
    }
    // The hook holds a pointer to this fixture, so it must be cleared before the fixture is
    // destroyed.
    void TearDown() override { Kestro::app().pageEventHook = {}; }
    std::vector<std::pair<bool, std::string>> pages;
};
} // namespace

TEST_F(WindowMessages, OpenAndCloseCarryTheSharedInstance) {
    Listen<MsgType::OPEN_UI> open;
    Listen<MsgType::CLOSE_UI> close;
    MsgWindowsChange::inst().Send(true, WindowId::SETTING);
    // The third argument replaces the reported page name: this send is recorded as puzzle_level_7,
    // while the one before falls back to the window's own name, SETTING.
    MsgWindowsChange::inst().Send(false, WindowId::PuzzleGame, "puzzle_level_7");
    ASSERT_EQ(open.got.size(), 1u);
    ASSERT_EQ(close.got.size(), 1u);
    // The instance already holds the second send by now, so the first is checked by address and
    // not by its fields.
    EXPECT_EQ(open.got[0], &MsgWindowsChange::inst());
    EXPECT_EQ(close.got[0]->windowId, WindowId::PuzzleGame);
    EXPECT_EQ(pages,
              (std::vector<std::pair<bool, std::string>>{{true, "SETTING"}, {false, "puzzle_level_7"}}));
}

TEST_F(WindowMessages, TipsLoadingTipAndInputMaskAreNoPages) {
    Listen<MsgType::OPEN_UI> open;
    // The custom name shows that these ids are left out even when a page is given. AD_LOADING_TIP,
    // despite its similar name, is reported, which makes four messages but one page.
    for (WindowId id : {WindowId::TIPS, WindowId::LOADING_TIP, WindowId::InputMask})
        MsgWindowsChange::inst().Send(true, id, "custom");
    MsgWindowsChange::inst().Send(true, WindowId::AD_LOADING_TIP);
    EXPECT_EQ(open.got.size(), 4u); // still sent on the bus
    EXPECT_EQ(pages, (std::vector<std::pair<bool, std::string>>{{true, "AD_LOADING_TIP"}}));
}

TEST(Messages, WithoutAPageHookNothingIsReported) {
    // Calling an empty std::function throws, so Send has to test the hook first.
    Kestro::app().pageEventHook = {};
    Listen<MsgType::OPEN_UI> open;
    MsgWindowsChange::inst().Send(true, WindowId::HOME);
    EXPECT_EQ(open.got.size(), 1u);
}

TEST(Messages, FlyRewardSendsTheSameObjectEachTime) {
    Listen<MsgType::FLY_REWARD> fly;
    int finished = 0;
    MsgFlyReward::inst().Send(static_cast<int>(ItemType::Star), 5.0f, Vector3(10, 20, 0),
                              [&] { ++finished; });
    const MsgFlyReward* kept = fly.got.at(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->rwType, 3);
    EXPECT_EQ(kept->fromPos, Vector3(10, 20, 0));
    kept->OnFlyFinish();
    EXPECT_EQ(finished, 1);

    // The screen-centre form asks the screen size provider (the design size until the engine sets one).
    Kestro::app().screenSize = {};
    // A null position selects the screen centre: half of 1080 by 1920 is 540, 960, and half of 720
    // by 1280 further down is 360, 640.
    MsgFlyReward::inst().Send(static_cast<int>(ItemType::Magnet), 2.0f, nullptr);
    EXPECT_EQ(fly.got.at(1), kept); // a kept object shows the newest fields
    EXPECT_EQ(kept->rwType, 2);
    EXPECT_EQ(kept->fromPos, Vector3(540, 960, 0));
    // Sending without a callback also clears the one left from the previous send, so an old finish
    // action cannot run again.
    EXPECT_FALSE(kept->OnFlyFinish);
    Kestro::app().screenSize = [] { return ScreenSize{720, 1280}; };
    MsgFlyReward::inst().Send(1, 1.0f, nullptr);
    EXPECT_EQ(kept->fromPos, Vector3(360, 640, 0));
    Kestro::app().screenSize = {};
}

TEST(Messages, ExpChangeAndPuzzleTarget) {
    Listen<MsgType::ExpUpdate> exp;
    Listen<MsgType::FlyPuzzleTarget> target;
    // The three numbers differ, so a mix-up between the fields would show.
    MsgExpChange::inst().Send(90, 130, 4, {{"5", RewardInfo::New(ItemType::Star, 2)}});
    ASSERT_EQ(exp.got.size(), 1u);
    const MsgExpChange* m = exp.got[0];
    EXPECT_EQ(m->fromExp, 90);
    EXPECT_EQ(m->targetExp, 130);
    EXPECT_EQ(m->OldLevel, 4);
    EXPECT_EQ(m->expRewards.at("5"), RewardInfo::New(ItemType::Star, 2));

    MsgFlyPuzzleTarget::inst().Send(Vector3(1, 2, 3));
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_EQ(target.got[0]->fromPos, Vector3(1, 2, 3));
}
