/*
 * Answers size queries through a replaceable provider, asked anew on each call so that a changed
 * size shows at once.
 */
#include "defs/ScreenSize.h"

namespace kb {
namespace {
ScreenInfo::Provider& Slot() {
    static ScreenInfo::Provider provider;
    return provider;
}
} // namespace

void ScreenInfo::SetProvider(Provider provider) {
    Slot() = std::move(provider);
}

ScreenSize ScreenInfo::Get() {
    if (Slot())
        return Slot()();
    return ScreenSize{};
}

} // namespace kb
