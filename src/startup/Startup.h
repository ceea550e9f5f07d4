#pragma once
// Start-up: launch scene -> "Init" -> "Preload" -> "Main", from process start to the home screen or the
// tutorial game. Each step waits for the previous one's completion; no wait has a time-out. The steps,
// and what the app context is filled with before them, are written down in docs/startup.md.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/engine/AppComponent.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace kb {

struct StartupOptions {
    // The language of a first run (no language stored yet); empty: the device's.
    std::string firstRunLang;
    // Members replacing those of the key configuration for this run (a JSON object text; --services).
    std::string servicesJson;
    // When the process started, for the start-up figures in the log.
    std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
};

class Startup {
public:
    static constexpr const char* kLaunchScene = "Launch";
    static constexpr const char* kInitScene = "Init";
    static constexpr const char* kPreloadScene = "Preload";
    static constexpr const char* kMainScene = "Main";
    static constexpr const char* kInitPrefab = "GameInitPrefab";

    // Makes the UI root, fills the app context (BuildContext, startup/ContextBuild.h) and registers the
    // scenes with their components. Once per run (per context), before Begin.
    static void Install(const StartupOptions& options);
    // Loads the launch scene; the rest follows frame by frame.
    static void Begin();
    // Before the engine's shutdown: windows, the UI root, its packages and the engine seam go.
    static void Shutdown();
    // After the engine's shutdown (which wrote the save store): the stores are released.
    static void ReleaseStores();

    enum class Landing { None, Home, Guide, Stopped };
    static Landing landing();
    static const StartupOptions& options();
    // Start-up stopped for good: logged and shown in a dialog.
    static void Stop(const std::string& why);
    // The same for content the game cannot do without (tables, UI packages): the dialog (once the
    // "Common" package is in) adds that reinstalling the game restores it.
    static void StopWithConfigurationDialog(const std::string& what);

    // Game time spent in the designed waits (progress steps and pauses), for the figures.
    // `real` is the wall time the wait took (headless: the frames drawn meanwhile).
    static void AddDesignedWait(float seconds, std::chrono::steady_clock::duration real = {});
    static double designedWait();
    static double designedWaitRealMs();
    // Frames drawn outside the designed waits are timed apart from the steps' work.
    static void SetInDesignedWait(bool waiting);
    static double renderOutsideWaitsMs();
    // Start-up's work beyond the designed waits, once the first screen is up (for --stats).
    static void SetStartupWork(double ms);
    static std::optional<double> startupWorkMs();

private:
    friend class PreloadFlow;
    static void SetLanding(Landing landing);
};

// The launch scene's object: tracking permission, then "Init".
class AppLaunch : public engine::Component {
public:
    void Start() override;
};

// The "Init" scene's object.
class AppInit : public engine::Component {
public:
    std::string initPrefab = Startup::kInitPrefab;
    void Awake() override;
    void Start() override;

private:
    engine::Routine WaitStart();
};

// The persistent object of the start-up template, reached through the app context.
class GameInit : public engine::AppComponent<GameInit> {
public:
    bool isInited = false;
    bool isStandardPause = false;
    int64_t time = 0; // UTC milliseconds of creation

    void onAwake() override;
    engine::Routine WaitAppInit(std::shared_ptr<bool> done);
    // The uncaught-failure handler: logs "sender:what" and shows a one-button dialog.
    static void RegisterUncaughtHandler();
    static void InstallAds();
    static void OnUncaught(const std::string& sender, const std::string& what);
};

class PreloadStart : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;

private:
    void OnGameInitialized();
};

// The "Main" scene's object: reports the scene in.
class GameStart : public engine::Component {
public:
    void Start() override;
};

// The app core object: hosts the long waiting routines, tracks the play state, and forces a save when
// it goes away.
class Core : public engine::AppComponent<Core> {
public:
    bool isDebug = false;
    bool isEditor = false;
    std::thread::id mainThreadID;
    bool IsPlayState = false;

    void onAwake() override;
    void Start() override;
    void Update() override;
    void Pause();
    void Resume();
    void OnDestroy() override;
};

} // namespace kb
