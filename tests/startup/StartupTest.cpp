/*
 * Steps the game from the preload bar to its first landing, and checks failure handling, camera
 * fitting and the desktop device id along the way. The StartupTest fixture clears the shared
 * engine state, points the save store at a fresh folder and installs a window backend that records
 * calls. Tests then step the engine by hand through Frame and Run, so seconds here are simulated,
 * not waited for. The preload tests share a PreloadState with the running flow and set its flags
 * to play the part of the packages and the main scene. The camera, device and process-death tests
 * do without the fixture.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "defs/WinTool.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/engine/UnhandledFailure.h"
#include "platform/services/device/LocalDeviceBridge.h"
#include "rules/player/PrefsManager.h"
#include "rules/player/UserDataMgr.h"
#include "startup/CameraAdjust.h"
#include "startup/PreloadWindow.h"
#include "startup/Startup.h"
#include "util/AppEvents.h"
#include "util/LogUtil.h"
#include "util/Message.h"

namespace {

using namespace kb;
namespace fs = std::filesystem;

// A scratch directory that lives as long as the object. The process id keeps test programs running
// side by side apart, and the counter separates several folders within one program.
struct Folder {
    Folder() {
        static int n = 0;
        path = fs::temp_directory_path() /
               ("kb-startup-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        // The error_code overload does not throw on a file-system error; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

class RecordingBackend : public WinToolBackend {
public:
    // Open, switch and close share one list, so a test can check their order relative to each
    // other.
    std::vector<std::string> calls;
    std::vector<DialogInfo> dialogs;
    void RegisterWindows() override {}
    void OpenWindow(WindowId id, const WinArgs&, const std::vector<std::string>&) override {
        calls.push_back("open " + std::string(ToString(id)));
    }
    void SwitchWindow(const std::string& pkg, WindowId id, const WinArgs&) override {
        calls.push_back("switch " + pkg + " " + std::string(ToString(id)));
    }
    void CloseWindow(WindowId id) override { calls.push_back("close " + std::string(ToString(id))); }
    // Code that waits for a window to disappear gets its answer at once.
    bool IsShowing(WindowId) const override { return false; }
    void ShowTips(const std::string&, float) override {}
    void ShowDialog(const DialogInfo& info) override { dialogs.push_back(info); }
    void ShowLoadingTips(bool) override {}
    void CloseLoadingTips(bool) override {}
    void ShowInputMask() override {}
    void HideInputMask() override {}
};

struct LogLine {
    Kestro::LogUtil::Level level;
    std::string text;
};
// The sink is a plain function, so the target list travels through the user pointer. The cast
// holds only while SetSink is given the address of a std::vector<LogLine>, as SetUp does.
void Capture(Kestro::LogUtil::Level level, const std::string& text, void* user) {
    static_cast<std::vector<LogLine>*>(user)->push_back({level, text});
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestro::LogUtil::SetSink(&Capture, &log);
        Kestro::LogUtil::SetQuiet(true);
        engine::World::Reset();
        engine::SceneManager::Reset();
        engine::RoutineRunner::Clear();
        engine::Time::Reset();
        backend = std::make_shared<RecordingBackend>();
        WinTool::SetBackend(backend);
        // The old save store is dropped before the folder changes and before UserDataMgr is used,
        // so a store left by an earlier test does not carry over into this one.
        Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
        Kestro::Prefs::PrefsManager::SetDataFolder(data.path.string());
        Kestro::app().Get<UserDataMgr>().ResetForTests();
    }
    void TearDown() override {
        engine::RoutineRunner::Clear();
        engine::World::Reset();
        engine::SceneManager::Reset();
        Kestro::AppEvents::Clear();
        WinTool::SetBackend(nullptr);
        Kestro::app().Get<UserDataMgr>().ResetForTests();
        Kestro::app().Forget<Kestro::Prefs::PrefsManager>();
        // The sink points into this fixture's log member, which is destroyed after TearDown; a
        // later log line would otherwise write into a dead vector.
        Kestro::LogUtil::SetSink(nullptr, nullptr);
        Kestro::LogUtil::SetQuiet(false);
    }
    // One frame of the engine's loop, without a backend.
    static void Frame(float dt = 1.0f / 60) {
        // Time moves first, so scenes, components and routines all run on the new time. Components
        // run before routines, an order the failure test relies on for its first dialog.
        engine::Time::Advance(dt);
        engine::SceneManager::Update();
        engine::World::UpdateComponents();
        engine::RoutineRunner::Tick();
        engine::World::Sweep();
    }
    static void Run(float seconds) {
        // The small margin absorbs float rounding in the running sum, which could otherwise add a
        // frame. Run(1.0f / 60) is one frame: t = 0 passes, t = 0.01667 does not.
        for (float t = 0; t < seconds - 1e-4f; t += 1.0f / 60)
            Frame();
    }
    bool Logged(Kestro::LogUtil::Level level, const std::string& text) const {
        for (auto& l : log)
            if (l.level == level && l.text == text)
                return true;
        return false;
    }
    Folder data;
    std::vector<LogLine> log;
    std::shared_ptr<RecordingBackend> backend;
};

// ---- the preload progress and the switch ----------------------------------------------------------

TEST_F(StartupTest, TheBarFinishesItsTwentyStepsButTheSwitchWaitsForPackagesAndTheMainScene) {
    bool mainLoaded = false;
    engine::SceneManager::RegisterScene(Startup::kMainScene, [&] { mainLoaded = true; });
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
    auto state = std::make_shared<PreloadState>();
    engine::RoutineRunner::Start(PreloadFlow::Run(state));

    // 0.55 s lies halfway between the fifth step at 0.5 s and the sixth at 0.6 s, so a frame of
    // rounding cannot change the count.
    Run(0.55f);
    EXPECT_EQ(state->count, 5); // a step every 0.1 s
    // Now 2.05 s in all, just past the twentieth step at 2.0 s.
    Run(1.5f);
    EXPECT_EQ(state->count, PreloadWindow::kSteps);
    Run(5.0f); // the packages never finished: the bar is full, the scene stays
    EXPECT_FALSE(mainLoaded);
    EXPECT_EQ(Startup::landing(), Startup::Landing::None);

    state->isLoadingFinish = true;
    Run(0.2f);
    EXPECT_TRUE(mainLoaded);
    Run(3.0f); // "Main" has not reported in
    EXPECT_EQ(Startup::landing(), Startup::Landing::None);

    state->isEnterGame = true;
    Run(1.0f / 60);
    EXPECT_EQ(Startup::landing(), Startup::Landing::Home) << "no pause between the bar and the landing";
    // The loading screen goes once the switch is done with it (here at once: nothing is showing).
    Run(1.0f / 60);
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"switch Home HOME", "close PRELOAD"}));
    // Twenty steps of 0.1 s make 2.0. The 5 s spent waiting for the packages and the 3 s waiting
    // for the scene are not part of it.
    EXPECT_NEAR(Startup::designedWait(), 20 * 0.1, 1e-6) << "the landing's fades are counted by the switch";
}

TEST_F(StartupTest, PackagesThatFinishEarlyStillSeeTheWholeBar) {
    engine::SceneManager::RegisterScene(Startup::kMainScene,
                                        [] { Kestro::Message::Send<MsgType::GAME_INITIALIZED>(); });
    Kestro::app().Get<UserDataMgr>().Prefs().HasFinishGuide = true;
    auto state = std::make_shared<PreloadState>();
    state->isLoadingFinish = true;
    state->isEnterGame = true;
    engine::RoutineRunner::Start(PreloadFlow::Run(state));
    // 1.95 s falls between step 19 at 1.9 s and step 20 at 2.0 s. Both flags are already set, so
    // only the bar can be holding the landing back.
    Run(1.95f);
    EXPECT_EQ(state->count, PreloadWindow::kSteps - 1);
    EXPECT_EQ(Startup::landing(), Startup::Landing::None);
    Run(0.1f);
    EXPECT_EQ(state->count, PreloadWindow::kSteps);
    EXPECT_EQ(Startup::landing(), Startup::Landing::Home) << "the landing follows the full bar";
}

// ---- the uncaught-failure handler ------------------------------------------------------------------

class Thrower : public engine::Component {
public:
    int updates = 0;
    void Update() override {
        // Throws on the first update only, so a later count of 3 proves the component is still
        // updated after its failure.
        if (++updates == 1)
            throw std::runtime_error("the board broke");
    }
};

engine::Routine FailingRoutine() {
    // Waiting a frame first makes the exception come out of a resumed routine rather than the call
    // that starts it.
    co_await engine::WaitForFrame();
    throw std::logic_error("a step failed");
}

TEST_F(StartupTest, AnUncaughtFailureIsLoggedAndShownAndTheGameGoesOn) {
    GameInit::RegisterUncaughtHandler();
    auto* obj = engine::GameObject::Create("Board");
    auto* thrower = obj->AddComponent<Thrower>();
    engine::RoutineRunner::Start(FailingRoutine());
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(thrower->updates, 3) << "the frame loop stopped";
    // The log line is the sender, a colon and the exception's text. A component's failure carries
    // its object's name, a routine's the word "routine".
    EXPECT_TRUE(Logged(Kestro::LogUtil::Level::Error, "Board:the board broke"));
    EXPECT_TRUE(Logged(Kestro::LogUtil::Level::Error, "routine:a step failed"));
    ASSERT_EQ(backend->dialogs.size(), 2u);
    // The board's failure comes first because Frame updates components before it ticks routines.
    const DialogInfo& d = backend->dialogs[0];
    EXPECT_EQ(d.titleTxt, "Board");
    EXPECT_EQ(d.infoTxt, "the board broke");
    EXPECT_EQ(d.dialogType, DialogType::Yes);
    EXPECT_EQ(d.yesTitle, "confirm");
    EXPECT_EQ(d.noTitle, "cancel");
    EXPECT_FALSE(d.onYesAction);
    EXPECT_FALSE(d.onNoAction);
}

// Covers two ways a handler can go wrong: raising a failure from inside itself, which must not
// call it again, and throwing, which must be caught and logged rather than reach the caller of
// Raise.
TEST_F(StartupTest, AHandlerThatFailsItselfIsReportedOnce) {
    int calls = 0;
    Kestro::app().unhandledFailure = [&](const std::string& sender, const std::string& what) {
        ++calls;
        engine::UnhandledFailure::Raise(sender, what); // would loop
        throw std::runtime_error("dialog broke");
    };
    engine::UnhandledFailure::Raise("x", "y");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Logged(Kestro::LogUtil::Level::Error, "the unhandled-failure handler failed: dialog broke"));
}

TEST_F(StartupTest, AFailureBeforeTheHandlerIsInstalledIsStillLogged) {
    engine::UnhandledFailure::Raise("Kestro Blocks", "the launch scene broke");
    EXPECT_TRUE(Logged(Kestro::LogUtil::Level::Error, "Kestro Blocks:the launch scene broke"));
}

TEST(UncaughtFailure, AFailureThatEscapesEverythingIsLoggedBeforeTheProcessEnds) {
    // The threadsafe style runs the test program afresh for the child instead of carrying on from
    // a bare fork, which suits a body that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception that leaves a std::thread's function calls std::terminate, so the installed
    // logger is the last code to see it. The text is matched against the child's stderr.
    EXPECT_DEATH(
        {
            engine::UnhandledFailure::InstallTerminateLogger();
            std::thread([] { throw std::runtime_error("a worker broke"); }).join();
        },
        "uncaught failure, the program ends: a worker broke");
}

// ---- camera fitting --------------------------------------------------------------------------------

TEST(CameraAdjust, NarrowScreensWidenTheViewAndTheDesignAspectKeepsIt) {
    // Below the design aspect, size and field of view grow by design / aspect. Size times aspect
    // then stays at design * 9.6, so the visible width is kept: at 0.5 the size is design * 19.2.
    // A wider screen gets 9.6 whatever size was passed in.
    const float design = CameraAdjust::kDesignAspect;
    const struct {
        float aspect;
        float size;
        float fov;
        float background;
    } cases[] = {
        {1125.0f / 2436.0f, design * 9.6f / (1125.0f / 2436.0f), 60 * design / (1125.0f / 2436.0f),
         design / (1125.0f / 2436.0f)},
        {0.5f, design * 9.6f / 0.5f, 60 * design / 0.5f, design / 0.5f},
        {design, 5.0f, 60, 1}, // exactly the design: the size stays as set
        {0.75f, 9.6f, 60, 1},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CameraAdjust::OrthographicSize(c.aspect, 5.0f), c.size) << c.aspect;
        EXPECT_FLOAT_EQ(CameraAdjust::FieldOfView(c.aspect, 60), c.fov) << c.aspect;
        EXPECT_FLOAT_EQ(CameraAdjust::BackgroundScale(c.aspect), c.background) << c.aspect;
    }
    // A zero aspect, as from a window without width, must not be divided by; the given size comes
    // back unchanged.
    EXPECT_FLOAT_EQ(CameraAdjust::OrthographicSize(0, 5.0f), 5.0f);
}

// ---- the desktop device bridge ---------------------------------------------------------------------

TEST(LocalDeviceBridge, TheDeviceIdStaysTheSameAcrossRunsAndAJunkFileIsReplaced) {
    Folder f;
    std::string first;
    bool finished = false;
    {
        // The inner scope ends this bridge before the next one is made, so the id can only match
        // by way of the folder.
        services::LocalDeviceBridge bridge(f.path);
        bridge.Init(false, [&] { finished = true; });
        EXPECT_TRUE(finished);
        first = bridge.GetDeviceIdfa();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(bridge.GetDeviceInfo().deviceId, first);
    }
    EXPECT_EQ(services::LocalDeviceBridge(f.path).GetDeviceIdfa(), first);
    // The temporary stream closes at the end of this statement, so the junk is on disk before the
    // next bridge looks.
    std::ofstream(f.path / services::LocalDeviceBridge::kFileName) << "not an id\n";
    std::string fresh = services::LocalDeviceBridge(f.path).GetDeviceIdfa();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, first);
    // The replacement must be stored as well, not just made up for one bridge.
    EXPECT_EQ(services::LocalDeviceBridge(f.path).GetDeviceIdfa(), fresh);
}

} // namespace
