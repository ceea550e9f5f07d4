#include "platform/engine/Engine.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/engine/Application.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Input.h"
#include "platform/engine/Jobs.h"
#include "platform/engine/Object.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/engine/UiHost.h"
#include "platform/engine/headless/HeadlessBackend.h"
#include "platform/engine/sdl/SdlBackend.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"
#include "util/Loom.h"
#include "util/Random.h"
#include "util/Timer.h"

namespace kb::engine {

namespace {
// The private data folder must be a folder the game can create; a file in its place is named as such.
bool PrepareDataFolder(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        Kestro::LogUtil::LogErrorFormat("the data folder {0} is a file, not a folder; the game cannot keep "
                                        "its progress there (choose another --data-dir or move the file)",
                                        path);
        return false;
    }
    std::filesystem::create_directories(path, ec);
    if (ec) {
        Kestro::LogUtil::LogErrorFormat("the data folder {0} cannot be created: {1}", path, ec.message());
        return false;
    }
    return true;
}
} // namespace

namespace {
Engine* g_current = nullptr;
} // namespace

ViewTransform MakeViewTransform(int pixelWidth, int pixelHeight) {
    ViewTransform v;
    v.pixelWidth = pixelWidth;
    v.pixelHeight = pixelHeight;
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return v;
    // The logical size has the screen's aspect, so the uniform scale fills the target on both axes.
    LogicalSize logical = Screen::LogicalFor(pixelWidth, pixelHeight);
    v.designWidth = logical.width;
    v.designHeight = logical.height;
    v.scale = std::min(float(pixelWidth) / logical.width, float(pixelHeight) / logical.height);
    v.offsetX = (float(pixelWidth) - logical.width * v.scale) * 0.5f;
    v.offsetY = (float(pixelHeight) - logical.height * v.scale) * 0.5f;
    return v;
}

void PixelToDesign(const ViewTransform& view, float px, float py, float& dx, float& dy) {
    float s = view.scale > 0 ? view.scale : 1.0f;
    dx = (px - view.offsetX) / s;
    dy = (py - view.offsetY) / s;
}

Engine::Engine() = default;
Engine::~Engine() {
    Shutdown();
}

Engine* Engine::Current() {
    return g_current;
}

bool Engine::Init(const EngineConfig& config) {
    config_ = config;
    if (config_.windowWidth <= 0 || config_.windowHeight <= 0) {
        Kestro::LogUtil::LogWarningFormat("window size {0}x{1} is not usable; using 540x960",
                                          config_.windowWidth, config_.windowHeight);
        config_.windowWidth = 540;
        config_.windowHeight = 960;
    }
    // A fresh run: clocks, quitting state and input start over.
    Kestro::Loom::SetQuitting(false);
    if (auto* loom = Kestro::Loom::Current())
        loom->Clear();
    Application::ResetQuitRequest();
    Time::Reset();
    Kestro::TimerManager::Reset();
    Input::Reset();

    if (!config_.streamingAssetsDir.empty())
        Application::SetStreamingAssetsPath(config_.streamingAssetsDir);
    if (!config_.dataDir.empty())
        Application::SetPersistentDataPath(config_.dataDir);
    if (!PrepareDataFolder(Application::persistentDataPath()))
        return false;
    PlayerPrefs::SetFilePath(
        (std::filesystem::path(Application::persistentDataPath()) / PlayerPrefs::kFileName).string());
    if (config_.seeded) {
        Kestro::Random::Seed(config_.seed);
    } else {
        Kestro::Random::Seed(
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    }

    if (const char* draw = std::getenv("KB_HEADLESS_DRAW"))
        drawShotsOnly_ = config_.headless && std::string_view(draw) == "shots";
    if (config_.headless)
        backend_ = std::make_unique<HeadlessBackend>();
    else
        backend_ = std::make_unique<SdlBackend>();
    if (!backend_->Init(config_)) {
        backend_->Shutdown();
        backend_.reset();
        return false;
    }
    Screen::SetSize(backend_->pixelWidth(), backend_->pixelHeight());
    if (config_.audio)
        Audio::Init(config_.headless);
    if (!config_.headless)
        Haptics::Init();
    IMG_Init(IMG_INIT_PNG);
    initialised_ = true;
    shutDown_ = false;
    paused_ = false;
    frames_ = 0;
    presented_ = 0;
    loopSteps_ = 0;
    wakeAt_ = 0;
    lastPresentTime_ = -1e9;
    forceDraw_ = true;
    stats_.Reset();
    g_current = this;
    if (!config_.headless) {
        // Work queued from another thread wakes a loop that sleeps on its events.
        static const Uint32 wakeEvent = SDL_RegisterEvents(1);
        Kestro::Loom::SetWakeHook([] {
            if (wakeEvent == static_cast<Uint32>(-1))
                return;
            SDL_Event e{};
            e.type = wakeEvent;
            SDL_PushEvent(&e);
        });
    }
    SDL_RendererInfo info{};
    const char* drawing =
        SDL_GetRendererInfo(backend_->renderer(), &info) == 0 && info.name ? info.name : "?";
    Kestro::LogUtil::LogFormat("engine up: {0} {1}x{2} ({3} renderer), data {4}, assets {5}",
                               config_.headless ? "headless" : "window", backend_->pixelWidth(),
                               backend_->pixelHeight(), drawing, Application::persistentDataPath(),
                               Application::streamingAssetsPath());
    return true;
}

void Engine::SetPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    World::BroadcastPause(paused);
    Kestro::AppEvents::RaisePause(paused);
    if (paused)
        PlayerPrefs::Save();
}

