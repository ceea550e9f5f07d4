// The UI package file (XML of components and images): any bytes give a package or a clean refusal,
// and every component a package lists can be built, shown for a frame and taken down again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/GComponent.h"
#include "platform/ui/GObject.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

using namespace kb::ui;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GRoot* root = [] {
        Kestro::LogUtil::SetQuiet(true);
        return new GRoot();
    }();
    std::string doc(reinterpret_cast<const char*>(data), size);
    UIPackage* pkg =
        UIPackage::AddPackage("Fuzz", [&doc](const std::string& entry) -> std::optional<std::string> {
            if (entry == "Fuzz.uipkg")
                return doc;
            return std::nullopt; // pictures are missing: each is logged and drawn as nothing
        });
    if (pkg) {
        int built = 0;
        for (const auto& item : pkg->items()) {
            if (item->type != PackageItemType::Component || built++ >= 16)
                continue;
            if (GObject* obj = pkg->CreateObject(*item)) {
                root->AddChild(obj);
                root->Tick(1.0f / 60);
                root->RemoveChild(obj, true);
            }
        }
    }
    UIPackage::RemoveAllPackages();
    UITime::Reset();
    return 0;
}
