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
    // The context's screenSize provider; the design resolution while it is empty.
    static ScreenSize Get();
};

} // namespace kb
