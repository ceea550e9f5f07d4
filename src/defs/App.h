#pragma once
// The app context: one object that owns the game's services for one run of the game (or one test).
// Start-up builds it from an AppDef and makes it current; code reaches it with Kestro::app(), as an
// immediate-mode UI reaches its one context. Tests build a fresh one per test (tests/TestApp.h), so
// every test starts from a clean world.
//
// The platform services are slots (an installed implementation or the interface's default). The
// managers of the layers above are made on first use within the context, or by start-up in the order
// it writes down; the context destroys them in the reverse order of their making. Their accessors are
// declared here and defined in the manager's own library, so this header needs none of their types.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "defs/ScreenSize.h"
#include "defs/platform/AdBootstrap.h"
#include "defs/platform/AdService.h"
#include "defs/platform/AnalyticsHub.h"
#include "defs/platform/AnalyticsSdk.h"
#include "defs/platform/DeviceBridge.h"
#include "defs/platform/GamesPlatform.h"
#include "defs/platform/Leaderboard.h"
#include "defs/platform/ProductConfig.h"
#include "defs/platform/PuzzleEntry.h"
#include "defs/platform/RatingPrompt.h"
#include "defs/platform/RemoteConfigService.h"
#include "defs/platform/SdkHub.h"
#include "defs/platform/StoreReview.h"

namespace Kestro {

// Which platform services start-up installs.
enum class PlatformServices {
    StandIns, // the desktop stand-ins of src/platform/services (the shipped game)
    Defaults, // none: every slot answers with its interface's default, tests install their fakes
};

// What one run of the game is made of. DefaultAppDef() gives the shipped values.
struct AppDef {
    std::string dataDir;   // private data folder; empty: the platform's folder
    std::string assetsDir; // streaming assets; empty: beside the program
    bool headless = false; // offscreen renderer and silent sound, no window
    PlatformServices services = PlatformServices::StandIns; // what fills the platform slots
    std::optional<int64_t> clockUtcMillis; // pins the wall clock (local time = UTC); unset: real
};

// The shipped definition: the platform's folders, a window, the stand-ins, the real clock.
AppDef DefaultAppDef();

class App {
public:
    explicit App(AppDef def = DefaultAppDef());
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppDef& def() const { return def_; }

    // ---- platform services (start-up installs them; defaults until then) ----
    kb::platform::AdService adService;              // rewarded, interstitial, banner and native ads
    kb::platform::AdBootstrap adBootstrap;          // the ad SDK's set-up and its configuration
    kb::platform::PlayTime playTime;                // play time counted for the ads' pacing
    kb::platform::AnalyticsHub analyticsHub;        // page views and clicks of the window framework
    kb::platform::AnalyticsSdk analyticsSdk;        // the analytics SDK's event store
    kb::platform::SocialSdk socialSdk;              // the social SDK
    kb::platform::AttributionSdk attributionSdk;    // the attribution SDK
    kb::platform::SdkHub sdkHub;                    // the SDKs' common start and event route
    kb::platform::DeviceBridge deviceBridge;        // device id, advertising id, notch, language
    kb::platform::GamesPlatform gamesPlatform;      // games services: sign-in and leaderboards
    kb::platform::Leaderboard leaderboard;          // the high scores' leaderboard
    kb::platform::StoreReview storeReview;          // the store's review dialog
    kb::platform::RatingPrompt ratingPrompt;        // when to ask for a rating
    kb::platform::KeyConfig keyConfig;              // the key configuration (service addresses, ids)
    kb::platform::ProductConfig productConfig;      // the product configuration (thresholds, ad tiers)
    kb::platform::RemoteConfigService remoteConfig; // the remote configuration service
    kb::platform::PuzzleEntry puzzleEntry;          // the puzzle mode as the home screen sees it
    // Shows an ad's tip text key to the player (the window framework fills it; empty: logged).
    std::function<void(const std::string& key)> adTipShower;

    // ---- seams: what a lower level asks of a higher one, filled by start-up (empty: the default) ----
    // Reports a score and shows the leaderboard (empty: logged).
    std::function<void(int curScore)> rankOpener;
    // The device's advertising identifier for the ad-tracking prompt (empty: unknown, no prompt).
    std::function<std::string()> advertisingIdSource;
    // Opens the device's ad-tracking settings page (empty: logged; none on this platform).
    std::function<void()> adTrackingSettingsOpener;
    // The root's logical size in design units (empty: the design resolution).
    std::function<kb::ScreenSize()> screenSize;
    // A page view for analytics, (isOpen, page name) (empty: not reported).
    std::function<void(bool isOpen, const std::string& page)> pageEventHook;
    // Whether the device reports a notch (empty: none).
    std::function<bool()> notchProvider;
    // Runs once per run at the first save write that fails, with a short reason (no contents): the
    // player is told that progress cannot be saved.
    std::function<void(const std::string& reason)> saveFailureNotice;
    // Runs once, at the load that found the save file damaged, with what the store fell back to (the
    // copy it restored, or "" for an empty store): the player is told.
    std::function<void(const std::string& restoredFrom)> damagedSaveNotice;
    // What follows the tables in the configuration's completion (the puzzle manager's set-up).
    std::function<void()> puzzleInit;
    // A window on top that answers the back key itself (the reward window receives); true when it did.
    std::function<bool()> backTaker;

