// CPU time of one UI frame for a screen of 300 objects: UI time step (tweens, transitions), layout and
// the render walk with its submission to an SDL renderer. Rasterising (the present) is outside the
// measured time: on a device the GPU does it. BM_UiPresentSoftware shows what the software rasteriser
// adds on a machine without one.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "platform/ui/GRoot.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

using namespace kb::ui;

namespace {

// 30 cards of 9 objects (frame graph, picture, two texts, a rich text, three cells, a progress-like bar)
// plus their component: 300 objects with the cards' container.
struct Screen {
    GRoot root;
    std::vector<GComponent*> cards;
    int objects = 0;

    Screen() {
        UIPackage::AddPackage(KB_UI_DEMO_DIR);
        auto* container = new GComponent();
        container->SetSize(1080, 1920);
        root.AddChild(container);
        objects = 1;
        for (int i = 0; i < 30; ++i) {
            auto* card = new GComponent();
            card->SetSize(340, 180);
            card->SetPosition(20.0f + static_cast<float>(i % 3) * 350,
                              20.0f + static_cast<float>(i / 3) * 190);
            auto* frame = new GGraph();
            frame->SetName("frame");
            frame->DrawRect(340, 180, {255, 247, 232, 255}, 24);
            card->AddChild(frame);
            auto* star = new GImage();
            star->SetName("star");
            star->SetItem(UIPackage::GetItemByURL("ui://Demo/star"));
            star->SetSize(64, 64);
            star->SetPosition(10, 10);
            star->SetPivot(0.5f, 0.5f);
            card->AddChild(star);
            auto* title = new GTextField();
            title->SetFontSize(32);
            title->SetColor({224, 90, 0, 255});
            title->SetText("Level " + std::to_string(i + 1));
            title->SetPosition(90, 12);
            card->AddChild(title);
            auto* cjk = new GTextField();
            cjk->SetFontSize(28);
            cjk->SetText("方块消除 " + std::to_string(i * 7));
            cjk->SetPosition(90, 56);
            card->AddChild(cjk);
            auto* rich = new GRichTextField();
            rich->SetSize(320, 40);
            rich->SetFontSize(26);
            rich->SetText("[color=#2f8f3a]" + std::to_string(i) +
                          "/30[/color] <img src='ui://Demo/star' width='26' height='26'>");
            rich->SetPosition(10, 96);
            card->AddChild(rich);
            for (int c = 0; c < 3; ++c) {
                auto* cell = new GImage();
                cell->SetItem(UIPackage::GetItemByURL("ui://Demo/block"));
                cell->SetSize(36, 36);
                cell->SetPosition(200.0f + static_cast<float>(c) * 42, 132);
                card->AddChild(cell);
            }
            auto* bar = new GGraph();
            bar->DrawRect(180, 20, {255, 159, 28, 255}, 10);
            bar->SetPosition(10, 146);
            card->AddChild(bar);
            Transition& t = card->AddTransition("pulse");
            TransitionItem spin;
            spin.targetName = "star";
            spin.type = TransitionAction::Rotation;
            spin.duration = 1;
            spin.start = {0, 0, 0, 0};
            spin.end = {360, 0, 0, 0};
            t.AddItem(spin);
            TransitionItem fade;
            fade.targetName = "frame";
            fade.type = TransitionAction::Alpha;
            fade.duration = 0.5f;
            fade.start = {1, 0, 0, 0};
            fade.end = {0.6f, 0, 0, 0};
            t.AddItem(fade);
            container->AddChild(card);
            cards.push_back(card);
            objects += 10;
        }
    }
    ~Screen() {
        root.RemoveChildren(true);
        UIPackage::RemoveAllPackages();
    }
};

void Frame(benchmark::State& state, bool transitions, bool draw) {
    Kestro::LogUtil::SetQuiet(true);
    // A window renderer of the offscreen driver queues the draw commands until the present, as a GPU
    // renderer does; a renderer made straight on a surface would rasterise every call at once.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    if (draw && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        window = SDL_CreateWindow("bench", 0, 0, 540, 960, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    }
    if (draw && !renderer) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    auto view = GRoot::ComputeView(540, 960);
    {
        Screen screen;
        if (transitions)
            for (auto* c : screen.cards)
                c->GetTransition("pulse")->Play({}, -1);
        // Warm the caches (glyph runs, textures) as the first frames of a screen do.
        for (int i = 0; i < 3; ++i) {
            screen.root.Tick(1.0f / 60);
            screen.root.Render(renderer, view);
            if (renderer)
                SDL_RenderPresent(renderer);
        }
        for (auto _ : state) {
            screen.root.Tick(1.0f / 60);
            screen.root.Render(renderer, view);
            if (renderer) {
                state.PauseTiming();
                SDL_RenderPresent(renderer);
                state.ResumeTiming();
            }
        }
        state.counters["objects"] = static_cast<double>(screen.objects);
        state.counters["drawCalls"] = screen.root.lastStats().drawCalls;
        state.counters["triangles"] = screen.root.lastStats().triangles;
    }
    if (renderer) {
        TextureCache::ReleaseRenderer(renderer);
        SDL_DestroyRenderer(renderer);
    }
    if (window)
        SDL_DestroyWindow(window);
}

void BM_UiFrameIdle(benchmark::State& s) {
    Frame(s, false, true);
}

// Whole frame including software rasterisation on a 540 x 960 surface.
void BM_UiPresentSoftware(benchmark::State& state) {
    Kestro::LogUtil::SetQuiet(true);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto view = GRoot::ComputeView(540, 960);
    {
        Screen screen;
        for (auto _ : state) {
            screen.root.Tick(1.0f / 60);
            screen.root.Render(renderer, view);
            SDL_RenderPresent(renderer);
        }
    }
    TextureCache::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_UiPresentSoftware)->Unit(benchmark::kMicrosecond);
void BM_UiFrameTransitions(benchmark::State& s) {
    Frame(s, true, true);
}
void BM_UiFrameHeadlessIdle(benchmark::State& s) {
    Frame(s, false, false);
}
void BM_UiFrameHeadlessTransitions(benchmark::State& s) {
    Frame(s, true, false);
}

} // namespace

BENCHMARK(BM_UiFrameIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameTransitions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameHeadlessIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameHeadlessTransitions)->Unit(benchmark::kMicrosecond);
