// ui-shot PACKAGE COMPONENT OUT.png: renders one component of a UI package (or a whole screen) on SDL's
// software renderer and writes a PNG, so layouts can be reviewed without a device.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <SDL.h>
#include <SDL_image.h>

#include "platform/ui/GComponent.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Render.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

using namespace kb::ui;

// Builds one component under a root, advances its UI time in fixed steps, draws it into a memory
// surface and saves that as a PNG. Packages must be loaded before the object can be created, and
// the transition must be started before the ticks that move it. Teardown runs the other way:
// cached textures, renderer, surface, root, then packages.
int main(int argc, char** argv) {
    CLI::App app{"Render a UI component to a PNG"};
    std::string package, component, out;
    std::vector<std::string> dirs;
    int width = 540, height = 960;
    float seconds = 2.0f;
    std::string play;
    app.add_option("PACKAGE", package, "UI package name")->required();
    app.add_option("COMPONENT", component, "component name in the package")->required();
    app.add_option("OUT", out, "PNG file to write")->required();
    app.add_option("--dir", dirs, "package folder to load (repeatable; default: the build's ui/<PACKAGE>)");
    app.add_option("--width", width, "image width in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--height", height, "image height in pixels")->check(CLI::Range(16, 8192));
    app.add_option("--time", seconds, "seconds of UI time to run before the shot (transitions settle)");
    app.add_option("--play", play, "transition to play before the shot");
    CLI11_PARSE(app, argc, argv);

    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Folders given with --dir replace the default instead of adding to it, so the package's own
    // folder must then be listed too.
    if (dirs.empty())
        dirs.push_back(std::string(KB_UI_BUILD_ROOT) + "/" + package);
    for (auto& d : dirs)
        if (!UIPackage::AddPackage(d)) {
            std::fprintf(stderr, "ui-shot: cannot load package folder %s\n", d.c_str());
            return 1;
        }
    int code = 0;
    {
        // The enclosing block ends the root's life before the packages are removed below, so its
        // objects do not outlive the packages they were made from.
        GRoot root;
        GObject* obj = UIPackage::CreateObject(package, component);
        if (!obj) {
            std::fprintf(stderr, "ui-shot: no component %s in %s\n", component.c_str(), package.c_str());
            return 1;
        }
        // Screens fill the design surface; smaller components are shown centred on it.
        root.AddChildAt(obj, 0);
        // One short side is enough: a bar of full width but less height is centred too.
        if (obj->width() < GRoot::kDesignWidth || obj->height() < GRoot::kDesignHeight)
            obj->Center();
        // An object that is not a component, or an unknown transition name, is passed over without
        // a message and the shot is still taken.
        if (!play.empty())
            if (auto* c = obj->As<GComponent>())
                if (Transition* t = c->GetTransition(play))
                    t->Play();
        // Fixed steps make the result independent of the machine's speed: the default 2 seconds
        // run about 120 ticks. With --time 0 no tick runs at all.
        for (float t = 0; t < seconds; t += 1.0f / 60)
            root.Tick(1.0f / 60);

        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer) {
            std::fprintf(stderr, "ui-shot: no software renderer: %s\n", SDL_GetError());
            return 1;
        }
        SDL_SetRenderDrawColor(renderer, 40, 40, 48, 255);
        SDL_RenderClear(renderer);
        root.Render(renderer, GRoot::ComputeView(width, height));
        // Presenting flushes the queued drawing into the surface; the PNG is read from there, so
        // this has to come before the save.
        SDL_RenderPresent(renderer);
        if (IMG_SavePNG(surface, out.c_str()) != 0) {
            std::fprintf(stderr, "ui-shot: cannot write %s: %s\n", out.c_str(), IMG_GetError());
            // Kept in a variable instead of returning, so the teardown below still runs after a
            // failed save.
            code = 1;
        } else {
            std::printf("ui-shot: %s (%d x %d, %d draw calls, %d objects)\n", out.c_str(), width, height,
                        root.lastStats().drawCalls, root.lastStats().objects);
        }
        // Textures belong to their renderer, so the cache lets go of them while it still exists.
        // The surface goes last because the renderer draws into its pixels.
        TextureCache::ReleaseRenderer(renderer);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    UIPackage::RemoveAllPackages();
    return code;
}
