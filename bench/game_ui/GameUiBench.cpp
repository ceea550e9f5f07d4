// Frame CPU time while a shape is dragged over the board (pointer move, board preview and line hint,
// UI update; with and without drawing on the software renderer), and the time from letting go of a
// shape over free cells until the profile holding the game is written to disk.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "defs/App.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Render.h"
#include "platform/ui/UIPackage.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockGameMgr.h"
#include "rules/lang/LangProxy.h"
#include "rules/player/PrefsHelper.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "screens/game/GameWindow.h"
#include "shell/WindowFramework.h"
#include "shell/WindowManager.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One game screen for the whole run.
struct Screen {
    std::unique_ptr<kb::ui::GRoot> root;
    std::filesystem::path dir;
    double now = 0;
    bool ok = false;

    Screen() {
        Kestro::LogUtil::SetQuiet(true);
        const std::string build = KB_BENCH_BUILD_DIR;
        std::string tmpl = (std::filesystem::temp_directory_path() / "kb_gameui_bench_XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            return;
        dir = tmpl;
        Kestro::Prefs::PrefsManager::SetDataFolder(dir.string());
        Kestro::Prefs::PrefsHelper::Init();
        if (!kb::GameConfig::LoadData(ReadFile(build + "/generated/assets/GameConfig")))
            return;
        root = std::make_unique<kb::ui::GRoot>();
        kb::ui::UIPackage::AddPackage(build + "/ui/Common");
        kb::ui::UIPackage::AddPackage(build + "/ui/Game");
        std::string lang = ReadFile(build + "/generated/assets/Lang");
        Kestro::app().Get<kb::LangProxy>().LoadTable(std::vector<uint8_t>(lang.begin(), lang.end()));
        Kestro::app().Get<kb::LangProxy>().ChangeLanguage("en");
        kb::WindowFramework::Install();
        kb::WinTool::RegisterWindows();
        kb::RegisterGameWindows();
        Kestro::app().Get<kb::UserDataMgr>().Init();
        Kestro::app().Get<kb::UserDataMgr>().Prefs().HasFinishGuide = true;
        Kestro::app().Get<kb::BlockGameMgr>().SetgameType(kb::GameType::Normal);
        Kestro::app().Get<kb::BlockGameMgr>().StartGame();
        Run(1.0f);
        ok = game() != nullptr;
    }
    ~Screen() {
        kb::WindowFramework::Uninstall();
        root.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    kb::GameWindow* game() const {
        return dynamic_cast<kb::GameWindow*>(
            Kestro::app().Get<kb::WindowManager>().GetWindow(kb::WindowId::GAME));
    }
    void Frame(float dt) {
        root->Tick(dt);
        now += dt;
        if (auto* loom = Kestro::Loom::Current())
            loom->Update(now);
        Kestro::AppEvents::RaiseEndOfFrame();
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60)
            Frame(1.0f / 60);
    }
    void Pointer(kb::engine::PointerEvent::Kind kind, kb::ui::Vec2 p) {
        kb::engine::PointerEvent e;
        e.kind = kind;
        e.x = p.x;
        e.y = p.y;
        root->OnPointer(e);
    }
    // An empty board with three singles waiting; the first one picked up and held at `finger`.
    kb::ui::Vec2 HoldSingle() {
        auto* g = game();
        auto rows = Kestro::app().Get<kb::BlockGameMgr>().puzzlePanelLst();
        for (auto& row : *rows)
            for (auto& c : row)
                c = kb::BlockInfo{};
        // Nine cells of the bottom row filled: the held single completes it (a line hint while held).
        for (int x = 1; x < 10; ++x)
            (*rows)[9][static_cast<size_t>(x)] = kb::BlockInfo{1, "", kb::BlockType::normal};
        g->panel().ResetGame(*rows, {101, 101, 101, -1});
        Run(0.8f);
        auto s = g->creater(0).GetBlockShape();
        auto* v = s->view();
        kb::ui::Vec2 start = v->LocalToGlobal({v->width() / 2, v->height() / 2});
        Pointer(kb::engine::PointerEvent::Kind::Down, start);
        Pointer(kb::engine::PointerEvent::Kind::Move, {start.x, start.y - 20});
        Run(0.2f);
        kb::Vec2 c = s->CellScreenCenter(0);
        kb::Vec2 t = g->board()->CellCenter({0, 9});
        kb::ui::Vec2 finger{start.x + (t.x - c.x), start.y - 20 + (t.y - c.y)};
        Pointer(kb::engine::PointerEvent::Kind::Move, finger);
        Frame(1.0f / 60);
        return finger;
    }
};

Screen& TheScreen() {
    static Screen s;
    return s;
}

// A drag sweeping over the board: each frame one pointer move (board preview redrawn, the line hint
// checked) and one UI update.
void BM_DragFrame(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.ok) {
        state.SkipWithError("no game screen");
        return;
    }
    kb::ui::Vec2 finger = s.HoldSingle();
    int i = 0;
    for (auto _ : state) {
        float dx = static_cast<float>((i++ % 10) * 96);
        s.Pointer(kb::engine::PointerEvent::Kind::Move,
                  {finger.x + dx, finger.y - static_cast<float>((i % 7) * 96)});
        s.root->Tick(1.0f / 60);
    }
    // The figure only counts while the shape is really held.
    auto held = s.game()->creater(0).Shape();
    state.counters["held"] = held && held->IsDragging() ? 1 : 0;
    s.Pointer(kb::engine::PointerEvent::Kind::Up, {20, 20});
    s.Run(0.5f);
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);

// The same frame drawn as well, on SDL's software renderer at 540 x 960.
void BM_DragFrameRendered(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.ok) {
        state.SkipWithError("no game screen");
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto view = kb::ui::GRoot::ComputeView(540, 960);
    kb::ui::Vec2 finger = s.HoldSingle();
    int i = 0;
    for (auto _ : state) {
        float dx = static_cast<float>((i++ % 10) * 96);
        s.Pointer(kb::engine::PointerEvent::Kind::Move,
                  {finger.x + dx, finger.y - static_cast<float>((i % 7) * 96)});
        s.root->Tick(1.0f / 60);
        s.root->Render(renderer, view);
    }
    s.Pointer(kb::engine::PointerEvent::Kind::Up, {20, 20});
    s.Run(0.5f);
    kb::ui::TextureCache::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DragFrameRendered)->Unit(benchmark::kMicrosecond);

// Letting go over free cells: placement, the row clear, scoring, the slot save, and the frame's end
// where the store writes the profile file.
void BM_DropToSavedProfile(benchmark::State& state) {
    Screen& s = TheScreen();
    if (!s.ok) {
        state.SkipWithError("no game screen");
        return;
    }
    const auto file = s.dir / "prefsData.txt";
    for (auto _ : state) {
        state.PauseTiming();
        kb::ui::Vec2 finger = s.HoldSingle();
        s.Run(0.1f);
        std::filesystem::remove(file);
        state.ResumeTiming();
        s.Pointer(kb::engine::PointerEvent::Kind::Up, finger);
        // The frame the drop lands in, then the next: the queued write runs there.
        s.Frame(1.0f / 60);
        s.Frame(1.0f / 60);
        state.PauseTiming();
        if (!std::filesystem::exists(file))
            state.SkipWithError("the profile was not written");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropToSavedProfile)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