void Engine::HandleInput() {
    Input::BeginFrame();
    events_.clear();
    if (backend_)
        backend_->PollEvents(events_);
    for (auto& e : injected_)
        events_.push_back(std::move(e));
    injected_.clear();
    // The frame after an input is drawn at once, whatever the input changed.
    inputThisFrame_ = !events_.empty();
    if (inputThisFrame_)
        forceDraw_ = true;
    for (auto& ev : events_) {
        if (auto* p = std::get_if<PointerEvent>(&ev)) {
            if (p->kind == PointerEvent::Kind::Down || p->kind == PointerEvent::Kind::Move) {
                if (p->kind == PointerEvent::Kind::Down || heldPointers_.count(p->pointerId))
                    heldPointers_[p->pointerId] = {p->x, p->y};
            } else {
                heldPointers_.erase(p->pointerId);
            }
            Input::OnPointer(*p);
            UiHost::Pointer(*p);
        } else if (auto* k = std::get_if<KeyInput>(&ev)) {
            if (!k->repeat)
                Input::OnKey(k->key, k->down);
            UiHost::Key(KeyEvent{k->key, k->down, k->repeat});
        } else if (auto* t = std::get_if<TextInput>(&ev)) {
            UiHost::Text(t->text);
        } else if (auto* pz = std::get_if<PauseInput>(&ev)) {
            SetPaused(pz->paused);
        } else if (std::get_if<QuitInput>(&ev)) {
            Application::Quit();
        } else if (auto* r = std::get_if<ResizeInput>(&ev)) {
            OnResize(r->width, r->height);
        }
    }
}

void Engine::OnResize(int width, int height) {
    ViewTransform before = MakeViewTransform(Screen::width(), Screen::height());
    Screen::SetSize(width, height);
    ViewTransform after = MakeViewTransform(width, height);
    if (before.designWidth == after.designWidth && before.designHeight == after.designHeight &&
        before.scale == after.scale)
        return;
    UiHost::Resize(after.designWidth, after.designHeight);
    forceDraw_ = true; // a new size is always drawn
    // A finger held through the change stays on the same pixel, which now has other design coordinates:
    // tell the UI where it is, so a drag in progress follows it into the new layout.
    for (auto& [id, pos] : heldPointers_) {
        float px = pos.first * before.scale + before.offsetX;
        float py = pos.second * before.scale + before.offsetY;
        PointerEvent move;
        move.kind = PointerEvent::Kind::Move;
        move.pointerId = id;
        PixelToDesign(after, px, py, move.x, move.y);
        pos = {move.x, move.y};
        Input::OnPointer(move);
        UiHost::Pointer(move);
    }
}

