#pragma once
// Icons that fly across the screen: rewards to their counters, puzzle targets to the goal. Each icon
// spreads out from the start point while it fades in, then curves to the end point and is disposed.
#include <functional>
#include <vector>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "platform/ui/GObject.h"
#include "util/Vector3.h"

namespace kb {

class FlyObjMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    static constexpr int kMaxIcons = 10;
    static constexpr float kSpread = 100;     // design units around the start point
    static constexpr float kStagger = 0.1f;   // seconds between two icons
    static constexpr float kCurveBend = 1.5f; // control point offset, times the horizontal distance
    static constexpr float kFadeInFallback = 0.3f;

    // One to ten "FlyIcon"s showing the kind's small icon (itemCnt below 2: one; above 10: ten), flown
    // with FlyFGObj. Positions are screen (design) positions; z is ignored.
    void FlyReward(int itemType, int itemCnt, Kestro::Vector3 fromPos, Kestro::Vector3 endPos, float moveTime,
                   float delayTime, std::function<void()> OnFinish, std::function<void()> OnUpdate = {});
    void FlyReward(ItemType itemType, int itemCnt, Kestro::Vector3 fromPos, Kestro::Vector3 endPos,
                   float moveTime, float delayTime, std::function<void()> OnFinish,
                   std::function<void()> OnUpdate = {}) {
        FlyReward(static_cast<int>(itemType), itemCnt, fromPos, endPos, moveTime, delayTime,
                  std::move(OnFinish), std::move(OnUpdate));
    }
    // Flies the given objects (moved to the top layer; each is disposed when it arrives). OnUpdate runs
    // once per arrival, OnFinish once, when the last one has arrived. Objects with a "fadeIn" transition
    // play it while they spread; others spread over kFadeInFallback seconds.
    void FlyFGObj(const std::vector<ui::GObject*>& gObjects, Kestro::Vector3 fromPos, Kestro::Vector3 endPos,
                  float moveTime, float delayTime, std::function<void()> OnFinish,
                  std::function<void()> OnUpdate = {});

    // Point of the curve from p0 to p1 bent towards c, at t in [0, 1].
    static ui::Vec2 CurvePoint(ui::Vec2 p0, ui::Vec2 c, ui::Vec2 p1, float t);

private:
    FlyObjMgr() = default;
};

} // namespace kb
