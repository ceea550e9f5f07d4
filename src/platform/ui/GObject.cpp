/*
 * Implements the base node of the UI tree: geometry, visibility, layout relations, events, tweens,
 * gears, drawing with a cache, and lifetime. Setters return early when nothing changes and
 * otherwise mark the object and its ancestors, which is what tells Render to draw them anew
 * instead of reusing a recording. An authored object passes through Setup for its own attributes
 * and then SetupAfterAdd for what depends on its siblings and owner. Dispose ends an object at
 * once for its users, but during callbacks the memory is released later by FlushDisposedObjects.
 */
#include "platform/ui/GObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include <pugixml.hpp>

#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace kb::ui {

namespace {
// Holds objects that were disposed inside a callback and still wait for their delete.
std::vector<GObject*>& PendingDisposal() {
    static std::vector<GObject*> list;
    return list;
}
} // namespace

void FlushDisposedObjects() {
    auto& list = PendingDisposal();
    while (!list.empty()) {
        // The list is swapped out because a destructor may dispose further objects and append to
        // it during the loop. The outer loop runs until none are left.
        std::vector<GObject*> batch;
        batch.swap(list);
        for (GObject* o : batch)
            delete o;
    }
}

ObjRef::ObjRef(GObject* obj) {
    if (obj) {
        obj_ = obj;
        alive_ = obj->life_.alive();
    }
}

// Expiry is tested first, since isDisposed reads the object itself. An object that is disposed but
// still awaits deletion also gives null.
GObject* ObjRef::get() const {
    if (!obj_ || alive_.expired())
        return nullptr;
    return obj_->isDisposed() ? nullptr : obj_;
}

namespace {
size_t g_liveObjects = 0; // main thread only, as the tree is
} // namespace

size_t GObject::LiveCount() {
    return g_liveObjects;
}

GObject::GObject() {
    ++g_liveObjects;
}

GObject::~GObject() {
    --g_liveObjects;
    // Ended first, so that an ObjRef gives null to anything called during the remaining steps.
    life_.End();
    disposed_ = true; // no events to a half-destroyed object
    GTween::Kill(this);
    Timers::RemoveOwner(this);
    // Covers an object deleted directly. After Dispose, or when the owning component deletes it,
    // parent_ is already null.
    if (parent_)
        parent_->RemoveChild(this);
}

void GObject::MarkChanged() {
    // Always up to the root: a subtree that was not drawn (hidden) may keep an older mark below a
    // parent recorded since, so a mark already set says nothing about the ancestors.
    for (GObject* o = this; o; o = o->parent_)
        o->changed_ = true;
}

// Answers from the exact dynamic type and caches it; a negative ownUpdate_ means not yet known. A
// class derived from a listed kind therefore counts as updating. It must not be called from a
// constructor, where typeid would give the base class and that answer would stick.
bool GObject::HasOwnUpdate() {
    if (ownUpdate_ < 0) {
        // The toolkit's kinds that animate nothing themselves; any other kind (particles, the game's
        // classes) may, so it is walked.
        const std::type_info& t = typeid(*this);
        const bool none = t == typeid(GObject) || t == typeid(GImage) || t == typeid(GGraph) ||
                          t == typeid(GGroup) || t == typeid(GTextField) || t == typeid(GRichTextField) ||
                          t == typeid(GTextInput) || t == typeid(GLoader) || t == typeid(GComponent) ||
                          t == typeid(GLabel) || t == typeid(GButton) || t == typeid(GProgressBar) ||
                          t == typeid(GComboBox) || t == typeid(GList) || t == typeid(UISkeletalAnim) ||
                          t == typeid(Window);
        ownUpdate_ = none ? 0 : 1;
    }
    return ownUpdate_ > 0;
}

void GObject::SetPosition(float x, float y) {
    if (x == x_ && y == y_)
        return;
    x_ = x;
    y_ = y;
    MarkChanged();
    OnPositionChanged();
}

