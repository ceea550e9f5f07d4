/*
 * Pins down how reward counts turn into lists of items: the split between magnets and rotates, the
 * colon-separated count text and the config rows. The text parser's expected groups follow the
 * same split rules as the direct split test, so a change to those rules affects both.
 */
#include <gtest/gtest.h>

#include "rules/player/RewardUtils.h"
#include "proto/game_config.pb.h"
#include "util/LogCapture.h"

namespace {
using kb::ItemType;
using kb::RewardInfo;

RewardInfo R(ItemType t, int v) {
    return RewardInfo::New(t, v);
}

struct SplitCase {
    int count;
    bool magnet;
    float bit;
    std::vector<RewardInfo> expected;
};

TEST(RewardUtils, SplitRewardBetweenMagnetsAndRotates) {
    // The rows fit a rotate share of count * bit cut to a whole number, with magnets taking the
    // rest and each kind raised to at least 1. So 3 at 0.3 gives 0 rotates and 3 magnets, then 1
    // rotate: 4 items from 3. Counts of 2 or less, or no magnets allowed, give rotates only.
    const SplitCase cases[] = {
        {10, true, 0.3f, {R(ItemType::Magnet, 7), R(ItemType::BlockRotate, 3)}},
        {3, true, 0.3f, {R(ItemType::Magnet, 3), R(ItemType::BlockRotate, 1)}},
        {3, true, 0.0f, {R(ItemType::Magnet, 3), R(ItemType::BlockRotate, 1)}},
        {2, true, 0.3f, {R(ItemType::BlockRotate, 2)}},
        {10, true, 1.0f, {R(ItemType::Magnet, 1), R(ItemType::BlockRotate, 10)}},
        {9, false, 0.3f, {R(ItemType::BlockRotate, 9)}},
        {0, true, 0.3f, {R(ItemType::BlockRotate, 0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kb::splitReward(c.count, c.magnet, c.bit), c.expected)
            << "count " << c.count << " magnet " << c.magnet << " bit " << c.bit;
}

TEST(RewardUtils, RewardCountTextGivesOneGroupPerPartInOrder) {
    auto one = kb::rwStr2List("5", true, 0.3f);
    ASSERT_EQ(one.size(), 1u);
    // 5 * 0.3 is 1.5, cut to 1 rotate, which leaves 4 magnets.
    EXPECT_EQ(one[0], (std::vector<RewardInfo>{R(ItemType::Magnet, 4), R(ItemType::BlockRotate, 1)}));

    auto three = kb::rwStr2List("1:2:3", true, 0.3f);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (std::vector<RewardInfo>{R(ItemType::BlockRotate, 1)}));
    EXPECT_EQ(three[1], (std::vector<RewardInfo>{R(ItemType::BlockRotate, 2)}));
    EXPECT_EQ(three[2], (std::vector<RewardInfo>{R(ItemType::Magnet, 3), R(ItemType::BlockRotate, 1)}));
}

TEST(RewardUtils, BadCountPartIsLoggedAndSkipped) {
    kbtest::LogCapture log;
    // Splits into "2", "x", "4" and an empty part after the last colon; the two bad parts leave no
    // empty group behind.
    auto groups = kb::rwStr2List("2:x:4:", false, 0.3f);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<RewardInfo>{R(ItemType::BlockRotate, 2)}));
    EXPECT_EQ(groups[1], (std::vector<RewardInfo>{R(ItemType::BlockRotate, 4)}));
    EXPECT_TRUE(log.Contains("\"x\""));
    EXPECT_EQ(log.Count(Kestro::LogUtil::Level::Error), 2u); // "x" and the empty tail
    // Too large for a 32-bit int, so the part is dropped instead of wrapping to some other count.
    EXPECT_TRUE(kb::rwStr2List("99999999999", false, 0.3f).empty());
}

TEST(RewardUtils, ConfigRowsBecomeRewardsInRowOrderIgnoringMinMax) {
    kestro::GameConfigReward a, b;
    a.set_type(2);
    a.set_value(5);
    a.set_min(1);
    a.set_max(100);
    b.set_type(1);
    b.set_value(3);
    // The null row is skipped without leaving a gap, and the remaining rows keep their order.
    EXPECT_EQ(kb::RewardsFromConfig({&a, nullptr, &b}),
              (std::vector<RewardInfo>{R(ItemType::Magnet, 5), R(ItemType::BlockRotate, 3)}));
}

} // namespace
