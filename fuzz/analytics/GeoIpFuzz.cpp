// The IP-geolocation reply: any bytes give a country or none, never a crash; a country is a short text
// that the analytics body can carry (valid UTF-8, so its JSON text can be written).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "managers/analytics/ThirdSDK.h"
#include "util/LogUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        Kestro::LogUtil::SetQuiet(true);
        return true;
    }();
    (void)init;
    auto country = kb::GeoIpCountry(std::string(reinterpret_cast<const char*>(data), size));
    if (country) {
        if (country->empty() || country->size() > 64)
            std::abort();
        nlohmann::json props = {{"first_country", *country}};
        if (nlohmann::json::parse(props.dump())["first_country"] != *country)
            std::abort();
    }
    return 0;
}