void GObject::SetSize(float w, float h) {
    // Clamped before the difference is taken, so children follow the change that really happened.
    // Going from 100x50 to 120x40 reports 20 and -10.
    w = std::max(0.0f, w);
    h = std::max(0.0f, h);
    if (w == width_ && h == height_)
        return;
    float dw = w - width_, dh = h - height_;
    width_ = w;
    height_ = h;
    MarkChanged();
    OnSizeChanged();
    OnResizedBy(dw, dh);
}

void GObject::SetScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_)
        return;
    scaleX_ = sx;
    scaleY_ = sy;
    MarkChanged();
}

void GObject::SetRotation(float degrees) {
    if (degrees == rotation_)
        return;
    rotation_ = degrees;
    MarkChanged();
}

void GObject::SetDecorative(bool d, float fps) {
    // Zero stands for not decorative, so a rate of zero or less switches the flag off as well.
    const float v = d && fps > 0 ? fps : 0;
    if (v == decorativeFps_)
        return;
    decorativeFps_ = v;
    MarkChanged();
}

void GObject::SetGrayed(bool g) {
    if (g == grayed_)
        return;
    grayed_ = g;
    MarkChanged();
}

void GObject::SetGroup(GGroup* g) {
    if (g == group_)
        return;
    group_ = g;
    MarkChanged();
}

void GObject::SetRelations(std::optional<Relations> relations) {
    if (!relations) {
        relations_.reset();
        return;
    }
    // The current size and position become the baseline that later parent changes are measured
    // from, so both must be set before the relations. Passing no value drops them.
    relations_ = std::make_unique<Relations>(*relations);
    relations_->baseSize = {width_, height_};
    relations_->box = {x_, y_, width_, height_};
    relations_->shift = {};
}

// Takes the change of the parent's size, not the new size, and turns it into a move, a stretch or
// a uniform scale. Each move is also added to shift, before SetPosition overwrites the old
// coordinates.
void GObject::FollowParent(float dw, float dh) {
    Relations* r = relations_.get();
    if (!r)
        return;
    if (r->followsScreen()) {
        CoverRoot();
        // CoverRoot has done everything for a cover. The screen-width relation continues, because
        // its vertical side still follows the parent.
        if (r->fill == Relations::Fill::Cover)
            return;
    }
    if (r->fill == Relations::Fill::Fit) {
        // The box grows with the parent, and the object is scaled evenly to fit inside it and
        // centred. A 100x50 object whose parent gets 100 wider has a 200x50 box, so the scale
        // stays 1 and it moves right by 50. The lower limit of 1 on the base size avoids a
        // division by zero.
        r->box.w = std::max(0.0f, r->box.w + dw);
        r->box.h = std::max(0.0f, r->box.h + dh);
        float bw = std::max(1.0f, r->baseSize.x), bh = std::max(1.0f, r->baseSize.y);
        float s = std::min(r->box.w / bw, r->box.h / bh);
        SetScale(s, s);
        // Where the scaled box's top-left lands for a position (x, y) depends on the pivot.
        float px = pivot_.x * width_, py = pivot_.y * height_;
        float left = r->box.x + (r->box.w - bw * s) / 2, top = r->box.y + (r->box.h - bh * s) / 2;
        // Solves LocalTransform for the position. With width 100, pivot 0.5, scale 2 and left 0, a
        // plain pivot needs x = 0 - 50 + 100 = 50, and an anchor needs x = 100.
        float nx = pivotAsAnchor_ ? left + px * s : left - px + px * s;
        float ny = pivotAsAnchor_ ? top + py * s : top - py + py * s;
        r->shift += Vec2{nx - x_, ny - y_};
        SetPosition(nx, ny);
        return;
    }
    // Read after CoverRoot, so a width it has just set is kept and not undone below.
    float mx = 0, my = 0, nw = width_, nh = height_;
    // For a parent 100 wider, Right moves the object by 100, Center moves it by 50, and Width
    // widens it by 100 in place.
    switch (r->x) {
    case Relations::X::Left:
        break;
    case Relations::X::Right:
        mx = dw;
        break;
    case Relations::X::Center:
        mx = dw / 2;
        break;
    case Relations::X::Width:
        nw = width_ + dw;
        break;
    case Relations::X::ScreenWidth:
        break; // placed by CoverRoot
    }
    switch (r->y) {
    case Relations::Y::Top:
        break;
    case Relations::Y::Bottom:
        my = dh;
        break;
    case Relations::Y::Middle:
        my = dh / 2;
        break;
    case Relations::Y::Height:
        nh = height_ + dh;
        break;
    }
    if (mx != 0 || my != 0) {
        r->shift += Vec2{mx, my};
        SetPosition(x_ + mx, y_ + my);
    }
    if (nw != width_ || nh != height_)
        SetSize(nw, nh);
}

