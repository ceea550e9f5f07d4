#pragma once
// The screen size in design units for code below the engine (a flying reward starts at the screen
// centre). The engine installs its provider at start-up; until then the design resolution is used.
#include <functional>

namespace kb {

struct ScreenSize {
    float width = 1080;
    float height = 1920;
};

class ScreenInfo {
public:
    using Provider = std::function<ScreenSize()>;
    // nullptr (an empty function) goes back to the design resolution.
    static void SetProvider(Provider provider);
    static ScreenSize Get();
};

} // namespace kb
