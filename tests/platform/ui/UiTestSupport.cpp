/*
 * Gives each test a clean UI world and lets it act on that world. Pointer helpers feed events
 * straight into the root, and Run advances it frame by frame.
 */
#include "UiTestSupport.h"

#include <cstdlib>

#include "platform/ui/GTween.h"
#include "platform/ui/UIPackage.h"

namespace kb::ui::test {

std::string DemoPackageDir() {
    // The environment variable wins over the directory compiled in.
    if (const char* build = std::getenv("KB_BUILD_DIR"))
        return std::string(build) + "/ui/Demo";
    return KB_UI_DEMO_DIR;
}

void UiTest::SetUp() {
    UITime::Reset();
    UIObjectFactory::ClearExtensions();
    root = std::make_unique<GRoot>();
    ASSERT_NE(UIPackage::AddPackage(DemoPackageDir()), nullptr) << DemoPackageDir();
}

// Undoes SetUp in reverse: the root and its objects go before the packages, and the clock is reset
// last.
void UiTest::TearDown() {
    root.reset();
    UIPackage::RemoveAllPackages();
    UIObjectFactory::ClearExtensions();
    UITime::Reset();
}

static engine::PointerEvent Ev(engine::PointerEvent::Kind k, float x, float y, int id) {
    engine::PointerEvent e;
    e.kind = k;
    e.x = x;
    e.y = y;
    e.pointerId = id;
    return e;
}

void UiTest::Press(float x, float y, int id) {
    root->OnPointer(Ev(engine::PointerEvent::Kind::Down, x, y, id));
}
void UiTest::Move(float x, float y, int id) {
    root->OnPointer(Ev(engine::PointerEvent::Kind::Move, x, y, id));
}
void UiTest::Release(float x, float y, int id) {
    root->OnPointer(Ev(engine::PointerEvent::Kind::Up, x, y, id));
}

void UiTest::Run(float seconds) {
    const float step = 1.0f / 60;
    // The small threshold keeps the rounding residue of repeated subtraction from becoming an
    // extra, almost empty frame.
    while (seconds > 1e-6f) {
        float dt = seconds < step ? seconds : step;
        root->Tick(dt);
        seconds -= dt;
    }
}

} // namespace kb::ui::test
