#pragma once
// A container: children (by index, name and dotted path), controllers, transitions and clipping.
// Components made from a package are built from their XML and then get OnConstruct, where the
// "UI" + name classes bind their typed fields.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/GObject.h"

namespace kb::ui {

class Transition;
class PackageItem;

class GComponent : public GObject {
public:
    GComponent();
    ~GComponent() override;

    // Ownership passes to the component. A child that has a parent is moved.
    GObject* AddChild(GObject* child);
    virtual GObject* AddChildAt(GObject* child, int index);
    // Ownership passes back to the caller unless dispose is set.
    GObject* RemoveChild(GObject* child, bool dispose = false);
    GObject* RemoveChildAt(int index, bool dispose = false);
    void RemoveChildren(bool dispose = true);
    void RemoveChildren(int begin, int end, bool dispose);
    GObject* GetChildAt(int index) const;
    GObject* GetChild(std::string_view name) const;
    // "a.b.c": child a, its child b, its child c (through loaders that hold components as well).
    GObject* GetChildByPath(std::string_view path) const;
    template <class T> T* GetChildAs(std::string_view name) const {
        GObject* o = GetChild(name);
        return o ? o->As<T>() : nullptr;
    }
    int GetChildIndex(const GObject* child) const;
    void SetChildIndex(GObject* child, int index);
    void SwapChildren(GObject* a, GObject* b);
    bool IsAncestorOf(const GObject* obj) const;
    int numChildren() const { return static_cast<int>(children_.size()); }
    const std::vector<GObject*>& children() const { return children_; }

    Controller* GetController(std::string_view name) const;
    Controller* GetControllerAt(int index) const;
    Controller& AddController(const std::string& name);
    int numControllers() const { return static_cast<int>(controllers_.size()); }
    Transition* GetTransition(std::string_view name) const;
    Transition& AddTransition(const std::string& name);
    const std::vector<std::unique_ptr<Transition>>& transitions() const { return transitions_; }
    void ApplyController(Controller* c);
    void ApplyAllControllers();

    // Children outside the component's rectangle are cut off and cannot be hit.
    bool clipping() const { return clipping_; }
    void SetClipping(bool c) {
        if (c != clipping_) {
            clipping_ = c;
            MarkChanged();
        }
    }
    // An opaque component takes touches on its empty area; a transparent one only through children.
    bool opaque() const { return opaque_; }
    void SetOpaque(bool o) { opaque_ = o; }
    // Offset of the children (scrolled content).
    Vec2 contentOffset() const { return contentOffset_; }
    void SetContentOffset(Vec2 o) {
        if (!(o == contentOffset_)) {
            contentOffset_ = o;
            MarkChanged();
        }
    }

    // "ui://Package/Item" of the item this component was created from (empty for code-made ones).
    const std::string& resourceURL() const { return resourceURL_; }
    const PackageItem* packageItem() const { return packageItem_; }

    // Covering children (relations "cover") cover the root again, through the whole subtree: after the
    // root changed size while this component kept its own.
    void RefreshCoverings();

    // Builds children, controllers and transitions from a component item.
    void ConstructFromItem(const PackageItem& item, UIPackage& pkg);
    GObject* HitTest(const Affine& parentGlobal, Vec2 globalPoint) override;
    void Setup(const pugi::xml_node& node, BuildContext& ctx) override;
    void Update(float dt) override;
    void Dispose() override;

protected:
    // Set while the root updates a window covered by a modal or full-screen one: decorative children
    // (and what they hold) are skipped.
    static inline bool updatingCovered_ = false;
    // For derived kinds (button, progress bar, list ...): read the root element's extra attributes.
    virtual void ConstructExtension(const pugi::xml_node& root, BuildContext& ctx) {}
    // After everything is built; binding classes look up their children here.
    virtual void OnConstruct() {}
    void DrawChildren(RenderContext& ctx, const Affine& global, float alpha) override;
    void OnResizedBy(float dw, float dh) override;
    Affine ChildSpace(const Affine& global) const;
    // Keeps the ancestors' counts of updating objects (GObject::updatingObjects) in step.
    void AddUpdaters(int n);

    std::vector<GObject*> children_;
    std::vector<std::unique_ptr<Controller>> controllers_;
    std::vector<std::unique_ptr<Transition>> transitions_;
    bool clipping_ = false;
    bool opaque_ = false;
    Vec2 contentOffset_;
    std::string resourceURL_;
    const PackageItem* packageItem_ = nullptr;
    bool building_ = false;
    friend class UIPackage;
};

} // namespace kb::ui
