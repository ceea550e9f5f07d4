#pragma once
// Installs the ad manager behind the platform seams the windows, the click binder and start-up use
// (AdService, AdBootstrap, PlayTime), over the given network.
#include <memory>
#include <string>

#include "defs/platform/AdNetwork.h"

namespace kb::ads {

struct AdServicesOptions {
    // Key configuration used when the given one names no ad unit at all (the local network's test units).
    std::string fallbackKeyConfigJson;
};

class AdServices {
public:
    static void Install(std::shared_ptr<platform::IAdNetwork> network, AdServicesOptions options);
    // Back to the defaults (tests).
    static void Uninstall();
};

} // namespace kb::ads
