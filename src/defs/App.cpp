#include "defs/App.h"

#include "util/Clock.h"

namespace Kestro {
namespace {
App* current = nullptr;
} // namespace

AppDef DefaultAppDef() {
    return AppDef{};
}

App::App(AppDef def) : def_(std::move(def)) {
    if (def_.clockUtcMillis) {
        Clock::SetFixedUtcMillis(*def_.clockUtcMillis);
        Clock::SetFixedOffsetSeconds(0);
    }
}

App::~App() {
    // Made last, destroyed first: a manager made on first use may use those made before it.
    while (!owned_.empty()) {
        auto keep = std::move(owned_.back().object);
        owned_.pop_back();
    }
    if (def_.clockUtcMillis)
        Clock::Reset();
    // Still current while its objects go, so their destructors reach their own world.
    if (current == this)
        current = nullptr;
}

App& app() {
    if (current)
        return *current;
    // A program without start-up (a tool, a benchmark, a fuzzer) shares one context for its whole run.
    static App processApp;
    current = &processApp;
    return processApp;
}

App* SetCurrentApp(App* app) {
    App* previous = current;
    current = app;
    return previous;
}

} // namespace Kestro
