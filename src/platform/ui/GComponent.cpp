/*
 * Implements the container node of the UI tree: it owns its children, controllers and transitions,
 * and passes drawing, hit tests, updates and resizes down to the children. Adding and removing go
 * through AddChildAt and RemoveChildAt, which keep the parent link, the change mark, the stage
 * events and the counts of updating objects in step. Those counts let Update skip whole subtrees.
 * Child order is drawing order, so hit tests walk it backwards.
 */
#include "platform/ui/GComponent.h"

#include <algorithm>

#include <pugixml.hpp>

#include "platform/ui/Controller.h"
#include "platform/ui/Render.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace kb::ui {

// Defined here, where Transition and Controller are complete types, because the constructor may
// need to destroy the vectors of unique_ptr to them.
GComponent::GComponent() = default;

GComponent::~GComponent() {
    transitions_.clear(); // stop tickers before the children go
    // The parent link is cut before each delete. Otherwise the child's destructor would call
    // RemoveChild and erase from the list this loop is walking.
    for (GObject* c : children_) {
        c->parent_ = nullptr;
        delete c;
    }
    children_.clear();
    // Last: the package may be freed once its last object is gone.
    if (packageItem_ && packageItem_->owner)
        packageItem_->owner->DropUser();
}

// The base call may delete this object, so the transitions are stopped before it and nothing may
// follow it. Children are not disposed here; the destructor deletes them.
void GComponent::Dispose() {
    if (disposed_)
        return;
    for (auto& t : transitions_)
        t->Stop(false, false);
    GObject::Dispose();
}

GObject* GComponent::AddChild(GObject* child) {
    return AddChildAt(child, numChildren());
}

// Null or the component itself is returned unchanged, and a child already in this component is
// only reordered. The index is clamped, so too large a value appends.
GObject* GComponent::AddChildAt(GObject* child, int index) {
    if (!child || child == this)
        return child;
    if (child->parent_ == this) {
        SetChildIndex(child, index);
        return child;
    }
    // A cycle would make the loops that climb parent_, such as MarkChanged and AddUpdaters, run
    // forever.
    if (auto* c = child->As<GComponent>(); c && c->IsAncestorOf(this)) {
        Kestro::LogUtil::LogError("@GComponent cannot add an ancestor as a child");
        return child;
    }
    if (child->parent_)
        child->parent_->RemoveChild(child);
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->parent_ = this;
    // Called for its side effect: it settles whether the child updates itself before the count is
    // read on the next line.
    child->HasOwnUpdate();
    AddUpdaters(child->updatingObjects());
    MarkChanged();
    if (onStage())
        child->DispatchEvent(EventType::AddedToStage);
    return child;
}

// An object that is not a child here comes back untouched, even with dispose set.
GObject* GComponent::RemoveChild(GObject* child, bool dispose) {
    int i = GetChildIndex(child);
    if (i < 0)
        return child;
    return RemoveChildAt(i, dispose);
}

GObject* GComponent::RemoveChildAt(int index, bool dispose) {
    if (index < 0 || index >= numChildren())
        return nullptr;
    GObject* child = children_[static_cast<size_t>(index)];
    // Remembered now so that the event can be sent after the child is fully detached. A disposed
    // child gets no event.
    bool wasOnStage = onStage();
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    AddUpdaters(-child->updatingObjects());
    MarkChanged();
    if (wasOnStage && !child->disposed_)
        child->DispatchEvent(EventType::RemovedFromStage);
    // parent_ is already null, so Dispose does not come back into this component.
    if (dispose) {
        child->Dispose();
        return nullptr;
    }
    return child;
}

void GComponent::RemoveChildren(bool dispose) {
    RemoveChildren(0, numChildren(), dispose);
}