bool Engine::HeldPointer(int pointerId, float& x, float& y) const {
    auto it = heldPointers_.find(pointerId);
    if (it == heldPointers_.end())
        return false;
    x = it->second.first;
    y = it->second.second;
    return true;
}

bool Engine::ResizeWindow(int width, int height) {
    return backend_ && backend_->Resize(width, height);
}

bool Engine::Render() {
    SDL_Renderer* r = renderer();
    if (!r)
        return false;
    // A target resized since the input phase (ResizeWindow during the frame) is laid out before drawing,
    // so no frame shows the old layout on the new size.
    if (backend_->pixelWidth() != Screen::width() || backend_->pixelHeight() != Screen::height())
        OnResize(backend_->pixelWidth(), backend_->pixelHeight());
    ViewTransform v = view();
    const auto prepareStart = std::chrono::steady_clock::now();
    lastChange_ = UiHost::Prepare(v);
    prepareSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - prepareStart).count();
    // Frame time, not the wall clock: headless runs pace decorative motion the same on any machine.
    const double now = Time::unscaledTime();
    if (lastChange_ == FrameChange::Decorative)
        decorativeFps_ = UiHost::DecorativeFps() > 0 ? UiHost::DecorativeFps() : kDecorativeFps;
    if (!forceDraw_ && screenshotPath_.empty()) {
        if (lastChange_ == FrameChange::None)
            return false;
        // Decorative motion alone is shown at a reduced rate; the skipped frame stays due.
        if (lastChange_ == FrameChange::Decorative && now - lastPresentTime_ < 1.0 / decorativeFps_ - 1e-4)
            return false;
    }
    forceDraw_ = false;
    lastPresentTime_ = now;
    if (drawShotsOnly_ && screenshotPath_.empty()) {
        UiHost::Undrawn();
        ++presented_;
        return true;
    }
    SDL_SetRenderDrawColor(r, clear_[0], clear_[1], clear_[2], 255);
    SDL_RenderClear(r);
    UiHost::Render(r, v);
    if (!screenshotPath_.empty()) {
        SaveScreenshot(screenshotPath_);
        screenshotPath_.clear();
    }
    backend_->Present();
    ++presented_;
    return true;
}

void Engine::Settle(std::chrono::steady_clock::time_point frameStart) {
    // A chain of steps (a routine waiting on a flag a queued action sets, which then queues the next)
    // would take one frame per link; links that are ready run now, within a bounded share of the frame.
    using namespace std::chrono;
    auto* loom = Kestro::Loom::Current();
    for (int pass = 0; pass < kMaxSettlePasses; ++pass) {
        // A window keeps its frame on time; headless runs stay the same frame for frame on any machine.
        if (!isHeadless() && steady_clock::now() - frameStart > milliseconds(8))
            break;
        SceneManager::Update();
        size_t ran = RoutineRunner::Tick();
        World::Sweep();
        if (loom)
            ran += loom->Update(Time::time());
        if (ran == 0)
            break;
    }
}

