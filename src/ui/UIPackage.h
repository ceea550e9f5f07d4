#pragma once
// UI packages: a package is a set of components (one XML document each) and images (PNG made from the
// SVG art at build time). Packages load from a folder or through a reader (an asset bundle), create
// components by package and item name, and resolve "ui://Package/Item" addresses.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

struct SDL_Surface;

namespace kb::ui {

class GObject;
class GComponent;
class UIPackage;

enum class PackageItemType { Image, Component };

class PackageItem {
public:
    UIPackage* owner = nullptr;
    std::string name;
    PackageItemType type = PackageItemType::Image;
    std::string file;    // image entry name
    pugi::xml_node xml;  // component root element
    std::string extends; // "", "button", "label", "progress", "combobox", "skeletal", "particle"
    std::string URL() const;
    // Loads the picture on first use; nullptr (logged) when it cannot be read. The surface is decoded
    // at the size it is drawn at on this screen (see SetPictureScale), so it may be smaller than the
    // picture's own size, which width() and height() keep reporting for layout.
    SDL_Surface* image() const;
    int width() const;
    int height() const;

    // Pixels per design unit of the screen the pictures are drawn on; pictures decoded from then on
    // are scaled down to it (never up). 1 keeps them at their own size.
    static void SetPictureScale(float scale);
    static float pictureScale();

    // Starts decoding a large picture (a full-screen background) on a worker thread, so the frame that
    // first shows it does not pay for it; image() then takes the result. Small pictures are left to
    // image(). Called for every picture when its package is added.
    void Prefetch();

private:
    friend class UIPackage;
    struct Pending;
    mutable std::shared_ptr<Pending> pending_;
    mutable SDL_Surface* surface_ = nullptr;
    mutable int width_ = 0, height_ = 0;
    mutable bool loadTried_ = false;
};

struct BuildContext {
    UIPackage* pkg = nullptr;
    GComponent* owner = nullptr;
};

class UIPackage {
public:
    // Returns the contents of a named entry (the package file or one image), or nothing.
    using Reader = std::function<std::optional<std::string>(const std::string& entry)>;

    ~UIPackage();

    // From a folder holding "<Name>.uipkg" and its PNGs (the build output), or the authored layout
    // (one XML file per component, PNG files of the same names). The package name is the folder's.
    static UIPackage* AddPackage(const std::string& folder);
    // From a bundle or any other store: `reader` gets "<name>.uipkg" and then the image entries.
    static UIPackage* AddPackage(const std::string& name, Reader reader);
    static UIPackage* GetByName(std::string_view name);
    // The package can no longer be found; objects already made from it keep working.
    static void RemovePackage(std::string_view name);
    // Frees every package: only when no object made from one is left (shutdown, tests).
    static void RemoveAllPackages();
    static std::vector<std::string> PackageNames();

    // nullptr (and an error in the log) when the package or item does not exist.
    static GObject* CreateObject(std::string_view pkgName, std::string_view itemName);
    static GObject* CreateObjectFromURL(std::string_view url);
    static PackageItem* GetItemByURL(std::string_view url);
    static std::string GetItemURL(std::string_view pkgName, std::string_view itemName);

    const std::string& name() const { return name_; }
    PackageItem* GetItem(std::string_view name);
    const std::vector<std::unique_ptr<PackageItem>>& items() const { return items_; }
    GObject* CreateObject(std::string_view itemName);
    GObject* CreateObject(PackageItem& item);
    // An item named either "Item" (this package) or "ui://Package/Item".
    PackageItem* Resolve(std::string_view src);

    std::optional<std::string> ReadEntry(const std::string& entry) const {
        return reader_ ? reader_(entry) : std::nullopt;
    }

private:
    UIPackage() = default;
    static UIPackage* Register(std::unique_ptr<UIPackage> pkg);
    bool LoadPackageDocument(const std::string& text);
    void AddComponentNode(pugi::xml_node node);
    std::string name_;
    Reader reader_;
    std::vector<std::unique_ptr<pugi::xml_document>> docs_;
    std::vector<std::unique_ptr<PackageItem>> items_;
    std::map<std::string, PackageItem*, std::less<>> byName_;
};

// Component classes made by the game: "UI" + item name, created instead of a plain component whenever
// the toolkit builds that item. The class must derive from the kind the item extends (GComponent,
// GButton, GLabel, GProgressBar ...).
class UIObjectFactory {
public:
    using Creator = std::function<GComponent*()>;
    static void SetPackageItemExtension(const std::string& url, Creator creator);
    template <class T> static void SetExtension(const std::string& url) {
        SetPackageItemExtension(url, [] { return new T(); });
    }
    static void ClearExtensions();
    static GComponent* NewComponent(const PackageItem& item);
};

} // namespace kb::ui