// Works from the root's present size rather than from a difference, so calling it again gives the
// same placement. It does nothing without a root or a screen relation.
void GObject::CoverRoot() {
    Relations* r = relations_.get();
    GRoot* root = GRoot::inst();
    if (!r || !r->followsScreen() || !root)
        return;
    // The parent's place on the root, by positions only: a window growing in from scale 0 must not make
    // its background tiny.
    Vec2 offset;
    for (const GComponent* p = parent_; p && p != root; p = p->parent()) {
        offset += p->position();
        if (const GComponent* pp = p->parent(); pp && pp != root)
            offset += pp->contentOffset();
    }
    if (r->fill != Relations::Fill::Cover) { // the screen's width, the height as it is
        // An anchored position names the pivot point, so the pivot's share of the width is added.
        // With the parent at 40, root width 800 and pivot 0.5, x becomes -40 + 400 = 360, which
        // puts the left edge at the root's 0.
        float px = pivotAsAnchor_ ? pivot_.x * root->width() : 0;
        r->shift.x += -offset.x + px - x_;
        SetSize(root->width(), height_);
        SetPosition(-offset.x + px, y_);
        return;
    }
    float bw = std::max(1.0f, r->baseSize.x), bh = std::max(1.0f, r->baseSize.y);
    // The larger ratio leaves no gap, and the excess hangs over equally on both sides. A 400x300
    // base on an 800x480 root gets factor 2, size 800x600 and top -60.
    float s = std::max(root->width() / bw, root->height() / bh);
    float w = bw * s, h = bh * s;
    // The factor goes into the real size instead of the scale, so the children are laid out again
    // through OnResizedBy.
    SetScale(1, 1);
    SetSize(w, h);
    float left = -offset.x + (root->width() - w) / 2, top = -offset.y + (root->height() - h) / 2;
    float px = pivotAsAnchor_ ? pivot_.x * w : 0, py = pivotAsAnchor_ ? pivot_.y * h : 0;
    r->shift += Vec2{left + px - x_, top + py - y_};
    SetPosition(left + px, top + py);
}

// The position is not adjusted, so switching the anchor flag moves what is drawn.
void GObject::SetPivot(float px, float py, bool asAnchor) {
    if (pivot_ == Vec2{px, py} && pivotAsAnchor_ == asAnchor)
        return;
    pivot_ = {px, py};
    pivotAsAnchor_ = asAnchor;
    MarkChanged();
}

void GObject::SetAlpha(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == alpha_)
        return;
    alpha_ = a;
    MarkChanged();
}

void GObject::SetVisible(bool v) {
    if (v == visible_)
        return;
    visible_ = v;
    MarkChanged();
}

// Combines the object's own flag, its display gear and its groups, nested ones included. Parents
// are not asked; drawing and hit tests reach a child only through them.
bool GObject::internalVisible() const {
    if (!visible_)
        return false;
    // The cast holds because EnsureGear puts nothing but a GearDisplay into this slot.
    if (auto* gd = static_cast<GearDisplay*>(GetGear(GearType::Display)); gd && !gd->Connected())
        return false;
    return !group_ || group_->internalVisible();
}

void GObject::SetDraggable(bool d) {
    draggable_ = d;
    if (!d)
        StopDrag();
}

void GObject::StartDrag(int touchId) {
    if (GRoot* r = root())
        r->StartDrag(this, touchId);
}

