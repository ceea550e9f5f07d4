// CPU time of one relayout when the screen changes shape: a full-screen component of 300 children, each
// with a relation (edges, centre, size, a fitted box, covering backgrounds), going from 1080 x 1920 to
// 1080 x 2400 and back, as a window resize or a turned phone does.
#include <benchmark/benchmark.h>

#include "platform/ui/GRoot.h"
#include "platform/ui/Relations.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

using namespace kb::ui;

namespace {

void BM_RelayoutOnResize(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    GRoot root;
    auto* frame = new GComponent();
    frame->SetSize(1080, 1920);
    root.AddChild(frame);
    const char* kinds[] = {"left,top", "right",        "center,bottom", "center,middle",
                           "width",    "width,height", "fit",           "cover"};
    for (int i = 0; i < 300; ++i) {
        auto* g = new GGraph();
        g->SetPosition(static_cast<float>(i % 10) * 100, static_cast<float>(i / 10) * 60);
        g->SetSize(100, 60);
        g->SetRelations(Relations::Parse(kinds[i % 8]));
        frame->AddChild(g);
    }
    bool tall = false;
    for (auto _ : state) {
        tall = !tall;
        frame->SetSize(1080, tall ? 2400 : 1920);
        benchmark::DoNotOptimize(frame->GetChildAt(7)->width());
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

} // namespace

BENCHMARK(BM_RelayoutOnResize)->Unit(benchmark::kMicrosecond);
