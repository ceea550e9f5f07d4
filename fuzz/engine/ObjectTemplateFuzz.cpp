// An object template as a bundle delivers it (the start-up template, AssetLoader's): any bytes give a
// template or none, never a crash; a template is made into objects, which are destroyed again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/ObjectTemplate.h"
#include "util/LogUtil.h"

namespace {
class FuzzMarker : public kb::engine::Component {};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        Kestro::LogUtil::SetQuiet(true);
        kb::engine::ObjectTemplate::RegisterComponent<FuzzMarker>("Marker");
        return true;
    }();
    (void)init;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    auto t = kb::engine::ObjectTemplate::FromBytes("Fuzz", bytes);
    if (t) {
        auto* root = kb::engine::GameObject::Create("root");
        t->Instantiate(root);
        t->Instantiate(nullptr);
    }
    kb::engine::World::Reset();
    return 0;
}