// The root tracks the dragged object, so it is compared first; otherwise this call would end
// another object's drag.
void GObject::StopDrag() {
    if (GRoot* r = root(); r && r->draggingObject() == this)
        r->StopDrag();
}

bool GObject::dragging() const {
    GRoot* r = root();
    return r && r->draggingObject() == this;
}

// Gives null for a detached subtree, whose topmost object is not a GRoot.
GRoot* GObject::root() const {
    const GObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return const_cast<GObject*>(o)->As<GRoot>();
}

// Read from right to left: the pivot goes to the origin, then scale, rotation and placement
// follow. For 100x50 at (10, 20), pivot 0.5,0.5 and scale 2, the corner (0, 0) lands at (-40, -5),
// or at (-90, -30) when the pivot is the anchor.
Affine GObject::LocalTransform() const {
    float px = pivot_.x * width_, py = pivot_.y * height_;
    Affine m = pivotAsAnchor_ ? Affine::Translate(x_, y_) : Affine::Translate(x_ + px, y_ + py);
    if (rotation_ != 0)
        m = m * Affine::Rotate(rotation_);
    if (scaleX_ != 1 || scaleY_ != 1)
        m = m * Affine::Scale(scaleX_, scaleY_);
    if (px != 0 || py != 0)
        m = m * Affine::Translate(-px, -py);
    return m;
}

Affine GObject::GlobalTransform() const {
    Affine m = LocalTransform();
    for (const GComponent* p = parent_; p; p = p->parent_) {
        // The parent's scroll offset is applied inside the parent's own transform, matching
        // ChildSpace, so that points agree with what is drawn.
        m = Affine::Translate(p->contentOffset().x, p->contentOffset().y) * m;
        m = p->LocalTransform() * m;
    }
    return m;
}

// All four corners are needed, because rotation can make any of them the extreme one. The result
// is the upright box around them: 100x20 turned by 90 degrees gives 20x100.
Rect GObject::LocalToGlobalRect(const Rect& r) const {
    Affine m = GlobalTransform();
    Vec2 pts[4] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.w, r.y}), m.Apply({r.x, r.y + r.h}),
                   m.Apply({r.x + r.w, r.y + r.h})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 GObject::TransformPoint(Vec2 p, const GObject* target) const {
    Vec2 g = LocalToGlobal(p);
    return target ? target->GlobalToLocal(g) : g;
}

// Uses the parent's size, or the root's for a detached object; with neither, nothing moves.
void GObject::Center() {
    float pw, ph;
    if (parent_) {
        pw = parent_->width();
        ph = parent_->height();
    } else if (GRoot* r = GRoot::inst()) {
        pw = r->width();
        ph = r->height();
    } else {
        return;
    }
    float w = width_ * scaleX_, h = height_ * scaleY_;
    // For an anchor the pivot is placed so that the scaled box is centred. In a width of 800, an
    // object 100 wide at scale 2 with pivot 0 goes to 400 - 100 = 300.
    if (pivotAsAnchor_)
        SetPosition(pw / 2 + (pivot_.x - 0.5f) * w, ph / 2 + (pivot_.y - 0.5f) * h);
    else
        SetPosition((pw - width_) / 2, (ph - height_) / 2);
}

void GObject::RemoveFromParent() {
    if (parent_)
        parent_->RemoveChild(this);
}

// The object must live on the heap and may be gone when this returns, so callers and overrides
// must not touch it afterwards.
void GObject::Dispose() {
    if (disposed_)
        return;
    // Set first, so a nested call returns at once and the removal below sends no RemovedFromStage.
    disposed_ = true;
    // Needs the path to the root, so it comes before the object leaves its parent.
    StopDrag();
    GTween::Kill(this);
    Timers::RemoveOwner(this);
    if (parent_)
        parent_->RemoveChild(this);
    events_.OffAll();
    // Code further up the stack may still be using the object during a callback, so only the
    // delete is put off.
    if (CallbackScope::Active())
        PendingDisposal().push_back(this);
    else
        delete this;
}

int GObject::OnClick(std::function<void()> fn) {
    return On(EventType::Click, [fn = std::move(fn)](EventContext&) {
        // Calling an empty std::function would throw.
        if (fn)
            fn();
    });
}