void Engine::Step(float realDelta) {
    if (!initialised_ || shutDown_)
        return;
    const auto frameStart = std::chrono::steady_clock::now();
    // A window loop runs this step; headless counts it when a window loop would have woken for it.
    const bool woken =
        !isHeadless() || !injected_.empty() || Time::unscaledTime() + realDelta + 1e-6 >= wakeAt_;
    if (woken)
        ++loopSteps_;
    requestedWake_ = 1e9;
    Time::Advance(realDelta);
    HandleInput();
    SceneManager::Update();
    World::UpdateComponents();
    RoutineRunner::Tick();
    World::Sweep();
    Kestro::TimerManager::Tick(Time::deltaTime(), Time::unscaledDeltaTime());
    if (auto* loom = Kestro::Loom::Current())
        loom->Update(Time::time());
    Settle(frameStart);
    UiHost::Tick(Time::unscaledDeltaTime());
    // UI timers may have finished a step a routine waits for: it goes on in this frame too.
    Settle(frameStart);
    const auto drawStart = std::chrono::steady_clock::now();
    lastPresented_ = Render();
    const auto drawEnd = std::chrono::steady_clock::now();
    Kestro::AppEvents::RaiseEndOfFrame();
    World::Sweep();
    ++frames_;
    using ms = std::chrono::duration<double, std::milli>;
    // Work is the frame without its drawing (clear, submission, present); the UI's walk into its draw
    // list is work, drawn or not.
    double drawMs =
        lastPresented_ ? std::max(0.0, ms(drawEnd - drawStart).count() - prepareSeconds_ * 1000.0) : 0.0;
    stats_.AddFrame(ms(std::chrono::steady_clock::now() - frameStart).count() - drawMs, drawMs,
                    lastPresented_);
    // Headless frames take no wall time (and draw only what changed), so background work (bundle
    // copies and reads) would finish after a number of frames that depends on the machine's load.
    // Waiting for it here makes a headless run the same, frame for frame, on every machine, however
    // the frames are driven; its results arrive next frame.
    if (isHeadless()) {
        Jobs::WaitAll();
        // A step a window would have slept through may only bring the wake-up nearer.
        const double idle = IdleWait();
        const double at = Time::unscaledTime() + (idle > 0.001 ? idle : 0.0);
        wakeAt_ = woken ? at : std::min(wakeAt_, at);
    }
}

void Engine::WakeIn(double seconds) {
    if (g_current)
        g_current->requestedWake_ = std::min(g_current->requestedWake_, std::max(0.0, seconds));
}

double Engine::IdleWait() const {
    if (inputThisFrame_ || !injected_.empty() || forceDraw_ || lastChange_ == FrameChange::Changed)
        return 0;
    // Paused (in the background) the loop sleeps like at rest: the focus coming back is an event.
    if (SceneManager::IsLoading() || Jobs::Running() > 0 || World::HasNewComponents())
        return 0;
    const float scale = Time::timeScale();
    // No fixed poll: only what is due wakes the loop (input wakes it at once).
    double wait = kLongestSleepSeconds;
    wait = std::min(wait, requestedWake_);
    wait = std::min(wait, UiHost::NextWake());
    // A routine polling a condition (start-up steps waiting on a callback) is checked every frame:
    // its condition may come true from outside the loop's sight, and a step costs little undrawn.
    wait = std::min(wait, RoutineRunner::NextWake(scale, kRoutinePollSeconds));
    wait = std::min(wait, Kestro::TimerManager::NextDueIn(scale));
    if (auto* loom = Kestro::Loom::Current()) {
        double due = loom->NextDueIn(Time::time());
        wait = std::min(wait, scale > 0 ? due / scale : (due == 0 ? 0.0 : wait));
    }
    // A decorative frame held back for the reduced rate is due one interval after the last present.
    if (lastChange_ == FrameChange::Decorative && !lastPresented_)
        wait = std::min(wait, lastPresentTime_ + 1.0 / decorativeFps_ - Time::unscaledTime());
    return std::max(0.0, wait);
}

