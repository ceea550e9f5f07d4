// Kestro Blocks: the game's entry point.
#include <SDL.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "BuildSettings.h"
#include "defs/App.h"
#include "platform/engine/Application.h"
#include "platform/engine/AssetBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SafeStream.h"
#include "platform/engine/ScriptRunner.h"
#include "platform/engine/UiHost.h"
#include "platform/engine/UnhandledFailure.h"
#include "rules/config/GameConfig.h"
#include "rules/game/BlockFactory.h"
#include "rules/game/GameRecord.h"
#include "startup/Startup.h"
#include "util/Clock.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace {

// What the window shows until the UI layer draws: a small board in the middle of the design area, so
// a started window is never a flat colour.
void DrawBootSplash(SDL_Renderer* r, const kb::engine::ViewTransform& v) {
    auto fill = [&](float x, float y, float w, float h, Uint8 cr, Uint8 cg, Uint8 cb) {
        SDL_FRect rect{x * v.scale + v.offsetX, y * v.scale + v.offsetY, w * v.scale, h * v.scale};
        SDL_SetRenderDrawColor(r, cr, cg, cb, 255);
        SDL_RenderFillRectF(r, &rect);
    };
    fill(0, 0, 1080, 1920, 36, 44, 82); // the design area
    const float cell = 84, gap = 6, size = 10 * cell + 9 * gap;
    const float left = (1080 - size) / 2, top = (1920 - size) / 2;
    fill(left - 18, top - 18, size + 36, size + 36, 22, 28, 56);
    static const Uint8 colours[][3] = {
        {255, 196, 61}, {86, 204, 242}, {235, 87, 87}, {111, 207, 151}, {187, 107, 217}};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            float cx = left + x * (cell + gap), cy = top + y * (cell + gap);
            // A fixed picture of a game in progress: filled rows at the bottom, a few blocks above.
            bool filled = y >= 7 ? (x + y) % 4 != 0 : ((x * 7 + y * 3) % 11 == 0);
            if (filled) {
                const Uint8* c = colours[(x / 2 + y) % 5];
                fill(cx, cy, cell, cell, c[0], c[1], c[2]);
            } else {
                fill(cx, cy, cell, cell, 48, 58, 104);
            }
        }
    }
}

bool ParseWindow(const std::string& text, int& w, int& h) {
    std::smatch m;
    static const std::regex re("^([0-9]{2,5})x([0-9]{2,5})$");
    if (!std::regex_match(text, m, re))
        return false;
    w = std::stoi(m[1]);
    h = std::stoi(m[2]);
    return w > 0 && h > 0;
}

// A headless run has no window system to turn SIGTERM and SIGINT into a quit event: they are taken
// from every thread here and a watcher thread asks the frame loop to quit, so the run ends through
// the normal quit path (the save flushed). A second signal ends the process at once.
void BlockQuitSignals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr); // before any thread starts, so all of them inherit it
}

void WatchQuitSignals(const sigset_t& set) {
    Kestro::Loom::Current();
    std::thread([set] {
        for (int seen = 0;; ++seen) {
            int sig = 0;
            if (sigwait(&set, &sig) != 0)
                return;
            if (seen > 0)
                std::_Exit(128 + sig);
            Kestro::Loom::QueueOnMainThread([sig] {
                Kestro::LogUtil::LogFormat("signal {0}: quitting", sig);
                kb::engine::Application::Quit();
            });
        }
    }).detach();
}

// --replay: the record's game played again with the shipped configuration (the "data" bundle of the
// streaming assets), without starting the app; prints the final board and score.
int Replay(const std::string& file, std::string assetsDir) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "--replay " << file << ": the file cannot be read\n";
        return 2;
    }
    std::string why;
    auto record = kb::GameRecord::FromText(text.str(), &why);
    if (!record) {
        std::cerr << "--replay " << file << ": " << why << "\n";
        return 2;
    }
    if (assetsDir.empty()) {
        char* base = SDL_GetBasePath();
        assetsDir = std::string(base ? base : "./") + "StreamingAssets";
        SDL_free(base);
    }
    const std::string bundlePath = assetsDir + "/Android/data";
    std::shared_ptr<kb::engine::AssetBundle> bundle;
    try {
        Kestro::SafeStream stream(bundlePath, Kestro::FileMode::Open, Kestro::FileAccess::Read,
                                  Kestro::FileShare::None, 4096, false);
        bundle = kb::engine::AssetBundle::LoadFromStream(stream, bundlePath);
        stream.Close();
    } catch (const std::exception& e) {
        std::cerr << "--replay: " << bundlePath << " cannot be read: " << e.what() << "\n";
        return 1;
    }
    auto config = bundle ? bundle->LoadAsset<kb::engine::TextAsset>("GameConfig") : nullptr;
    if (!config || !kb::GameConfig::LoadData(config->text())) {
        std::cerr << "--replay: no game configuration in " << bundlePath << "\n";
        return 1;
    }
    const kb::ReplayResult r = kb::Replay(*record);
    std::cout << r.state.board.Text();
    std::cout << "slots " << r.state.places[0] << ' ' << r.state.places[1] << ' ' << r.state.places[2]
              << " holder " << r.state.places[3] << "\n";
    std::cout << "moves " << r.applied << " of " << record->moves.size() << ", refills " << r.refills
              << (r.stuck ? ", game over" : "") << "\n";
    std::cout << "score " << r.score << "\n";
    if (r.refused >= 0) {
        std::cerr << "--replay: move " << r.refused << " is not legal in this game; the replay stops there\n";
        return 3;
    }
    return 0;
}