// Reaches this object's listeners only; BubbleEvent is the one that climbs the ancestors.
bool GObject::DispatchEvent(EventType type, GObject* data) {
    EventContext ctx;
    ctx.type = type;
    ctx.initiator = this;
    ctx.data = data;
    return DispatchEvent(ctx);
}

bool GObject::DispatchEvent(EventContext& ctx) {
    ctx.sender = this;
    if (!ctx.initiator)
        ctx.initiator = this;
    return events_.Dispatch(ctx);
}

void GObject::BubbleEvent(EventContext& ctx) {
    CallbackScope scope; // keeps every object of the chain alive until the walk ends
    // The route is fixed before any listener runs, so moving an object meanwhile does not change
    // who is told. Objects disposed on the way are skipped, and the walk goes on until a listener
    // stops it.
    std::vector<GObject*> chain;
    for (GObject* o = this; o; o = o->parent_)
        chain.push_back(o);
    if (!ctx.initiator)
        ctx.initiator = this;
    for (GObject* o : chain) {
        if (o->disposed_)
            continue;
        ctx.sender = o;
        o->events_.Dispatch(ctx);
        if (ctx.stopped)
            break;
    }
}

// Like the other tween helpers, it reads the start value at the time of the call and takes an
// absolute end value. Naming this object as target lets Dispose and the destructor kill the tween.
GTweener& GObject::TweenMove(Vec2 end, float duration) {
    return GTween::To(position(), end, duration).SetTarget(this, TweenProp::XY);
}
GTweener& GObject::TweenMoveX(float end, float duration) {
    return GTween::To(x_, end, duration).SetTarget(this, TweenProp::X);
}
GTweener& GObject::TweenMoveY(float end, float duration) {
    return GTween::To(y_, end, duration).SetTarget(this, TweenProp::Y);
}
GTweener& GObject::TweenScale(Vec2 end, float duration) {
    return GTween::To(scale(), end, duration).SetTarget(this, TweenProp::Scale);
}
GTweener& GObject::TweenResize(Vec2 end, float duration) {
    return GTween::To(size(), end, duration).SetTarget(this, TweenProp::Size);
}
GTweener& GObject::TweenFade(float end, float duration) {
    return GTween::To(alpha_, end, duration).SetTarget(this, TweenProp::Alpha);
}
GTweener& GObject::TweenRotate(float end, float duration) {
    return GTween::To(rotation_, end, duration).SetTarget(this, TweenProp::Rotation);
}

// Single-value properties arrive in v.x, even Y and Height. Writing through the setters keeps the
// change marks and resize handling working.
void GObject::ApplyTween(TweenProp prop, const TweenValue& v) {
    switch (prop) {
    case TweenProp::X:
        SetX(v.x);
        break;
    case TweenProp::Y:
        SetY(v.x);
        break;
    case TweenProp::XY:
    case TweenProp::Position:
        SetPosition(v.x, v.y);
        break;
    case TweenProp::Width:
        SetWidth(v.x);
        break;
    case TweenProp::Height:
        SetHeight(v.x);
        break;
    case TweenProp::Size:
        SetSize(v.x, v.y);
        break;
    case TweenProp::ScaleX:
        SetScale(v.x, scaleY_);
        break;
    case TweenProp::ScaleY:
        SetScale(scaleX_, v.x);
        break;
    case TweenProp::Scale:
        SetScale(v.x, v.y);
        break;
    case TweenProp::Rotation:
        SetRotation(v.x);
        break;
    case TweenProp::Alpha:
        SetAlpha(v.x);
        break;
    case TweenProp::Progress:
        if (auto* bar = As<GProgressBar>())
            bar->SetValue(v.x);
        break;
    case TweenProp::None:
        break;
    }
}

