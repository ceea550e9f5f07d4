#pragma once
// The stock kinds of display object: images, shapes, groups, loaders, labels and buttons, progress bars,
// combo boxes and lists.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/GComponent.h"
#include "platform/ui/UIPackage.h"

struct SDL_Surface;

namespace kb::ui {

class PackageItem;
class GTextField;
class GList;

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A picture from a package, optionally nine-sliced, tinted and partially filled.
class GImage : public GObject {
public:
    void SetItem(const PackageItem* item);
    const PackageItem* item() const { return item_.get(); }
    Color color() const override { return color_; }
    void SetColor(Color c) override {
        if (!(c == color_)) {
            color_ = c;
            MarkChanged();
        }
    }
    // Nine-slice border widths (left, top, right, bottom) in the picture's pixels; all 0 = stretch.
    void SetScale9(float l, float t, float r, float b) {
        s9_[0] = l;
        s9_[1] = t;
        s9_[2] = r;
        s9_[3] = b;
        MarkChanged();
    }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) {
        if (m != fillMethod_) {
            fillMethod_ = m;
            MarkChanged();
        }
    }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float a);
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void DrawContent(RenderContext& ctx, const Affine& global, float alpha) override;

private:
    PictureRef item_;
    Color color_;
    float s9_[4] = {0, 0, 0, 0};
    FillMethod fillMethod_ = FillMethod::None;
    float fillAmount_ = 1;
};

// Filled (optionally rounded) rectangles, ellipses and five-pointed stars.
class GGraph : public GObject {
public:
    enum class Shape { Empty, Rect, RoundRect, Ellipse, Star };
    void DrawRect(float w, float h, Color fill, float cornerRadius = 0);
    void DrawEllipse(float w, float h, Color fill);
    void DrawStar(float w, float h, Color fill);
    Shape shape() const { return shape_; }
    Color color() const override { return fill_; }
    void SetColor(Color c) override {
        if (!(c == fill_)) {
            fill_ = c;
            MarkChanged();
        }
    }
    float cornerRadius() const { return radius_; }
    void SetLine(float size, Color c) {
        lineSize_ = size;
        lineColor_ = c;
        MarkChanged();
    }
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;
    GObject* HitTest(const Affine& parentGlobal, Vec2 p) override;

protected:
    void DrawContent(RenderContext& ctx, const Affine& global, float alpha) override;

private:
    Shape shape_ = Shape::Rect;
    Color fill_{255, 255, 255, 255};
    float radius_ = 0;
    float lineSize_ = 0;
    Color lineColor_{0, 0, 0, 255};
    // The outline in local coordinates, made again only when the shape or its size changes.
    std::vector<Vec2> outline_;
    Shape outlineShape_ = Shape::Empty;
    float outlineW_ = -1, outlineH_ = -1, outlineR_ = -1;
};

// Groups siblings: hiding the group hides its members; moving it moves them.
class GGroup : public GObject {
public:
    void SetPosition(float x, float y) override;
    std::vector<GObject*> Members() const;
    GObject* HitTest(const Affine&, Vec2) override { return nullptr; }
};

// Shows a picture or a component named by a "ui://Package/Item" address. A component shown is the
// loader's only child, so touches on it bubble through the loader and it is on stage with it.
class GLoader : public GComponent {
public:
    enum class Fill { None, Scale, ScaleFree, ScaleNoBorder };
    enum class Align { Begin, Center, End };
    const std::string& url() const { return url_; }
    void SetURL(const std::string& url);
    std::string icon() const override { return url_; }
    void SetIcon(const std::string& url) override { SetURL(url); }
    GComponent* component() const { return component_; }
    const PackageItem* imageItem() const { return image_.get(); }
    Fill fill = Fill::Scale;
    Align align = Align::Center;
    Align verticalAlign = Align::Center;
    Color color() const override { return color_; }
    void SetColor(Color c) override {
        if (!(c == color_)) {
            color_ = c;
            MarkChanged();
        }
    }
    // Partial fill of a picture (the loading tip's turning icon).
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) {
        if (m != fillMethod_) {
            fillMethod_ = m;
            MarkChanged();
        }
    }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float a);
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;
    GObject* HitTest(const Affine& parentGlobal, Vec2 p) override;

protected:
    void DrawContent(RenderContext& ctx, const Affine& global, float alpha) override;
    void OnSizeChanged() override { Layout(); }
    FillMethod fillMethod_ = FillMethod::None;
    float fillAmount_ = 1;

private:
    void Clear();
    void Layout();
    Affine ContentTransform() const;
    std::string url_;
    PictureRef image_;
    GComponent* component_ = nullptr;
    Vec2 contentSize_, contentPos_, contentScale_{1, 1};
    Color color_;
};

