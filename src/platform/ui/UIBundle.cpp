/*
 * Feeds UIPackage and FontManager from an asset bundle by collecting raw bytes up front. The
 * package XML is parsed here once just to learn which files it needs, its images and the picture
 * files listed in each atlas index, and UIPackage parses it again for real. Both sides share one
 * map of entry name to bytes, which the reader passed to AddPackage keeps.
 */
#include "platform/ui/UIBundle.h"

#include <map>
#include <memory>
#include <sstream>

#include <pugixml.hpp>

#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb::ui {

UIPackage* AddPackageFromBundle(const std::string& name, const engine::AssetBundle& bundle) {
    auto packed = bundle.LoadAsset<engine::TextAsset>(name + ".uipkg");
    if (!packed) {
        Kestro::LogUtil::LogErrorFormat("@UIPackage bundle {0} has no package {1}", bundle.name(), name);
        return nullptr;
    }
    auto entries = std::make_shared<std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>>>();
    std::string text = packed->text();
    (*entries)[name + ".uipkg"] = packed->sharedBytes();
    // Loads one file into the map and returns it, or null when the name is empty, already held or
    // not in the bundle. A picture listed twice is therefore loaded once.
    auto take = [&](const std::string& file) -> std::shared_ptr<engine::TextAsset> {
        if (file.empty() || entries->count(file))
            return nullptr;
        auto a = bundle.LoadAsset<engine::TextAsset>(file);
        if (a)
            (*entries)[file] = a->sharedBytes();
        return a;
    };
    pugi::xml_document doc;
    if (doc.load_buffer(text.data(), text.size())) {
        for (auto img : doc.child("package").children("image"))
            take(img.attribute("file").as_string());
        // The picture index names the atlas pages and the pictures of their own.
        for (auto atlas : doc.child("package").children("atlas"))
            if (auto index = take(atlas.attribute("file").as_string())) {
                // The file name sits in a different column by kind: "page p0.png 512 512" takes
                // p0.png, "alone hero hero.png 600 400" takes hero.png.
                std::istringstream in(index->text());
                for (std::string line; std::getline(in, line);) {
                    std::istringstream ls(line);
                    std::string kind, a, b;
                    ls >> kind >> a >> b;
                    if (kind == "page")
                        take(a);
                    else if (kind == "alone")
                        take(b);
                }
            }
    }
    // The lambda owns the map through its shared pointer, so the bytes live as long as the
    // package's reader does. A listed file that was not found simply has no entry.
    return UIPackage::AddPackage(name, [entries](const std::string& entry) -> std::optional<std::string> {
        auto it = entries->find(entry);
        if (it == entries->end() || !it->second)
            return std::nullopt;
        return std::string(it->second->begin(), it->second->end());
    });
}

bool UseFontsFromBundle(const engine::AssetBundle& bundle) {
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> data;
    std::vector<std::string> names;
    for (const char* file : {"DejaVuSans.ttf", "DroidSansFallbackFull.ttf"}) {
        auto a = bundle.LoadAsset<engine::TextAsset>(file);
        if (!a) {
            Kestro::LogUtil::LogWarningFormat("@FontManager bundle {0} has no {1}", bundle.name(), file);
            continue;
        }
        // Data and names grow together, so index i means the same font in both even when one file
        // was skipped.
        data.push_back(a->sharedBytes());
        names.push_back(file);
    }
    if (data.empty())
        return false;
    FontManager::Get().SetChainData(std::move(data), std::move(names));
    return true;
}

} // namespace kb::ui
