#pragma once
// The base of every display object: geometry (position, size, pivot, scale, rotation), look (alpha,
// visible, grayed), input flags (touchable, draggable), custom data, events and gears. Objects form a
// tree under GComponent; a parent owns its children.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/GTween.h"
#include "platform/ui/Relations.h"
#include "platform/ui/UITypes.h"
#include "util/LifeToken.h"

namespace pugi {
class xml_node;
}

namespace kb::ui {

class GComponent;
class GGroup;
class GRoot;
class Gear;
class Controller;
class RenderContext;
struct DrawCache;
class UIPackage;
struct BuildContext;

class GObject;

// A pointer that turns into nullptr once its object is destroyed or disposed.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(GObject* obj);
    GObject* get() const;
    explicit operator bool() const { return get() != nullptr; }
    void reset() {
        obj_ = nullptr;
        alive_.reset();
    }

private:
    GObject* obj_ = nullptr;
    Kestro::OwnerRef alive_; // the object's life token: expired once it is destroyed
};

enum class GearType { Display = 0, XY, Size, Look, Text, Icon, Color, Count };

class GObject {
public:
    GObject();
    virtual ~GObject();
    // Objects alive now (a screen's objects come and go with it; a count that only grows is a leak).
    static size_t LiveCount();
    GObject(const GObject&) = delete;
    GObject& operator=(const GObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Custom data authored with the object ("shiny", a link key ...).
    const std::string& data() const { return data_; }
    void SetData(std::string data) { data_ = std::move(data); }
    void* userData() const { return userData_; }
    void SetUserData(void* p) { userData_ = p; }

    float x() const { return x_; }
    float y() const { return y_; }
    Vec2 position() const { return {x_, y_}; }
    void SetX(float x) { SetPosition(x, y_); }
    void SetY(float y) { SetPosition(x_, y); }
    virtual void SetPosition(float x, float y);
    void SetPosition(Vec2 p) { SetPosition(p.x, p.y); }

    float width() const { return width_; }
    float height() const { return height_; }
    Vec2 size() const { return {width_, height_}; }
    void SetWidth(float w) { SetSize(w, height_); }
    void SetHeight(float h) { SetSize(width_, h); }
    void SetSize(float w, float h);
    // The size before scaling, as authored.
    Vec2 sourceSize() const { return sourceSize_; }

    // Pivot in fractions of the size; with asAnchor the position is where the pivot lies.
    Vec2 pivot() const { return pivot_; }
    bool pivotAsAnchor() const { return pivotAsAnchor_; }
    void SetPivot(float px, float py, bool asAnchor = false);

    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    Vec2 scale() const { return {scaleX_, scaleY_}; }
    void SetScale(float sx, float sy);
    void SetScale(float s) { SetScale(s, s); }
    float rotation() const { return rotation_; } // degrees, clockwise on screen
    void SetRotation(float degrees);
    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool visible() const { return visible_; }
    virtual void SetVisible(bool v);
    // Visible and, when in a group, the group is visible too.
    bool internalVisible() const;
    bool touchable() const { return touchable_; }
    void SetTouchable(bool t) { touchable_ = t; }
    // Slow decorative motion (a shine, a glow, confetti): a frame whose only change lies in decorative
    // objects is presented at a reduced rate (frames a second; the lowest of those that changed wins).
    // Under a modal or full-screen window decorative objects are neither updated nor drawn.
    static constexpr float kDecorativeFps = 20;
    bool decorative() const { return decorativeFps_ > 0; }
    float decorativeFps() const { return decorativeFps_; }
    void SetDecorative(bool d, float fps = kDecorativeFps);
    // Seconds of UI time an animation of this object may wait between frames at rest: 0 every frame,
    // the decorative interval inside a decorative subtree, < 0 when nothing of it is seen (decorative
    // under a covering window, or off the stage).
    double RestPace() const;
    bool grayed() const { return grayed_; }
    virtual void SetGrayed(bool g);

    bool draggable() const { return draggable_; }
    void SetDraggable(bool d);
    // The toolkit's drag: the object follows the pointer `touchId` (-1: the pointer now down) until it
    // is released. Fires DragStart (cancellable with PreventDefault), DragMove and DragEnd.
    void StartDrag(int touchId = -1);
    void StopDrag();
    bool dragging() const;
    // Drag limits in root coordinates (width 0 = none).
    Rect dragBounds;

    GGroup* group() const { return group_; }
    void SetGroup(GGroup* g);
    GComponent* parent() const { return parent_; }
    // The root this object is on, or nullptr.
    GRoot* root() const;
    bool onStage() const { return root() != nullptr; }

    Affine LocalTransform() const;
    Affine GlobalTransform() const; // local to root (design) coordinates
    Vec2 LocalToGlobal(Vec2 p) const { return GlobalTransform().Apply(p); }
    Vec2 GlobalToLocal(Vec2 p) const { return GlobalTransform().Inverse().Apply(p); }
    // Axis-aligned bounds, in root coordinates, of the local rectangle.
    Rect LocalToGlobalRect(const Rect& r) const;
    Vec2 TransformPoint(Vec2 p, const GObject* target) const; // from this object's space into target's

    // Centres the object in its parent (or the root when it has none).
    void Center();
    void RemoveFromParent();
    // Removes the object from its parent and destroys it (after the running callback returns).
    virtual void Dispose();
    bool isDisposed() const { return disposed_; }

    // Generic text and icon, so gears, the window framework and loaders need not know the kind.
    virtual std::string text() const { return {}; }
    virtual void SetText(const std::string&) {}
    virtual std::string icon() const { return {}; }
    virtual void SetIcon(const std::string&) {}
    virtual Color color() const { return {}; }
    virtual void SetColor(Color) {}

    // Events. Touch and click events bubble to the parents; the rest stay on the object.
    int On(EventType type, EventCallback fn) { return events_.On(type, std::move(fn)); }
    void Off(int handle) { events_.Off(handle); }
    void Off(EventType type) { events_.Off(type); }
    bool HasListener(EventType type) const { return events_.HasListener(type); }
    int OnClick(std::function<void()> fn);
    void ClearClick() { events_.Off(EventType::Click); }
    bool DispatchEvent(EventType type, GObject* data = nullptr);
    bool DispatchEvent(EventContext& ctx);
    void BubbleEvent(EventContext& ctx);

    // Tweens of this object's own properties; they stop when the object goes away.
    GTweener& TweenMove(Vec2 end, float duration);
    GTweener& TweenMoveX(float end, float duration);
    GTweener& TweenMoveY(float end, float duration);
    GTweener& TweenScale(Vec2 end, float duration);
    GTweener& TweenResize(Vec2 end, float duration);
    GTweener& TweenFade(float end, float duration);
    GTweener& TweenRotate(float end, float duration);
    virtual void ApplyTween(TweenProp prop, const TweenValue& v);

    // How the object follows its parent's size (ui/Relations.h); nullopt removes them. The current
    // geometry is the authored one the relations keep.
    const Relations* relations() const { return relations_.get(); }
    void SetRelations(std::optional<Relations> relations);
    // The move the relations made so far (position gears add it to their values).
    Vec2 relationShift() const { return relations_ ? relations_->shift : Vec2{}; }
    // Applies the relations for a parent that grew by (dw, dh); covering objects cover the root again.
    void FollowParent(float dw, float dh);
    void CoverRoot();

    Gear* GetGear(GearType type) const { return gears_[static_cast<size_t>(type)].get(); }
    Gear& EnsureGear(GearType type);
    void HandleControllerChanged(Controller* c);

    template <class T> T* As() { return dynamic_cast<T*>(this); }
    template <class T> const T* As() const { return dynamic_cast<const T*>(this); }

    // Change marks: what this object draws, or something under it draws, changed since its drawing was
    // last recorded. Every setter of a drawn property marks the object and its ancestors; a frame reuses
    // the last drawing of a subtree that is not marked (ui/Render.h, DrawCache). Code that changes what
    // an object draws by other means calls MarkChanged itself.
    void MarkChanged();
    bool changed() const { return changed_; }

    // Rendering and hit testing walk the tree from the root with the parent's transform.
    void Render(RenderContext& ctx, const Affine& parentGlobal, float parentAlpha);
    virtual GObject* HitTest(const Affine& parentGlobal, Vec2 globalPoint);
    // Reads the authored attributes of a child element; components read their children as well.
    virtual void Setup(const pugi::xml_node& node, BuildContext& ctx);
    // Gears and group membership, read once every sibling exists.
    virtual void SetupAfterAdd(const pugi::xml_node& node, BuildContext& ctx);

    virtual void Update(float dt) {} // per frame, for objects that animate themselves
    // Objects in this subtree (itself included) whose kind has its own Update: a subtree without any is
    // not walked by the update pass. Kinds made outside the toolkit are counted as having one.
    int updatingObjects() const { return updaters_ + (ownUpdate_ > 0 ? 1 : 0); }

protected:
    virtual void DrawContent(RenderContext& ctx, const Affine& global, float alpha) {}
    virtual void DrawChildren(RenderContext& ctx, const Affine& global, float alpha) {}
    virtual void OnSizeChanged() {}
    virtual void OnPositionChanged() {}
    // After OnSizeChanged, with the change: components lay out the children that have relations.
    virtual void OnResizedBy(float dw, float dh) {}
    bool HitSelf(const Affine& parentGlobal, Vec2 globalPoint) const;

    std::string name_;
    std::string data_;
    void* userData_ = nullptr;
    float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    Vec2 sourceSize_;
    Vec2 pivot_;
    bool pivotAsAnchor_ = false;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true, touchable_ = true, grayed_ = false, draggable_ = false;
    bool disposed_ = false;
    float decorativeFps_ = 0;
    GGroup* group_ = nullptr;
    GComponent* parent_ = nullptr;
    EventDispatcher events_;
    std::array<std::unique_ptr<Gear>, static_cast<size_t>(GearType::Count)> gears_;
    Kestro::LifeToken life_;
    std::unique_ptr<Relations> relations_;
    bool changed_ = true;
    int8_t ownUpdate_ = -1; // unknown until first added to a parent
    int updaters_ = 0;      // descendants with their own Update
    std::unique_ptr<DrawCache> drawCache_;

private:
    bool HasOwnUpdate();

    friend class GComponent;
    friend class ObjRef;
};

} // namespace kb::ui