void GComponent::RemoveChildren(int begin, int end, bool dispose) {
    end = std::min(end, numChildren());
    // Goes from the back, so a removal does not shift the indices still to come. The range
    // excludes end.
    for (int i = end - 1; i >= begin && i >= 0; --i)
        RemoveChildAt(i, dispose);
}

GObject* GComponent::GetChildAt(int index) const {
    return index >= 0 && index < numChildren() ? children_[static_cast<size_t>(index)] : nullptr;
}

// With duplicate names the child lowest in the list wins.
GObject* GComponent::GetChild(std::string_view name) const {
    for (GObject* c : children_)
        if (c->name() == name)
            return c;
    return nullptr;
}

// For "a.b", a is looked up here and b inside a, or inside the component a loader holds. An empty
// path gives null, as does a further part below something that is not a container.
GObject* GComponent::GetChildByPath(std::string_view path) const {
    const GComponent* cur = this;
    GObject* found = nullptr;
    while (!path.empty()) {
        size_t dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        if (!cur)
            return nullptr;
        found = cur->GetChild(part);
        if (!found)
            return nullptr;
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        if (auto* l = found->As<GLoader>())
            cur = l->component();
        else
            cur = found->As<GComponent>();
    }
    return found;
}

int GComponent::GetChildIndex(const GObject* child) const {
    auto it = std::find(children_.begin(), children_.end(), child);
    return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

// The index is the place after the move: in A B C D, moving A to 2 gives B C A D.
void GComponent::SetChildIndex(GObject* child, int index) {
    int old = GetChildIndex(child);
    if (old < 0)
        return;
    index = std::clamp(index, 0, numChildren() - 1);
    if (old == index)
        return;
    children_.erase(children_.begin() + old);
    children_.insert(children_.begin() + index, child);
    MarkChanged();
}

void GComponent::SwapChildren(GObject* a, GObject* b) {
    int i = GetChildIndex(a), j = GetChildIndex(b);
    if (i >= 0 && j >= 0 && i != j) {
        std::swap(children_[static_cast<size_t>(i)], children_[static_cast<size_t>(j)]);
        MarkChanged();
    }
}

// Adds n, which may be negative, to this component and every ancestor. Attaching a subtree with
// three updating objects raises each count up to the top by 3.
void GComponent::AddUpdaters(int n) {
    if (n == 0)
        return;
    for (GObject* o = this; o; o = o->parent_)
        o->updaters_ += n;
}

bool GComponent::IsAncestorOf(const GObject* obj) const {
    for (const GObject* o = obj ? obj->parent() : nullptr; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

Controller* GComponent::GetController(std::string_view name) const {
    for (auto& c : controllers_)
        if (c->name() == name)
            return c.get();
    return nullptr;
}

Controller* GComponent::GetControllerAt(int index) const {
    return index >= 0 && index < numControllers() ? controllers_[static_cast<size_t>(index)].get() : nullptr;
}

// Names are not checked for duplicates; GetController finds the first. The reference survives
// later additions, because the vector holds pointers.
Controller& GComponent::AddController(const std::string& name) {
    controllers_.push_back(std::make_unique<Controller>(this, name));
    return *controllers_.back();
}

Transition* GComponent::GetTransition(std::string_view name) const {
    for (auto& t : transitions_)
        if (t->name() == name)
            return t.get();
    return nullptr;
}

Transition& GComponent::AddTransition(const std::string& name) {
    transitions_.push_back(std::make_unique<Transition>(this, name));
    return *transitions_.back();
}

// Reaches direct children only; each one picks out the gears that follow c.
void GComponent::ApplyController(Controller* c) {
    for (GObject* child : children_)
        child->HandleControllerChanged(c);
}

void GComponent::ApplyAllControllers() {
    for (auto& c : controllers_)
        ApplyController(c.get());
}

Affine GComponent::ChildSpace(const Affine& global) const {
    if (contentOffset_.x == 0 && contentOffset_.y == 0)
        return global;
    return global * Affine::Translate(contentOffset_.x, contentOffset_.y);
}

void GComponent::DrawChildren(RenderContext& ctx, const Affine& global, float alpha) {
    if (children_.empty())
        return;
    if (clipping_) {
        // Taking the minimum and absolute difference keeps the rectangle valid under a negative
        // scale: x corners 50 and -50 give left -50, width 100. It uses the unscrolled transform,
        // so the window stays put while the content moves.
        Vec2 p0 = global.Apply({0, 0}), p1 = global.Apply({width_, height_});
        ctx.PushClip(
            {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x), std::abs(p1.y - p0.y)});
    }
    Affine space = ChildSpace(global);
    for (GObject* c : children_)
        c->Render(ctx, space, alpha);
    if (clipping_)
        ctx.PopClip();
}

GObject* GComponent::HitTest(const Affine& parentGlobal, Vec2 p) {
    // A zero scale draws nothing, and its transform has no inverse for the step below.
    if (!internalVisible() || !touchable_ || scaleX_ == 0 || scaleY_ == 0)
        return nullptr;
    Affine global = parentGlobal * LocalTransform();
    Vec2 local = global.Inverse().Apply(p);
    bool inside = local.x >= 0 && local.y >= 0 && local.x < width_ && local.y < height_;
    if (clipping_ && !inside)
        return nullptr;
    Affine space = ChildSpace(global);
    // The child drawn last lies on top, so it is asked first. The component itself answers only
    // when no child does.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (GObject* hit = (*it)->HitTest(space, p))
            return hit;
    return opaque_ && inside ? this : nullptr;
}

void GComponent::Update(float dt) {
    if (updaters_ == 0)
        return; // nothing below animates itself
    // The index and size are checked anew each round, since a child's Update may change the list.
    for (size_t i = 0; i < children_.size(); ++i) {
        GObject* c = children_[i];
        if (c->updatingObjects() > 0 && !(updatingCovered_ && c->decorative()))
            c->Update(dt);
    }
}

void GComponent::OnResizedBy(float dw, float dh) {
    if (building_)
        return; // the authored size is being set; nothing to follow yet
    // A copy: a child's relayout may change the list (a list re-creating its items).
    std::vector<ObjRef> kids(children_.begin(), children_.end());
    // The weak references turn null for children disposed along the way.
    for (ObjRef& ref : kids)
        if (GObject* c = ref.get(); c && c->relations())
            c->FollowParent(dw, dh);
}

void GComponent::RefreshCoverings() {
    // Parents are placed before their descendants, because CoverRoot adds up the ancestors'
    // positions. The list is copied, as a relayout may change it.
    for (GObject* c : std::vector<GObject*>(children_)) {
        if (const Relations* r = c->relations(); r && r->followsScreen())
            c->CoverRoot();
        if (auto* comp = c->As<GComponent>())
            comp->RefreshCoverings();
    }
}

void GComponent::Setup(const pugi::xml_node& node, BuildContext& ctx) {
    GObject::Setup(node, ctx);
    if (auto a = node.attribute("clip"))
        clipping_ = a.as_bool();
    if (auto a = node.attribute("opaque"))
        opaque_ = a.as_bool();
    // Page choices of the instance's own controllers: controller="name,page;name2,page2"
    if (const char* sel = node.attribute("controllers").as_string(nullptr)) {
        // "state,down;size" selects page "down" of "state" and skips "size", which has no comma.
        // Unknown controllers are skipped as well, and spaces are not trimmed.
        std::string_view rest = sel;
        while (!rest.empty()) {
            size_t semi = rest.find(';');
            std::string_view entry = rest.substr(0, semi);
            size_t comma = entry.find(',');
            if (comma != std::string_view::npos)
                if (Controller* c = GetController(entry.substr(0, comma)))
                    c->SetSelectedPage(entry.substr(comma + 1));
            rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
        }
    }
}

} // namespace kb::ui