int RunGame(int argc, char** argv, std::chrono::steady_clock::time_point processStart) {
    CLI::App app{"Kestro Blocks: a 10 x 10 block-placement puzzle game."};
    app.set_version_flag("--version", std::string("Kestro Blocks ") + kb::build::kAppVersion);
    kb::engine::EngineConfig config;
    int64_t frames = -1;
    std::string window;
    std::string screenshot;
    std::string lang;
    std::string scriptFile;
    std::string servicesFile;
    std::string replayFile;
    uint64_t seed = 0;
    app.add_flag("--headless", config.headless, "Run without a window (offscreen renderer, silent sound)");
    app.add_option("--frames", frames, "Run this many frames, then quit")->check(CLI::PositiveNumber);
    auto* dataDirOpt = app.add_option("--data-dir", config.dataDir,
                                      "Private data folder (default: the platform's app data folder)");
    app.add_option("--assets-dir", config.streamingAssetsDir,
                   "Streaming-assets folder (default: StreamingAssets beside the program)");
    app.add_option("--window", window, "Window size in pixels, WxH (default 540x960)");
    const std::map<std::string, kb::engine::RendererChoice> renderers{
        {"auto", kb::engine::RendererChoice::Auto},
        {"gpu", kb::engine::RendererChoice::Gpu},
        {"software", kb::engine::RendererChoice::Software}};
    app.add_option("--renderer", config.renderer,
                   "How the window draws: auto (the GPU; SDL's software renderer on a desktop without a GPU "
                   "device), gpu or software")
        ->transform(CLI::CheckedTransformer(renderers, CLI::ignore_case));
    app.add_option("--lang", lang,
                   "Language of a first run (en, de, fr, ja, zh_CN ...); a stored choice wins");
    auto* seedOpt = app.add_option("--seed", seed, "Seed of the random source, for reproducible runs");
    app.add_option("--script", scriptFile,
                   "Input script: lines of 'wait S', 'tap X Y', 'drag X1 Y1 X2 Y2 S [hold]', 'move X Y S', "
                   "'up [X Y]', 'resize W H', 'key back', 'shot FILE.png', 'windows', 'stats', 'quit' "
                   "(design units: x across the "
                   "1080-wide column, y down the logical height, 1920 at 9:16 and wider, 2400 at 9:20)");
    app.add_option("--services", servicesFile,
                   "JSON object whose members replace those of the key configuration for this run "
                   "(EnableThinkSDK, THINK_URL, RemoteConfigUrl, GeoIpUrl ...)");
    app.add_option("--replay", replayFile,
                   "Play a game record again (the \"record\" text of a saved game) and print its board and "
                   "score; the app does not start");
    app.add_option("--screenshot", screenshot, "Save the last frame as PNG at this path");
    bool stats = false;
    app.add_flag("--stats", stats,
                 "At quit, print frames presented per second, frame-time percentiles (work and drawing), "
                 "CPU % of one core, peak memory and start-up work");
    int64_t clockMs = -1;
    app.add_option("--clock", clockMs,
                   "Pin the wall clock at this Unix time in milliseconds, local time = UTC (runs that cross "
                   "a day)");
    CLI11_PARSE(app, argc, argv);
    // The run's context: every service of the game lives in it until the end of this function.
    Kestro::AppDef def = Kestro::DefaultAppDef();
    def.dataDir = config.dataDir;
    def.assetsDir = config.streamingAssetsDir;
    def.headless = config.headless;
    if (clockMs >= 0)
        def.clockUtcMillis = clockMs;
    Kestro::App context(def);
    Kestro::AppScope contextScope(context);
    if (!replayFile.empty())
        return Replay(replayFile, config.streamingAssetsDir);

    if (!window.empty() && !ParseWindow(window, config.windowWidth, config.windowHeight)) {
        std::cerr << "--window: expected WxH, for example 540x960\n";
        return 2;
    }
    static const std::regex langRe("^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8})?$");
    if (!lang.empty() && !std::regex_match(lang, langRe)) {
        std::cerr << "--lang: expected a language code, for example en, de or zh_CN\n";
        return 2;
    }
    // Given but empty (an unset variable in a test's command line): never the player's real folder.
    if (dataDirOpt->count() > 0 && config.dataDir.find_first_not_of(" \t") == std::string::npos) {
        std::cerr << "--data-dir: expected a folder, got an empty name\n";
        return 2;
    }
    std::optional<kb::engine::Script> script;
    if (!scriptFile.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(scriptFile, ec)) {
            std::cerr << "--script " << scriptFile << ": not a file\n";
            return 2;
        }
        std::string error;
        script = kb::engine::Script::Load(scriptFile, &error);
        if (!script) {
            std::cerr << "--script " << scriptFile << ": " << error << "\n";
            return 2;
        }
    }
    std::string servicesJson;
    if (!servicesFile.empty()) {
        std::ifstream in(servicesFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (!in || !parsed.is_object()) {
            std::cerr << "--services " << servicesFile << ": expected a file holding one JSON object\n";
            return 2;
        }
        servicesJson = parsed.dump();
    }
    config.seeded = seedOpt->count() > 0;
    config.seed = seed;

    sigset_t quitSignals;
    if (config.headless)
        BlockQuitSignals(quitSignals);
    Kestro::LogUtil::LogFormat("Kestro Blocks {0}", kb::build::kAppVersion);
    kb::engine::Engine engine;
    if (!engine.Init(config)) {
        Kestro::LogUtil::LogError("the engine could not start");
        return 1;
    }
    if (config.headless)
        WatchQuitSignals(quitSignals);
    kb::StartupOptions options;
    options.firstRunLang = lang;
    options.servicesJson = servicesJson;
    options.processStart = processStart;
    kb::Startup::Install(options);
    if (!kb::engine::UiHost::HasRender())
        kb::engine::UiHost::SetRender(DrawBootSplash);
    kb::Startup::Begin();
    if (script)
        kb::engine::ScriptRunner::Start(std::move(*script));

    // A failure that escapes a frame (a UI handler, a queued action) is the last-resort handler's to show;
    // the loop then goes on with the next frame, up to the same frame limit.
    for (;;) {
        try {
            engine.Run(frames);
            break;
        } catch (const std::exception& e) {
            kb::engine::UnhandledFailure::Raise("Kestro Blocks", e.what());
        } catch (...) {
            kb::engine::UnhandledFailure::Raise("Kestro Blocks", "unknown failure");
        }
    }
    if (!screenshot.empty()) {
        engine.RequestScreenshot(screenshot);
        engine.Step(1.0f / 60.0f);
    }
    if (stats) {
        // Printed before the quit sequence, so the figures are the session's, not its teardown's.
        std::cout << kb::engine::FrameStats::Format(engine.stats().Report());
        if (auto work = kb::Startup::startupWorkMs())
            std::cout << "stats: start-up work beyond the designed waits " << *work << " ms ("
                      << kb::Startup::designedWait() << " s of designed waits)\n";
        else
            std::cout << "stats: start-up did not reach its first screen\n";
        std::cout.flush();
    }
    kb::Startup::Shutdown();
    engine.Shutdown();
    kb::Startup::ReleaseStores();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto processStart = std::chrono::steady_clock::now();
    // Before anything else, so no failure goes unlogged, however early.
    kb::engine::UnhandledFailure::InstallTerminateLogger();
    // A file-size limit must not kill the game: the write that passes it fails with EFBIG instead and
    // takes the "cannot be saved" path, the progress stays in memory.
    std::signal(SIGXFSZ, SIG_IGN);
#ifdef __GLIBC__
    // Pictures are decoded at full size for a moment, some on a worker thread. With glibc's sliding
    // threshold those buffers would come from heaps that are never given back; from half a megabyte up
    // they are mapped and returned to the system when freed. A fixed threshold also fixes the heap's
    // trim point, which at its default (128 KB) would hand memory back and fault it in again every frame.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
    try {
        return RunGame(argc, argv, processStart);
    } catch (const std::exception& e) {
        kb::engine::UnhandledFailure::Raise("Kestro Blocks", e.what());
    } catch (...) {
        kb::engine::UnhandledFailure::Raise("Kestro Blocks", "unknown failure");
    }
    return 1;
}
