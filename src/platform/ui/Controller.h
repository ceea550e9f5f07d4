#pragma once
// A controller is a set of named pages with one selected. Gears make a child follow the page: its
// visibility, position, size, look (alpha, rotation, grayed, touchable), text, icon or colour.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/GObject.h"

namespace kb::ui {

class GComponent;

class Controller {
public:
    using ChangedFn = std::function<void(Controller&)>;

    Controller(GComponent* parent, std::string name) : parent_(parent), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    GComponent* parent() const { return parent_; }

    int AddPage(const std::string& name);
    void ClearPages();
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const std::string& GetPageName(int index) const;
    int GetPageIndex(std::string_view name) const; // -1 when missing
    bool HasPage(std::string_view name) const { return GetPageIndex(name) >= 0; }

    int selectedIndex() const { return selected_; }
    int previousIndex() const { return previous_; }
    // Out-of-range indices are refused with a log line. Changed fires only on a real change.
    void SetSelectedIndex(int index);
    const std::string& selectedPage() const;
    void SetSelectedPage(std::string_view name);
    // Sets the page without firing Changed (gears still follow).
    void SetSelectedIndexSilently(int index);

    int OnChanged(ChangedFn fn);
    void OffChanged(int handle);

private:
    void Select(int index, bool notify);
    GComponent* parent_;
    std::string name_;
    std::vector<std::string> pages_;
    int selected_ = -1;
    int previous_ = -1;
    struct Listener {
        int handle;
        ChangedFn fn;
    };
    std::vector<Listener> listeners_;
    int nextHandle_ = 1;
};

// One property of one object following one controller.
class Gear {
public:
    Gear(GObject* owner, GearType type) : owner_(owner), type_(type) {}
    virtual ~Gear() = default;
    Controller* controller() const { return controller_; }
    void SetController(Controller* c);
    GearType type() const { return type_; }
    // Writes the value of the controller's current page into the owner.
    virtual void Apply() = 0;
    // Reads `pages` (page names or indices) and `values` ('|' between pages) of a gear element.
    void Setup(const pugi::xml_node& node, GComponent& parent);

    bool tween = false;
    float tweenDuration = 0.3f;
    EaseType tweenEase = EaseType::QuadOut;

protected:
    virtual void CaptureDefault() = 0;
    virtual void AddValue(int page, std::string_view text) = 0;
    virtual void SetDefault(std::string_view text) = 0;
    int CurrentPage() const { return controller_ ? controller_->selectedIndex() : -1; }
    GObject* owner_;
    GearType type_;
    Controller* controller_ = nullptr;
};

// Shows the owner only on the listed pages.
class GearDisplay : public Gear {
public:
    explicit GearDisplay(GObject* owner) : Gear(owner, GearType::Display) {}
    void Apply() override;
    bool Connected() const; // the current page shows the owner
    std::vector<int> pages;

protected:
    void CaptureDefault() override {}
    void AddValue(int page, std::string_view) override { pages.push_back(page); }
    void SetDefault(std::string_view) override {}
};

template <class V> class GearValues : public Gear {
public:
    using Gear::Gear;
    std::map<int, V> values;
    V defaultValue{};
    const V& Current() const {
        auto it = values.find(CurrentPage());
        return it == values.end() ? defaultValue : it->second;
    }
};

struct XYValue {
    float x = 0, y = 0;
};
struct SizeValue {
    float w = 0, h = 0, sx = 1, sy = 1;
};
struct LookValue {
    float alpha = 1, rotation = 0;
    bool grayed = false, touchable = true;
};

class GearXY : public GearValues<XYValue> {
public:
    explicit GearXY(GObject* o) : GearValues(o, GearType::XY) {}
    void Apply() override;

protected:
    void CaptureDefault() override;
    void AddValue(int page, std::string_view text) override;
    void SetDefault(std::string_view text) override;
};

class GearSize : public GearValues<SizeValue> {
public:
    explicit GearSize(GObject* o) : GearValues(o, GearType::Size) {}
    void Apply() override;

protected:
    void CaptureDefault() override;
    void AddValue(int page, std::string_view text) override;
    void SetDefault(std::string_view text) override;
};

class GearLook : public GearValues<LookValue> {
public:
    explicit GearLook(GObject* o) : GearValues(o, GearType::Look) {}
    void Apply() override;

protected:
    void CaptureDefault() override;
    void AddValue(int page, std::string_view text) override;
    void SetDefault(std::string_view text) override;
};

class GearText : public GearValues<std::string> {
public:
    explicit GearText(GObject* o, GearType t = GearType::Text) : GearValues(o, t) {}
    void Apply() override;

protected:
    void CaptureDefault() override;
    void AddValue(int page, std::string_view text) override { values[page] = std::string(text); }
    void SetDefault(std::string_view text) override { defaultValue = std::string(text); }
};

class GearIcon : public GearText {
public:
    explicit GearIcon(GObject* o) : GearText(o, GearType::Icon) {}
    void Apply() override;

protected:
    void CaptureDefault() override;
};

class GearColor : public GearValues<Color> {
public:
    explicit GearColor(GObject* o) : GearValues(o, GearType::Color) {}
    void Apply() override;

protected:
    void CaptureDefault() override;
    void AddValue(int page, std::string_view text) override;
    void SetDefault(std::string_view text) override;
};

} // namespace kb::ui