    // ---- the save store's settings: plain members, so they outlive every object the context owns
    // (the store writes into its folder until it is destroyed) ----
    std::string saveFolder = ".";            // the folder of the save file (PrefsManager::SetDataFolder)
    std::vector<std::string> saveBesideKeys; // keys also kept in the install file beside the store
    // Runs before each rename of a written temporary file into place (tests: a failing disk).
    std::function<void(const std::string& tempPath)> saveBeforeRename;

    // ---- what the engine asks of the layers above it (start-up fills them; empty: the default) ----
    // The windows on screen, for the script commands "windows" and "until" (empty: "none known").
    std::function<std::string()> windowLister;
    // What the script command "memory" adds after the process figures (the UI's objects, pictures …).
    std::function<std::string()> memoryReporter;
    // A failure no game code caught, (who failed, its text); the frame loop goes on (empty: logged).
    std::function<void(const std::string& sender, const std::string& what)> unhandledFailure;

    // ---- owned objects made on first use ----
    // The object of type T this context owns, made now if it has none. T's constructor may be private
    // with Kestro::App a friend.
    template <class T> T& Get() {
        if (T* t = Find<T>())
            return *t;
        return Adopt(new T());
    }
    // Runs `configure` on every T this context makes from now on (by Get or Make), right after it is
    // made, and on the T it owns already: a manager is set up the same whichever comes first, the
    // set-up or its first use, so start-up can write its set-ups down in any order.
    template <class T> void OnMake(std::function<void(T&)> configure) {
        if (!configure)
            return;
        if (T* t = Find<T>())
            configure(*t);
        configurators_.push_back(
            {std::type_index(typeid(T)), [c = std::move(configure)](void* p) { c(*static_cast<T*>(p)); }});
    }
    // Replaces the T this context owns with one made from `args`.
    template <class T, class... A> T& Make(A&&... args) {
        Forget<T>();
        return Adopt(new T(std::forward<A>(args)...));
    }
    template <class T> bool Has() const { return Find<T>() != nullptr; }
    // The T this context owns or has attached, or nullptr.
    template <class T> T* Find() const {
        for (const auto& o : owned_)
            if (o.type == std::type_index(typeid(T)))
                return static_cast<T*>(o.object.get());
        for (const auto& a : attached_)
            if (a.type == std::type_index(typeid(T)) && !a.life.expired())
                return static_cast<T*>(a.object);
        return nullptr;
    }
    // Destroys the T this context owns, so the next use makes a new one (a restart within a test).
    template <class T> void Forget() {
        for (auto it = owned_.begin(); it != owned_.end(); ++it) {
            if (it->type == std::type_index(typeid(T))) {
                auto keep = std::move(it->object); // destroyed after the list no longer names it
                owned_.erase(it);
                return;
            }
        }
    }

    // ---- objects that live elsewhere (the scene components of the engine) ----
    // Names `object`, which someone else owns, as this context's T while `life` has not expired: Find<T>()
    // reaches it, and stops reaching it once it is gone even if nobody detaches it.
    template <class T> void Attach(T* object, std::weak_ptr<const void> life) {
        Detach<T>();
        attached_.push_back({std::type_index(typeid(T)), object, std::move(life)});
    }
    // Forgets the attached T (only when it is `object`, if one is named).
    template <class T> void Detach(const T* object = nullptr) {
        for (auto it = attached_.begin(); it != attached_.end(); ++it) {
            if (it->type == std::type_index(typeid(T)) && (!object || it->object == object)) {
                attached_.erase(it);
                return;
            }
        }
    }

private:
    template <class T> T& Adopt(T* made) {
        owned_.push_back({std::type_index(typeid(T)),
                          std::shared_ptr<void>(made, [](void* p) { delete static_cast<T*>(p); })});
        // By index: a set-up may make other objects or add set-ups of its own.
        for (size_t i = 0; i < configurators_.size(); ++i)
            if (configurators_[i].type == std::type_index(typeid(T))) {
                auto configure = configurators_[i].configure; // the list may grow meanwhile
                configure(made);
            }
        return *made;
    }
    struct Owned {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    struct Configurator {
        std::type_index type;
        std::function<void(void*)> configure;
    };

    struct Attached {
        std::type_index type;
        void* object;
        std::weak_ptr<const void> life;
    };

    AppDef def_;
    std::vector<Owned> owned_; // in the order made; destroyed in reverse
    std::vector<Attached> attached_;
    std::vector<Configurator> configurators_; // in the order written
};

// The current context. Start-up and tests make theirs current (AppScope); a program that makes none
// (a tool, a benchmark, a fuzzer) gets one default context for the whole process.
App& app();
// Makes `app` current (nullptr: none) and returns the one that was.
App* SetCurrentApp(App* app);

// Makes a context current for its lifetime and puts the previous one back after.
class AppScope {
public:
    explicit AppScope(App& app) : previous_(SetCurrentApp(&app)) {}
    ~AppScope() { SetCurrentApp(previous_); }
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

private:
    App* previous_;
};

} // namespace Kestro
