#pragma once
// A UI root for the stand-ins' screens, the main-thread queue and timers stepped with it, a settable
// key configuration, and an offscreen shot.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "UiDrive.h"
#include "defs/App.h"
#include "defs/platform/PlatformScreen.h"
#include "defs/platform/ProductConfig.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "util/Loom.h"
#include "util/Timer.h"

namespace kbtest {

class KeyConfigText : public kb::platform::IKeyConfig {
public:
    explicit KeyConfigText(std::string json) : json(std::move(json)) {}
    void Initialize() override {}
    std::string GetKeyCfg() override { return json; }
    std::string json;
};

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::Loom::SetQuitting(false);
        Kestro::Loom::Current()->Clear();
        Kestro::TimerManager::Reset();
        root = std::make_unique<kb::ui::GRoot>();
        root->SetSize(kb::ui::GRoot::kDesignWidth, kb::ui::GRoot::kDesignHeight);
    }
    void TearDown() override {
        Kestro::app().keyConfig.Set(nullptr);
        kb::platform::PlatformScreen::ResetForTests();
        root.reset();
        kb::ui::UITime::Reset();
        kb::ui::FontManager::Get().ClearCaches();
        Kestro::Loom::Current()->Clear();
        Kestro::TimerManager::Reset();
    }
    void Settings(const std::string& json) {
        Kestro::app().keyConfig.Set(std::make_shared<KeyConfigText>(json));
    }
    // Frames of 1/60 s: the queue, the timers (game and real time alike) and the UI.
    void Run(float seconds) {
        RunUi(root.get(), seconds, [this](float dt) {
            now += dt;
            Kestro::TimerManager::Tick(dt, dt);
            Kestro::Loom::Current()->Update(now);
        });
    }
    void Tap(kb::ui::GObject* obj) { TapCentre(root.get(), obj); }
    // Renders the root at 540 x 960 into the build's screenshots folder; returns the picture.
    SDL_Surface* Shot(const std::string& name) {
        const int w = 540, h = 960;
        std::filesystem::create_directories(std::string(std::getenv("KB_BUILD_DIR")) + "/screenshots");
        const std::string path = std::string(std::getenv("KB_BUILD_DIR")) + "/screenshots/" + name;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        SDL_SetRenderDrawColor(renderer, 42, 63, 150, 255);
        SDL_RenderClear(renderer);
        root->Render(renderer, kb::ui::GRoot::ComputeView(w, h));
        SDL_RenderPresent(renderer);
        EXPECT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
        kb::ui::TextureCache::ReleaseRenderer(renderer);
        SDL_DestroyRenderer(renderer);
        return surface;
    }
    // The pixel at design coordinates of a 540 x 960 shot.
    static SDL_Color PixelAt(SDL_Surface* s, float designX, float designY) {
        const int x = static_cast<int>(designX / 2), y = static_cast<int>(designY / 2);
        uint32_t v = static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x];
        SDL_Color c;
        SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    std::unique_ptr<kb::ui::GRoot> root;
    double now = 0;
};

} // namespace kbtest
