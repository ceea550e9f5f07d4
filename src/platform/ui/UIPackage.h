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
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include <SDL_rect.h>

struct SDL_Surface;

namespace kb::ui {

class GObject;
class GComponent;
class UIPackage;

enum class PackageItemType { Image, Component };

// What a package picture is drawn from: a surface and the part of it that is the picture, in the
// surface's texture coordinates (0..1). A picture packed into an atlas page is a part of the page.
struct Picture {
    SDL_Surface* surface = nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    explicit operator bool() const { return surface != nullptr; }
    // A point of the picture (0..1 across it) in the surface's texture coordinates.
    float U(float u) const { return u0 + (u1 - u0) * u; }
    float V(float v) const { return v0 + (v1 - v0) * v; }
};

class PackageItem {
public:
    UIPackage* owner = nullptr;
    std::string name;
    PackageItemType type = PackageItemType::Image;
    std::string file;    // image entry name (a picture of its own)
    std::string ref;     // "ui://Package/Item": the picture is that item's, stored there
    pugi::xml_node xml;  // component root element
    std::string extends; // "", "button", "label", "progress", "combobox", "skeletal", "particle"
    std::string URL() const;
    // Loads the picture (or its atlas page) on first use; empty (logged) when it cannot be read. The
    // surface is decoded at the size it is drawn at on this screen (see SetPictureScale), so it may be
    // smaller than the picture's own size, which width() and height() keep reporting for layout.
    Picture picture() const;
    // The surface picture() draws from: for a picture in an atlas, the whole page.
    SDL_Surface* image() const { return picture().surface; }
    int width() const;
    int height() const;
    bool inAtlas() const { return page_ >= 0; }
    // A picture of its own whose pixels are held now (atlas pages are counted by UIPackage).
    bool decoded() const { return surface_ != nullptr; }

    // Pixels per design unit of the screen the pictures are drawn on; pictures decoded from then on
    // are scaled down to it (never up). 1 keeps them at their own size.
    static void SetPictureScale(float scale);
    static float pictureScale();

    // Users of the picture (see PictureRef). When the last one goes, a picture of its own (not in an
    // atlas) frees its pixels and texture at the next UIPackage::ReleaseUnused; shown again, it is
    // decoded again. Pictures nobody ever counted are kept.
    void AddUse() const;
    void DropUse() const;
    int uses() const { return uses_; }

    // Starts decoding a large picture of its own (a full-screen background, the logo) on a worker
    // thread, so the frame that first shows it does not pay for it; picture() then takes the result.
    // Small and atlas pictures are left to picture(). Called for every picture when its package is added.
    void Prefetch();

private:
    friend class UIPackage;
    struct Pending;
    mutable std::shared_ptr<Pending> pending_;
    const PackageItem* Target() const;
    void Free() const;
    mutable SDL_Surface* surface_ = nullptr;
    mutable int width_ = 0, height_ = 0;
    mutable bool loadTried_ = false;
    mutable int uses_ = 0;
    mutable bool counted_ = false;
    int page_ = -1; // atlas page, or -1
    int rectX_ = 0, rectY_ = 0;
    // Where the picture is on its page as decoded (the page may be decoded at the window's scale).
    mutable SDL_Rect drawRect_{};
    mutable const PackageItem* refUse_ = nullptr; // the item `ref` names, while this one is used
};

// A counted pointer to a package picture: while one exists, the picture stays decoded and its package
// stays alive (even after UIPackage::RemovePackage).
class PictureRef {
public:
    PictureRef() = default;
    PictureRef(const PackageItem* item) : item_(item) { Add(); } // NOLINT: converts like the pointer
    PictureRef(const PictureRef& o) : item_(o.item_) { Add(); }
    PictureRef(PictureRef&& o) noexcept : item_(o.item_) { o.item_ = nullptr; }
    PictureRef& operator=(const PictureRef& o) {
        if (this != &o) {
            PictureRef copy(o);
            std::swap(item_, copy.item_);
        }
        return *this;
    }
    PictureRef& operator=(PictureRef&& o) noexcept {
        std::swap(item_, o.item_);
        return *this;
    }
    ~PictureRef() { Drop(); }
    const PackageItem* get() const { return item_; }
    const PackageItem* operator->() const { return item_; }
    explicit operator bool() const { return item_ != nullptr; }
    bool operator==(const PackageItem* p) const { return item_ == p; }

private:
    void Add() const {
        if (item_)
            item_->AddUse();
    }
    void Drop() const {
        if (item_)
            item_->DropUse();
    }
    const PackageItem* item_ = nullptr;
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
    // The package can no longer be found; objects already made from it keep working. Once the last of
    // them is gone, ReleaseUnused frees the package: its pictures, atlas pages, entry bytes and data.
    static void RemovePackage(std::string_view name);
    // Frees what nobody uses any more: pictures of their own whose last user went, removed packages with
    // no object left. Called before every frame is drawn; safe at any time outside drawing.
    static void ReleaseUnused();
    // Counters for tests and statistics: surfaces held by packages (pictures of their own and atlas
    // pages) and their bytes; removed packages still kept alive by objects made from them.
    static size_t DecodedSurfaces();
    static size_t DecodedBytes();
    static size_t RetiredCount();
    // Objects built from the package (components) and counted picture users.
    int users() const { return users_; }
    void AddUser() { ++users_; }
    void DropUser();
    // The atlas pages: how many, and how many are decoded now.
    size_t pageCount() const { return pages_.size(); }
    size_t decodedPages() const;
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
    friend class PackageItem;
    struct Page {
        std::string file;
        int width = 0, height = 0; // as packed (texture coordinates are fractions of these)
        SDL_Surface* surface = nullptr;
        bool tried = false;
    };
    UIPackage() = default;
    static UIPackage* Register(std::unique_ptr<UIPackage> pkg);
    bool LoadPackageDocument(const std::string& text);
    bool LoadAtlasIndex(const std::string& entry);
    SDL_Surface* PageSurface(int page);
    std::vector<Page> pages_;
    int users_ = 0;
    bool retired_ = false;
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