// Creates the gear on first request and returns the same one afterwards. The slot index decides
// the class.
Gear& GObject::EnsureGear(GearType type) {
    auto& slot = gears_[static_cast<size_t>(type)];
    if (!slot) {
        switch (type) {
        case GearType::Display:
            slot = std::make_unique<GearDisplay>(this);
            break;
        case GearType::XY:
            slot = std::make_unique<GearXY>(this);
            break;
        case GearType::Size:
            slot = std::make_unique<GearSize>(this);
            break;
        case GearType::Look:
            slot = std::make_unique<GearLook>(this);
            break;
        case GearType::Text:
            slot = std::make_unique<GearText>(this);
            break;
        case GearType::Icon:
            slot = std::make_unique<GearIcon>(this);
            break;
        case GearType::Color:
        case GearType::Count:
            slot = std::make_unique<GearColor>(this);
            break;
        }
    }
    return *slot;
}

void GObject::HandleControllerChanged(Controller* c) {
    for (auto& g : gears_)
        if (g && g->controller() == c) {
            // A display gear is read when drawn, not applied: the page change itself is the change.
            MarkChanged();
            g->Apply();
        }
}

// Tells an animated object how long it may wait for its next frame: 0 is at once, a positive value
// is seconds, and -1 means no request. The slowest decorative rate on the way up wins, so 30
// inside 10 gives 0.1 s. Without a decorative rate the answer is 0, even in a covered window.
double GObject::RestPace() const {
    float fps = 0;
    const GObject* top = this;
    for (const GObject* o = this; o; o = o->parent_) {
        top = o;
        if (o->decorativeFps_ > 0)
            fps = fps == 0 ? o->decorativeFps_ : std::min(fps, o->decorativeFps_);
        if (fps > 0)
            if (const auto* w = dynamic_cast<const Window*>(o); w && w->covered())
                return -1;
    }
    if (fps == 0)
        return 0;
    if (!dynamic_cast<const GRoot*>(top))
        return -1; // decorative motion off the stage shows nothing
    return 1.0 / fps;
}

void GObject::Render(RenderContext& ctx, const Affine& parentGlobal, float parentAlpha) {
    if (!internalVisible())
        return;
    if (decorativeFps_ > 0 && ctx.skipDecorative)
        return;
    float a = parentAlpha * alpha_;
    if (a <= 0.001f || scaleX_ == 0 || scaleY_ == 0)
        return;
    const bool caching = ctx.caching();
    // The recording is reused only if nothing in the subtree was marked since it was made and
    // Reuse accepts the transform and alpha. The exits above leave changed_ set, so a hidden
    // object is still drawn anew later.
    if (caching && !changed_ && drawCache_ && ctx.Reuse(*drawCache_, parentGlobal, parentAlpha))
        return;
    RenderContext::Recording rec;
    if (caching) {
        changed_ = false; // a mark during the walk (a text laid out anew) keeps it for the next frame
        rec = ctx.BeginRecording();
    }
    ++ctx.stats.objects;
    ++ctx.stats.walked;
    Affine global = parentGlobal * LocalTransform();
    // Graying is inherited through the context, so the old value is put back for the siblings that
    // follow.
    bool wasGrayed = ctx.grayed;
    if (grayed_)
        ctx.grayed = true;
    if (decorativeFps_ > 0)
        ctx.EnterDecorative(decorativeFps_);
    // The object's own content comes first, so children appear on top of it.
    DrawContent(ctx, global, a);
    DrawChildren(ctx, global, a);
    if (decorativeFps_ > 0)
        ctx.LeaveDecorative();
    ctx.grayed = wasGrayed;
    if (caching)
        ctx.EndRecording(rec, !changed_, drawCache_, parentGlobal, parentAlpha);
}

// The left and top edges belong to the object and the right and bottom ones do not, so touching
// neighbours never both claim a point.
bool GObject::HitSelf(const Affine& parentGlobal, Vec2 p) const {
    Affine inv = (parentGlobal * LocalTransform()).Inverse();
    Vec2 l = inv.Apply(p);
    return l.x >= 0 && l.y >= 0 && l.x < width_ && l.y < height_;
}

GObject* GObject::HitTest(const Affine& parentGlobal, Vec2 p) {
    if (!internalVisible() || !touchable_)
        return nullptr;
    return HitSelf(parentGlobal, p) ? this : nullptr;
}