// A component with a "title" text and an "icon" loader.
class GLabel : public GComponent {
public:
    std::string text() const override;
    void SetText(const std::string& t) override;
    std::string title() const { return text(); }
    void SetTitle(const std::string& t) { SetText(t); }
    std::string icon() const override;
    void SetIcon(const std::string& url) override;
    Color titleColor() const;
    void SetTitleColor(Color c);
    int titleFontSize() const;
    void SetTitleFontSize(int size);
    GTextField* GetTextField() const;
    // Finds the "title" and "icon" children (done when built from a package).
    void BindTitleAndIcon();
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) override;
    GObject* titleObject_ = nullptr;
    GObject* iconObject_ = nullptr;
};

// A label that can be pressed: click, and in check/radio mode a selected state. Its controller "button"
// (pages "up", "down", optionally "selected", "disabled") follows the state.
class GButton : public GLabel {
public:
    enum class Mode { Common, Check, Radio };
    bool selected() const { return selected_; }
    void SetSelected(bool s);
    Mode mode() const { return mode_; }
    void SetMode(Mode m) { mode_ = m; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool down() const { return down_; }
    // Controller (of the parent) the button drives when selected: its page named by pageOption.
    Controller* relatedController = nullptr;
    std::string relatedPage;
    void FireClick(); // as if clicked
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) override;
    void SetState();

private:
    Mode mode_ = Mode::Common;
    bool selected_ = false;
    bool enabled_ = true;
    bool down_ = false;
    Controller* buttonController_ = nullptr;
};

// min..max with a value; its child "bar" (or "bar_v") grows with the value, "title" shows it.
class GProgressBar : public GComponent {
public:
    enum class TitleType { Percent, ValueAndMax, Value, Max };
    float min() const { return min_; }
    float max() const { return max_; }
    float value() const { return value_; }
    void SetMin(float v) {
        min_ = v;
        Refresh();
    }
    void SetMax(float v) {
        max_ = v;
        Refresh();
    }
    void SetValue(float v) {
        value_ = v;
        Refresh();
    }
    // Tweens the value from the current one; stops any running value tween first.
    GTweener& TweenValue(float target, float duration);
    TitleType titleType = TitleType::Percent;
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) override;
    void Refresh();

private:
    float min_ = 0, max_ = 100, value_ = 50;
    GObject* bar_ = nullptr;
    GObject* barV_ = nullptr;
    GObject* title_ = nullptr;
    float barMax_ = 0, barVMax_ = 0;
};

// A button showing the selected entry; clicking it opens a drop-down list (rows with title and icon)
// in the root's popup layer. Changed fires when the player picks another entry.
class GComboBox : public GComponent {
public:
    ~GComboBox() override;
    std::vector<std::string> items;
    std::vector<std::string> icons;
    std::vector<std::string> values;
    int selectedIndex() const { return selected_; }
    void SetSelectedIndex(int i);
    std::string value() const;
    std::string text() const override;
    void SetText(const std::string& t) override;
    int visibleItemCount = 6;
    std::string dropdownUrl; // component of the drop-down (needs a list "list"); built in code when empty
    std::string rowUrl;      // item of the rows; plain labels when empty
    void Refresh();
    void ShowDropdown();
    void HideDropdown();
    GComponent* dropdown() const { return dropdown_; }
    GList* dropdownList() const;
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

protected:
    void ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) override;

private:
    int selected_ = -1;
    GComponent* dropdown_ = nullptr; // owned by the combo box
    ObjRef dropdownAlive_;           // a root torn down first has already destroyed it
    GObject* titleObject_ = nullptr;
    GObject* iconObject_ = nullptr;
};

// Items in a row, a column or flowing rows; items come from a pool per resource so that emptying and
// refilling the list reuses them.
class GList : public GComponent {
public:
    enum class Layout { SingleColumn, SingleRow, FlowHorizontal };
    ~GList() override;
    Layout layout = Layout::SingleColumn;
    float columnGap = 0;
    float lineGap = 0;
    // Grows or shrinks the list to its items after each change.
    bool autoResizeWidth = false;
    bool autoResizeHeight = false;
    std::string defaultItem; // "ui://Package/Item"

    GObject* GetFromPool(const std::string& url = {});
    void ReturnToPool(GObject* obj);
    GObject* AddItemFromPool(const std::string& url = {});
    void RemoveChildToPool(GObject* child);
    void RemoveChildToPoolAt(int index);
    void RemoveChildrenToPool();
    int poolSize() const;

    // Fills the list with `n` items; the renderer sets each one up.
    std::function<void(int index, GObject* item)> itemRenderer;
    int numItems() const { return numChildren(); }
    void SetNumItems(int n);

    int selectedIndex() const;
    void SetSelectedIndex(int i);
    // Positions the items and, with autoResize, sets the list's size from them.
    void ArrangeItems();
    void ResizeToFit(int itemCount = -1);
    // Scrolling: drags inside a clipped list move its content.
    bool scrollable = false;
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;

private:
    void Wire(GObject* item);
    void Unwire(GObject* item);
    std::map<GObject*, int> clickHandles_;
    std::map<std::string, std::vector<GObject*>> pool_;
    bool dirty_ = true;
    friend class GComboBox;
};

} // namespace kb::ui
