/*
 * Spreads a group of icons around a start point and flies each along a curve to the end point,
 * counting arrivals. FlyReward only makes the icons; FlyFGObj moves them to the root's top layer
 * and chains the tweens: spread, curve, arrival. The flights share one countdown and one copy of
 * each callback, which the last arrival uses to report the end. Because the tweens outlive the
 * call, they hold object references that are checked on every use.
 */
#include "screens/player/FlyObjMgr.h"

#include <algorithm>
#include <memory>

#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Transition.h"
#include "screens/player/PlayerUI.h"
#include "util/LogUtil.h"
#include "util/Random.h"

namespace kb {

// Quadratic Bezier curve: t = 0 gives p0, t = 1 gives p1, and t = 0.5 gives a quarter of each end
// plus half of c. The curve bends towards c without passing through it.
ui::Vec2 FlyObjMgr::CurvePoint(ui::Vec2 p0, ui::Vec2 c, ui::Vec2 p1, float t) {
    const float u = 1 - t;
    return p0 * (u * u) + c * (2 * u * t) + p1 * (t * t);
}

void FlyObjMgr::FlyReward(int itemType, int itemCnt, Kestro::Vector3 fromPos, Kestro::Vector3 endPos,
                          float moveTime, float delayTime, std::function<void()> OnFinish,
                          std::function<void()> OnUpdate) {
    const int n = std::clamp(itemCnt, 1, kMaxIcons);
    std::vector<ui::GObject*> icons;
    icons.reserve(n);
    const std::string url = GetItemIconUIUrl(itemType, false);
    for (int i = 0; i < n; ++i) {
        UIFlyIcon* icon = UIFlyIcon::CreateInstance();
        if (!icon) {
            Kestro::LogUtil::LogError("@FlyObjMgr FlyIcon of the Common package could not be made");
            // The icons made so far still fly. With none at all, FlyFGObj gets an empty list and
            // runs OnFinish at once.
            break;
        }
        if (icon->icon)
            icon->icon->SetURL(url);
        icons.push_back(icon);
    }
    FlyFGObj(icons, fromPos, endPos, moveTime, delayTime, std::move(OnFinish), std::move(OnUpdate));
}

void FlyObjMgr::FlyFGObj(const std::vector<ui::GObject*>& gObjects, Kestro::Vector3 fromPos,
                         Kestro::Vector3 endPos, float moveTime, float delayTime,
                         std::function<void()> OnFinish, std::function<void()> OnUpdate) {
    ui::GRoot* root = ui::GRoot::inst();
    ui::GComponent* layer = root ? root->topLayer() : nullptr;
    // Null and already disposed objects are dropped first, so the countdown below covers only
    // objects that really fly.
    std::vector<ui::GObject*> objs;
    for (ui::GObject* o : gObjects)
        if (o && !o->isDisposed())
            objs.push_back(o);
    if (!layer || objs.empty()) {
        if (!layer)
            Kestro::LogUtil::LogError("@FlyObjMgr no UI root to fly on");
        // The objects were handed over for good, so they are disposed here too, as they would be
        // on arrival.
        for (ui::GObject* o : objs)
            o->Dispose();
        // Nothing flies, but the caller's follow-up (counters, the next step) must still happen.
        if (OnFinish)
            OnFinish();
        return;
    }
    const ui::Vec2 from = layer->GlobalToLocal({fromPos.x, fromPos.y});
    const ui::Vec2 end = layer->GlobalToLocal({endPos.x, endPos.y});
    // A single icon does not scatter; it waits at the start point while it fades in.
    const float spread = objs.size() == 1 ? 0.0f : kSpread;
    // Arrivals left; OnFinish runs with the last one. The icons live on the top layer, which only goes
    // away with the root, so every flight started here arrives.
    auto left = std::make_shared<size_t>(objs.size());
    auto onFinish = std::make_shared<std::function<void()>>(std::move(OnFinish));
    auto onUpdate = std::make_shared<std::function<void()>>(std::move(OnUpdate));
    // Takes the reference instead of the object, because an icon that is already gone must still
    // be counted or OnFinish would never run. OnUpdate comes before the countdown, so the last
    // arrival runs OnUpdate first and OnFinish after it.
    auto arrive = [left, onFinish, onUpdate](const ui::ObjRef& ref) {
        if (ui::GObject* o = ref.get())
            o->Dispose();
        if (*onUpdate)
            (*onUpdate)();
        if (--*left == 0 && *onFinish)
            (*onFinish)();
    };

    for (size_t i = 0; i < objs.size(); ++i) {
        ui::GObject* obj = objs[i];
        const ui::Vec2 start = from + ui::Vec2(spread > 0 ? Kestro::Random::Range(-spread, spread) : 0.0f,
                                               spread > 0 ? Kestro::Random::Range(-spread, spread) : 0.0f);
        // With a delayTime of 0.5 the first icon starts after 0.5 seconds, the second after 0.6
        // and the third after 0.7.
        const float delay = static_cast<float>(i) * kStagger + delayTime;
        layer->AddChild(obj);
        obj->SetPosition(from);
        ui::Transition* fadeIn = nullptr;
        if (auto* comp = obj->As<ui::GComponent>())
            fadeIn = comp->GetTransition("fadeIn");
        // The spread lasts exactly as long as the fade, so both end together and the curve can
        // start from there.
        const float spreadTime = fadeIn ? fadeIn->totalDuration() : kFadeInFallback;
        ui::GTween::To(from, start, spreadTime)
            .SetTarget(obj, ui::TweenProp::XY)
            .SetDelay(delay)
            .SetEase(ui::EaseType::Linear);

        ui::ObjRef ref(obj);
        // Captures everything by value, since it runs after FlyFGObj has returned and its locals
        // are gone.
        auto curve = [ref, start, end, moveTime, arrive] {
            ui::GObject* o = ref.get();
            if (!o) {
                arrive(ref);
                return;
            }
            const ui::Vec2 p0(o->x(), o->y());
            // The control point lies level with p0, to a randomly chosen side. Going from x 100 to
            // x 300 gives k = 300, so the icon sets off towards the target or swings away from it
            // first. With equal x values k is 0 and the path is straight.
            const float k = (end.x - start.x) * kCurveBend;
            const ui::Vec2 control = p0 + ui::Vec2(Kestro::Random::Range(0, 100) <= 50 ? k : -k, 0.0f);
            // The curve takes half of moveTime: a moveTime of 1 means 0.5 seconds of flight after
            // the spread.
            ui::GTween::To(0.0f, 1.0f, moveTime * 0.5f)
                .SetTarget(o)
                .SetEase(ui::EaseType::SineIn)
                .OnUpdate([ref, p0, control, end](ui::GTweener& t) {
                    if (ui::GObject* obj = ref.get())
                        obj->SetPosition(CurvePoint(p0, control, end, t.value().x));
                })
                .OnComplete([ref, end, arrive] {
                    if (ui::GObject* obj = ref.get())
                        obj->SetPosition(end);
                    arrive(ref);
                });
        };
        if (fadeIn) {
            fadeIn->Play(curve, 1, delay);
        } else {
            // Without a transition to wait for, a timer of the same total length starts the curve
            // when the spread ends.
            ui::GTween::DelayedCall(delay + spreadTime).SetTarget(obj).OnComplete(curve);
        }
    }
}

} // namespace kb