int Engine::Run(int64_t maxFrames, float fixedDelta) {
    if (!initialised_)
        return 1;
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    float slept = 0;
    while (!Application::isQuitRequested()) {
        if (maxFrames > 0 && static_cast<int64_t>(frames_) >= maxFrames)
            break;
        float dt = fixedDelta;
        if (!isHeadless()) {
            auto now = clock::now();
            // A long gap (a stall, a suspended process) is cut to a quarter second; a sleep the loop
            // chose itself is real time that passed.
            dt = std::min(std::max(0.25f, slept + 0.05f), std::chrono::duration<float>(now - last).count());
            last = now;
        }
        Step(dt);
        slept = 0;
        if (!isHeadless()) {
            double idle = IdleWait();
            if (idle > 0.001 && !Application::isQuitRequested()) {
                // At rest: sleep until an event arrives or something falls due.
                auto ms = static_cast<int>(std::ceil(std::min(idle, kLongestSleepSeconds) * 1000.0));
                SDL_WaitEventTimeout(nullptr, ms);
                slept = static_cast<float>(idle);
                continue;
            }
            // Where presents do not wait for the display (software drawing, virtual screens, some
            // drivers) the loop would spin: after a present it sleeps out the rest of the display's
            // frame interval, as vsync would; a frame that drew nothing (start-up steps polling work
            // under way) goes on sooner. Never above 240 frames a second.
            // A frame that drew nothing while the UI animates (a tween whose step moved no pixel) waits
            // an animation frame as well.
            double display = lastPresented_ && backend_ ? backend_->minFrameSeconds() : 0.0;
            if (!lastPresented_ && UiHost::NextWake() <= 0 && !SceneManager::IsLoading() &&
                Jobs::Running() == 0)
                display = kAnimationFrameSeconds;
            const double interval = std::max(1.0 / 240.0, display);
            const double spent = std::chrono::duration<double>(clock::now() - last).count();
            if (spent < interval)
                SDL_Delay(static_cast<Uint32>(std::lround((interval - spent) * 1000.0)));
        }
    }
    return 0;
}

void Engine::Shutdown() {
    if (!initialised_ || shutDown_)
        return;
    shutDown_ = true;
    Kestro::Loom::SetQuitting(true);
    Kestro::Loom::SetWakeHook({});
    Kestro::AppEvents::RaiseQuit();
    World::BroadcastQuit();
    PlayerPrefs::Save();
    Jobs::WaitAll();
    World::Reset();
    RoutineRunner::Clear();
    SceneManager::Reset();
    Audio::Shutdown();
    Haptics::Shutdown();
    IMG_Quit();
    if (backend_)
        backend_->Shutdown();
    backend_.reset();
    SDL_Quit();
    if (g_current == this)
        g_current = nullptr;
    initialised_ = false;
}

void Engine::InjectPointer(const PointerEvent& e) {
    injected_.emplace_back(e);
}
void Engine::InjectKey(int32_t key, bool down) {
    injected_.emplace_back(KeyInput{key, down, false});
}
void Engine::InjectText(const std::string& text) {
    injected_.emplace_back(TextInput{text});
}
void Engine::InjectPause(bool paused) {
    injected_.emplace_back(PauseInput{paused});
}
void Engine::InjectQuit() {
    injected_.emplace_back(QuitInput{});
}

void Engine::RequestScreenshot(std::string path) {
    screenshotPath_ = std::move(path);
}

bool Engine::SaveScreenshot(const std::string& path) {
    SDL_Renderer* r = renderer();
    if (!r)
        return false;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return false;
    bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok)
        Kestro::LogUtil::LogErrorFormat("cannot read the frame back: {0}", SDL_GetError());
    if (ok) {
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        ok = IMG_SavePNG(s, path.c_str()) == 0;
        if (!ok)
            Kestro::LogUtil::LogErrorFormat("cannot write screenshot {0}: {1}", path, IMG_GetError());
    }
    SDL_FreeSurface(s);
    return ok;
}

bool Engine::isHeadless() const {
    return config_.headless;
}
SDL_Renderer* Engine::renderer() const {
    return backend_ ? backend_->renderer() : nullptr;
}
ViewTransform Engine::view() const {
    return backend_ ? MakeViewTransform(backend_->pixelWidth(), backend_->pixelHeight()) : ViewTransform{};
}

} // namespace kb::engine
