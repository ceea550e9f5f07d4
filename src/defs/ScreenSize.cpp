/*
 * Answers the screen size from the context's provider, else 1080 by 1920.
 */
#include "defs/ScreenSize.h"

#include "defs/App.h"

namespace kb {

ScreenSize ScreenInfo::Get() {
    if (auto& provider = Kestro::app().screenSize)
        return provider();
    return ScreenSize{};
}

} // namespace kb