// ---- authoring attributes ------------------------------------------------------------------------

namespace {
// "3,4" gives 3 and 4. When anything but a comma directly follows the first number, that number is
// used for both, so "2" gives 2 and 2. Null or empty text leaves a and b alone, but other failures
// may already have written them, so callers that need the old values must check the result.
bool ParsePair(const char* text, float& a, float& b) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    a = std::strtof(text, &end);
    if (end == text)
        return false;
    if (*end != ',') {
        b = a;
        return true;
    }
    const char* second = end + 1;
    b = std::strtof(second, &end);
    return end != second;
}
} // namespace

void GObject::Setup(const pugi::xml_node& node, BuildContext&) {
    if (auto a = node.attribute("name"))
        name_ = a.as_string();
    // Starting from the current values keeps whatever the node does not mention. The combined "xy"
    // is read last and wins over "x" and "y"; "size" does the same for width and height.
    float vx = x_, vy = y_;
    if (auto a = node.attribute("x"))
        vx = a.as_float();
    if (auto a = node.attribute("y"))
        vy = a.as_float();
    if (const char* xy = node.attribute("xy").as_string(nullptr))
        ParsePair(xy, vx, vy);
    float w = width_, h = height_;
    if (auto a = node.attribute("width"))
        w = a.as_float();
    if (auto a = node.attribute("height"))
        h = a.as_float();
    if (const char* sz = node.attribute("size").as_string(nullptr))
        ParsePair(sz, w, h);
    SetSize(w, h);
    // Taken from the members, so it holds the size after clamping.
    sourceSize_ = {width_, height_};
    float px, py;
    if (ParsePair(node.attribute("pivot").as_string(nullptr), px, py))
        SetPivot(px, py, node.attribute("anchor").as_bool(false));
    SetPosition(vx, vy);
    float sx, sy;
    if (ParsePair(node.attribute("scale").as_string(nullptr), sx, sy))
        SetScale(sx, sy);
    if (auto a = node.attribute("rotation"))
        SetRotation(a.as_float());
    if (auto a = node.attribute("alpha"))
        SetAlpha(a.as_float());
    if (auto a = node.attribute("visible"))
        SetVisible(a.as_bool(true));
    if (auto a = node.attribute("touchable"))
        SetTouchable(a.as_bool(true));
    if (auto a = node.attribute("grayed"))
        SetGrayed(a.as_bool(false));
    if (auto a = node.attribute("draggable"))
        SetDraggable(a.as_bool(false));
    if (auto a = node.attribute("data"))
        data_ = a.as_string();
}

// Must run after Setup, because the relations take the current size and position as their
// baseline. The group is found by name among the owner's children, so it has to be added already.
void GObject::SetupAfterAdd(const pugi::xml_node& node, BuildContext& ctx) {
    if (const char* text = node.attribute("relations").as_string(nullptr)) {
        std::string why;
        if (auto rel = Relations::Parse(text, &why))
            SetRelations(*rel);
        else
            Kestro::LogUtil::LogWarningFormat("@UIPackage {0}: relations=\"{1}\" ignored: {2}", name_, text,
                                              why);
    }
    // Groups and gears are looked up through the owner; without one, only the relations apply.
    if (!ctx.owner)
        return;
    if (const char* g = node.attribute("group").as_string(nullptr))
        if (auto* grp = ctx.owner->GetChildAs<GGroup>(g))
            group_ = grp;
    static const std::pair<const char*, GearType> kGears[] = {
        {"gearDisplay", GearType::Display}, {"gearXY", GearType::XY},     {"gearSize", GearType::Size},
        {"gearLook", GearType::Look},       {"gearText", GearType::Text}, {"gearIcon", GearType::Icon},
        {"gearColor", GearType::Color},
    };
    // Only the first child element of each tag is used, and a gear object is created only when its
    // tag is present.
    for (auto& [tag, type] : kGears)
        if (auto g = node.child(tag))
            EnsureGear(type).Setup(g, *ctx.owner);
}

} // namespace kb::ui
