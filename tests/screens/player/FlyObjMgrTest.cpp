/*
 * Checks the flights that FlyObjMgr starts on the root's top layer: how many icons appear, when
 * the callbacks fire and which path is taken. Each fixture test starts a flight, and those whose
 * objects move advance UI time with Run before looking at the outcome. PosProbe stands in for a
 * flown object and writes its positions to a Track held by shared pointer, so the path can be read
 * after the flight has disposed of the object. The last test needs no UI and checks the curve
 * formula alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "PlayerUiTestEnv.h"
#include "defs/App.h"
#include "platform/ui/GTween.h"
#include "screens/player/FlyObjMgr.h"
#include "screens/player/PlayerUI.h"

namespace kbtest {
namespace {
using kb::FlyObjMgr;
using kb::ui::Vec2;

// Records every position it is given, with the UI time, into a log that outlives it.
struct Track {
    std::vector<std::pair<double, Vec2>> points;
    bool disposed = false;
};
class PosProbe : public kb::ui::GComponent {
public:
    explicit PosProbe(std::shared_ptr<Track> track) : track_(std::move(track)) { SetSize(40, 40); }
    ~PosProbe() override { track_->disposed = true; }
    void SetPosition(float x, float y) override {
        // The base call really moves the object; the log entry only observes it, so the flight
        // behaves as with an ordinary component.
        kb::ui::GComponent::SetPosition(x, y);
        track_->points.push_back({kb::ui::UITime::Now(), {x, y}});
    }

private:
    std::shared_ptr<Track> track_;
};

class FlyObjMgrTest : public PlayerUiTest {
protected:
    // Counts only children that cast to UIFlyIcon, so other objects on the top layer don't disturb
    // the result; each comparison adds 0 or 1.
    int FlyIconsOnTop() const {
        int n = 0;
        for (auto* c : root->topLayer()->children())
            n += c->As<kb::UIFlyIcon>() != nullptr;
        return n;
    }
};

TEST_F(FlyObjMgrTest, RewardFliesOneToTenIconsAndFinishesOnceAfterTheLast) {
    // Pairs of reward count and expected icons: 25 is capped at 10, while 0 and -4 still fly one
    // icon, so the finish callback has a last icon to wait for.
    const std::pair<int, int> cases[] = {{25, 10}, {10, 10}, {3, 3}, {1, 1}, {0, 1}, {-4, 1}};
    for (auto [count, icons] : cases) {
        int updates = 0, finishes = 0, updatesAtFinish = -1;
        Kestro::app().Get<FlyObjMgr>().FlyReward(
            kb::ItemType::Magnet, count, {540, 960, 0}, {100, 150, 0}, 1, 0,
            [&] {
                ++finishes;
                // Snapshots the updates seen so far. For count 3 it must read 3, which proves the
                // finish comes after the last icon's update and not before it.
                updatesAtFinish = updates;
            },
            [&] { ++updates; });
        ASSERT_EQ(FlyIconsOnTop(), icons) << count;
        auto* first = root->topLayer()->GetChildAt(0)->As<kb::UIFlyIcon>();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->icon->url(), "ui://Common/Icon_Magnet");
        Run(0.2f);
        EXPECT_EQ(finishes, 0);
        Run(3);
        EXPECT_EQ(FlyIconsOnTop(), 0) << count;
        EXPECT_EQ(updates, icons) << count;
        EXPECT_EQ(finishes, 1) << count;
        EXPECT_EQ(updatesAtFinish, icons) << count;
    }
}

TEST_F(FlyObjMgrTest, SingleObjectStartsExactlyAtTheStartAndEndsAtTheEnd) {
    auto track = std::make_shared<Track>();
    auto* probe = new PosProbe(track);
    int finished = 0;
    Kestro::app().Get<FlyObjMgr>().FlyFGObj({probe}, {300, 700, 5}, {900, 100, 0}, 1, 0.2f,
                                            [&] { ++finished; });
    EXPECT_EQ(probe->parent(), root->topLayer());
    // Covers the 0.2 s delay plus the fade-in, during which a lone object must stay exactly on the
    // start point, without the random-looking spread that a group gets.
    Run(0.2f + FlyObjMgr::kFadeInFallback);
    ASSERT_FALSE(track->points.empty());
    for (auto& [t, p] : track->points)
        EXPECT_EQ(p, Vec2(300, 700)) << "at " << t;
    Run(2);
    EXPECT_TRUE(track->disposed);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(track->points.back().second, Vec2(900, 100));
}

TEST_F(FlyObjMgrTest, SeveralObjectsSpreadAroundTheStartThenCurveToTheEnd) {
    const Vec2 from(500, 800), end(100, 200);
    std::vector<std::shared_ptr<Track>> tracks;
    std::vector<kb::ui::GObject*> objs;
    for (int i = 0; i < 6; ++i) {
        tracks.push_back(std::make_shared<Track>());
        objs.push_back(new PosProbe(tracks.back()));
    }
    int finished = 0;
    Kestro::app().Get<FlyObjMgr>().FlyFGObj(objs, {from.x, from.y, 0}, {end.x, end.y, 0}, 2, 0,
                                            [&] { ++finished; });
    Run(4);
    EXPECT_EQ(finished, 1);
    bool anySpread = false, anyBent = false;
    for (size_t i = 0; i < tracks.size(); ++i) {
        // Object i starts i staggers late and then fades in, so its spread phase ends at that sum.
        // UI time was reset in SetUp, so recorded times compare with it directly.
        const double spreadEnd = static_cast<double>(i) * FlyObjMgr::kStagger + FlyObjMgr::kFadeInFallback;
        // Begins at the lowest x the spread allows and is raised to the largest x seen in the
        // spread phase, giving the right edge for the bend check.
        float maxStartX = from.x - FlyObjMgr::kSpread;
        for (auto& [t, p] : tracks[i]->points) {
            if (t > spreadEnd + 1e-4)
                continue;
            EXPECT_LE(std::abs(p.x - from.x), FlyObjMgr::kSpread + 1e-3f);
            EXPECT_LE(std::abs(p.y - from.y), FlyObjMgr::kSpread + 1e-3f);
            anySpread |= !(p == from);
            maxStartX = std::max(maxStartX, p.x);
        }
        // After the spread phase, a straight flight would keep x between the end and the start.
        // With end.x at 100, an x below 95, or more than 5 beyond maxStartX, counts as bent.
        for (auto& [t, p] : tracks[i]->points)
            if (t > spreadEnd + 1e-4 && (p.x < end.x - 5 || p.x > maxStartX + 5))
                anyBent = true;
        EXPECT_TRUE(tracks[i]->disposed);
        EXPECT_EQ(tracks[i]->points.back().second, end) << i;
    }
    EXPECT_TRUE(anySpread);
    EXPECT_TRUE(anyBent); // the path leaves the straight span between start and end
}

TEST_F(FlyObjMgrTest, NothingToFlyStillFinishes) {
    int finished = 0;
    // No Run follows, so an empty list has to call the finish callback before FlyFGObj returns.
    Kestro::app().Get<FlyObjMgr>().FlyFGObj({}, {0, 0, 0}, {10, 10, 0}, 1, 0, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
}

TEST(FlyCurve, PassesThroughItsEndsAndBendsTowardsTheControlPoint) {
    const Vec2 p0(0, 0), c(300, 0), p1(100, 100);
    EXPECT_EQ(FlyObjMgr::CurvePoint(p0, c, p1, 0), p0);
    EXPECT_EQ(FlyObjMgr::CurvePoint(p0, c, p1, 1), p1);
    const Vec2 mid = FlyObjMgr::CurvePoint(p0, c, p1, 0.5f);
    // Quadratic Bezier at t = 0.5: the control point weighs 2 * 0.5 * 0.5 = 0.5 and the end 0.25,
    // so x is 150 + 25 = 175.
    EXPECT_FLOAT_EQ(mid.x, 0.5f * 300 + 0.25f * 100);
    EXPECT_FLOAT_EQ(mid.y, 25);
}

} // namespace
} // namespace kbtest
