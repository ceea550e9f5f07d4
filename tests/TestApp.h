#pragma once
// A test's app context: a fresh Kestro::App made current for the fixture's lifetime, with whatever
// fakes the test installs in its slots. Every test already runs inside one (TestMain makes a TestApp
// around each test), so a test reaches a clean world through Kestro::app(); a test that needs another
// definition, or a second run over the same data folder, makes its own TestApp inside.
#include <memory>
#include <utility>

#include "defs/App.h"

namespace kbtest {

class TestApp {
public:
    // The shipped definition with no window: what the tests have always run with.
    static Kestro::AppDef Def() {
        Kestro::AppDef def = Kestro::DefaultAppDef();
        def.headless = true;
        return def;
    }

    explicit TestApp(Kestro::AppDef def = Def()) : app_(std::make_unique<Kestro::App>(std::move(def))) {
        previous_ = Kestro::SetCurrentApp(app_.get());
    }
    ~TestApp() {
        app_.reset();
        Kestro::SetCurrentApp(previous_);
    }
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    Kestro::App& operator*() { return *app_; }
    Kestro::App* operator->() { return app_.get(); }

private:
    std::unique_ptr<Kestro::App> app_;
    Kestro::App* previous_ = nullptr;
};

} // namespace kbtest
