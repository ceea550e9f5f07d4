#include <benchmark/benchmark.h>

#include <memory>

#include "defs/App.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/UIPackage.h"
#include "screens/player/ComboBanner.h"
#include "screens/player/FlyObjMgr.h"
#include "screens/player/PlayerUI.h"
#include "util/LogUtil.h"

namespace {

struct Setup {
    std::unique_ptr<kb::ui::GRoot> root;
    Setup() {
        Kestro::LogUtil::SetQuiet(true);
        root = std::make_unique<kb::ui::GRoot>();
        kb::ui::UIPackage::AddPackage(KB_UI_COMMON_DIR);
        kb::ui::UIPackage::AddPackage(KB_UI_ANIM_DIR);
        kb::PlayerUI::BindAll();
    }
    ~Setup() {
        root.reset();
        kb::ui::UIPackage::RemoveAllPackages();
        kb::ui::UIObjectFactory::ClearExtensions();
    }
    // Frames of 1/60 s until `done`, at most `limit` seconds; returns the frames run.
    int RunUntil(const bool& done, float limit) {
        int frames = 0;
        for (float t = 0; t < limit && !done; t += 1.0f / 60, ++frames)
            root->Tick(1.0f / 60);
        return frames;
    }
};

// Ten reward icons from the screen centre to a counter: made, spread, curved, disposed. The counter
// "frames" gives the frames one flight takes, so time / frames is the cost of a frame of flight.
void BM_FlyRewardTenIcons(benchmark::State& state) {
    Setup s;
    int frames = 0;
    for (auto _ : state) {
        bool done = false;
        Kestro::app().Get<kb::FlyObjMgr>().FlyReward(kb::ItemType::Magnet, 10, {540, 960, 0}, {120, 160, 0},
                                                     1, 0, [&] { done = true; });
        frames = s.RunUntil(done, 5);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_FlyRewardTenIcons)->Unit(benchmark::kMicrosecond);

// One combo banner: made from the animation package, played to its end, disposed.
void BM_ComboBanner(benchmark::State& state) {
    Setup s;
    auto* banner = new kb::ui::GComponent();
    banner->SetSize(1080, 600);
    banner->AddController("combo");
    s.root->AddChild(banner);
    int frames = 0;
    for (auto _ : state) {
        bool done = false;
        kb::ComboBanner::ShowCombo(banner, 4, [&] { done = true; });
        frames = s.RunUntil(done, 5);
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_ComboBanner)->Unit(benchmark::kMicrosecond);

} // namespace
