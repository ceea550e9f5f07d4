/*
 * Drives the UI tree from its root: host callbacks bring time, view changes and input, and the
 * root passes them on to windows, popups and plain children. Windows sit below a top layer that
 * holds the popups, and a dark modal layer is slipped in directly under the topmost modal window.
 * A frame is recorded by Prepare into one draw list and compared with the list last accepted, then
 * Submit draws it and swaps the two. Pointer input is tracked per touch id from press to release,
 * and that record decides drags, clicks and popup closing. Windows reach the root through their
 * own parent chain, except for Show, which uses the global instance.
 */
#include "platform/ui/GRoot.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/engine/Screen.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Render.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "util/LogUtil.h"

namespace kb::ui {

namespace {
// Set by the constructor, so the root built last is the current one.
GRoot* g_inst = nullptr;
}

// ---- Window --------------------------------------------------------------------------------------

Window::Window() = default;

Window::~Window() = default;

// The pane goes in at index 0, so other children of the window are drawn over it, and the window
// takes the pane's size. A null pane only removes the old one and leaves the window's size as it
// was.
void Window::SetContentPane(GComponent* pane) {
    if (pane == contentPane_)
        return;
    if (contentPane_)
        RemoveChild(contentPane_, true);
    contentPane_ = pane;
    if (pane) {
        AddChildAt(pane, 0);
        SetSize(pane->width(), pane->height());
    }
}

bool Window::isShowing() const {
    return parent() != nullptr;
}

// Topmost means last among the root's Window children; the modal layer and the top layer are
// passed over, and visibility is not asked.
bool Window::isTop() const {
    GRoot* r = root();
    return r && r->GetTopWindow() == this;
}

// Tells whether nothing below this window can show through. The test is deliberately narrow: only
// an opaque, square-cornered, unscaled and unrotated rectangle as the pane's first child counts. A
// wrong false merely costs extra drawing, while a wrong true would make Walk skip windows that are
// still visible.
bool Window::CoversRoot() const {
    const GComponent* pane = contentPane_;
    const GRoot* r = root();
    if (!r || !pane || pane->numChildren() == 0 || !internalVisible() || !pane->internalVisible())
        return false;
    // Any transparency on the window, the pane or the background lets lower windows show through,
    // so the three are each put to this test.
    auto plain = [](const GObject* o) {
        return o->alpha() >= 1 && o->scaleX() == 1 && o->scaleY() == 1 && o->rotation() == 0;
    };
    const auto* bg = pane->GetChildAt(0)->As<GGraph>();
    if (!plain(this) || !plain(pane) || !bg || !plain(bg) || !bg->internalVisible() ||
        bg->shape() != GGraph::Shape::Rect || bg->color().a < 255 || bg->cornerRadius() > 0)
        return false;
    const Rect box = bg->LocalToGlobalRect({0, 0, bg->width(), bg->height()});
    // Half a unit of slack on each side absorbs rounding: on a root 1000 wide, a box from 0.4 to
    // 999.6 still covers.
    return box.x <= 0.5f && box.y <= 0.5f && box.x + box.w >= r->width() - 0.5f &&
           box.y + box.h >= r->height() - 0.5f;
}

void Window::Show() {
    if (GRoot* r = GRoot::inst())
        r->ShowWindow(this);
}

void Window::Hide() {
    if (GRoot* r = root())
        r->HideWindow(this);
}

void Window::HideImmediately() {
    if (GRoot* r = root())
        r->HideWindowImmediately(this);
}

void Window::BringToFront() {
    if (GRoot* r = root())
        r->BringToFront(this);
}

// ---- GRoot ---------------------------------------------------------------------------------------

GRoot::GRoot() {
    SetSize(kDesignWidth, kDesignHeight);
    name_ = "GRoot";
    // The modal layer is created outside the tree and joins it only while a modal window is
    // present. Opaque black at alpha 0.6 gives the dimming, so SetModalAlpha can change its
    // strength without redrawing the rectangle.
    modalLayer_ = new GGraph();
    modalLayer_->SetName("modalLayer");
    modalLayer_->DrawRect(kDesignWidth, kDesignHeight, {0, 0, 0, 255});
    modalLayer_->SetAlpha(0.6f);
    modalLayer_->OnClick([this] {
        if (onModalClick)
            onModalClick();
    });
    topLayer_ = new GComponent();
    topLayer_->SetName("topLayer");
    topLayer_->SetSize(kDesignWidth, kDesignHeight);
    AddChild(topLayer_);
    g_inst = this;
}

GRoot::~GRoot() {
    // The host's callbacks capture this root, so they must be dropped before it goes.
    if (attached_)
        engine::UiHost::Clear();
    // While the layer is in the tree its parent owns and destroys it; only a detached one has to
    // be deleted here.
    if (modalLayer_ && !modalLayer_->parent())
        delete modalLayer_;
    modalLayer_ = nullptr;
    // A newer root may have taken the slot already, and that one must stay.
    if (g_inst == this)
        g_inst = nullptr;
}

GRoot* GRoot::inst() {
    return g_inst;
}

// Keeps the top layer last whatever index the caller asks for. Moving a child that already sits
// below the layer frees a slot: with A, B, layer, moving A to the end gives a limit of 1, and the
// result is B, A, layer.
GObject* GRoot::AddChildAt(GObject* child, int index) {
    if (topLayer_ && child != topLayer_ && topLayer_->parent() == this) {
        int top = GetChildIndex(topLayer_);
        if (child->parent() == this && GetChildIndex(child) < top)
            --top; // moving below the layer
        index = std::min(index, top);
    }
    return GComponent::AddChildAt(child, index);
}

// Hands the host its callbacks, each bound to this root, and takes over the current logical size
// at once, since the resize callback reports only later changes.
void GRoot::AttachToHost() {
    attached_ = true;
    engine::UiHost::SetTick([this](float dt) { Tick(dt); });
    engine::UiHost::SetRender([this](SDL_Renderer* r, const engine::ViewTransform& v) { Render(r, v); });
    engine::UiHost::SetPrepare([this](const engine::ViewTransform& v) {
        // Pictures are decoded at the size the window draws them at.
        if (v.scale > 0 && v.scale != PackageItem::pictureScale())
            PackageItem::SetPictureScale(v.scale);
        engine::FrameChange change = Prepare(v);
        // Read after Prepare, which recomputes the rate for the frame just recorded.
        engine::UiHost::SetDecorativeFps(decorativeFps_);
        return change;
    });
    engine::UiHost::SetNextWake(&GRoot::NextWake);
    engine::UiHost::SetUndrawn([this] { AcceptUndrawn(); });
    engine::UiHost::SetPointer([this](const engine::PointerEvent& e) { OnPointer(e); });
    engine::UiHost::SetText([this](const std::string& utf8) { InputText(utf8); });
    engine::UiHost::SetRendererGone([this](SDL_Renderer* r) {
        TextureCache::ReleaseRenderer(r);
        // Forgetting the pointer here keeps Submit from treating the next renderer as a
        // replacement for one already released.
        if (lastRenderer_ == r)
            lastRenderer_ = nullptr;
    });
    engine::UiHost::SetResize([this](float w, float h) { SetDesignSize(w, h); });
    engine::LogicalSize logical = engine::Screen::logicalSize();
    SetDesignSize(logical.width, logical.height);
    // Only the editing keys reach the UI; the back key is watched by the app core.
    engine::UiHost::SetKey([this](const engine::KeyEvent& e) {
        if (!e.down)
            return;
        if (e.key == SDLK_BACKSPACE)
            InputKey(Key::Backspace);
        else if (e.key == SDLK_RETURN || e.key == SDLK_KP_ENTER)
            InputKey(Key::Enter);
    });
}

// Resizes the root and what depends on it, in order: own layers first, then windows, then
// listeners, so that listeners see windows already fitted. Empty or unchanged sizes are ignored.
void GRoot::SetDesignSize(float w, float h) {
    if (w <= 0 || h <= 0 || (w == width_ && h == height_))
        return;
    CallbackScope scope;
    SetSize(w, h);
    modalLayer_->DrawRect(w, h, {0, 0, 0, 255});
    topLayer_->SetSize(w, h);
    for (Window* win : Windows())
        win->OnRootResized();
    // The loop runs over a copy because a listener may add or remove listeners. The count check
    // skips one that was removed by an earlier callback in the same round.
    for (auto listeners = resizeListeners_; auto& [id, fn] : listeners)
        if (resizeListeners_.count(id) && fn)
            fn(w, h);
    // Popups are pulled back inside the new size: one 300 wide at x 900 moves to 700 when the root
    // is 1000 wide. The inner max keeps the upper limit from falling below 0 for a popup larger
    // than the root, which std::clamp does not allow.
    for (auto& ref : popups_)
        if (GObject* p = ref.get())
            p->SetPosition(std::clamp(p->x(), 0.0f, std::max(0.0f, w - p->width())),
                           std::clamp(p->y(), 0.0f, std::max(0.0f, h - p->height())));
}

int GRoot::AddResizeListener(std::function<void(float, float)> fn) {
    int id = nextResizeListener_++;
    resizeListeners_[id] = std::move(fn);
    return id;
}

void GRoot::RemoveResizeListener(int id) {
    resizeListeners_.erase(id);
}

// Walks from the top window down, so each window gets its flags from those above it before adding
// its own effect. With A, modal B and C from bottom to top, only A is covered; if B also fills the
// root, A is hidden as well. Invisible windows get flags but cover nothing.
void GRoot::UpdateCoverage() {
    bool covered = false, hidden = false;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto* w = (*it)->As<Window>();
        if (!w)
            continue;
        w->covered_ = covered;
        w->hiddenBelow_ = hidden;
        if (hidden || !w->internalVisible())
            continue;
        if (w->modal)
            covered = true;
        if (w->CoversRoot())
            covered = hidden = true;
    }
}

void GRoot::Tick(float dt) {
    CallbackScope scope;
    UITime::Advance(dt);
    UpdateCoverage();
    // Walked by index with the size read anew each time, because an Update may add or remove
    // children and would invalidate iterators.
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->updatingObjects() == 0)
            continue;
        const auto* w = children_[i]->As<Window>();
        // Holds only during the Update of this one child, so objects inside can learn that their
        // window is covered; it is cleared after the loop.
        updatingCovered_ = w && w->covered();
        children_[i]->Update(dt);
    }
    updatingCovered_ = false;
}

void GRoot::Walk(RenderContext& ctx) {
    // Computed again although Tick did so, since updates and input may have shown, hidden or moved
    // windows in between.
    UpdateCoverage();
    Affine id;
    for (size_t i = 0; i < children_.size(); ++i) {
        const auto* w = children_[i]->As<Window>();
        if (w && w->hiddenBelow())
            continue;
        // Set anew for each child, so a covered window does not pass the setting on to the next
        // one.
        ctx.skipDecorative = w && w->covered();
        children_[i]->Render(ctx, id, 1);
    }
    ctx.skipDecorative = false;
    ctx.Flush();
}

void GRoot::Render(SDL_Renderer* renderer, const engine::ViewTransform& view) {
    if (!renderer) {
        UIPackage::ReleaseUnused();
        // Headless: the walk and the text layout happen, nothing is recorded.
        RenderContext ctx(nullptr, view);
        ctx.SetCaching(true);
        Walk(ctx);
        stats_ = ctx.stats;
        return;
    }
    // A frame already prepared is reused only if every field of the view matches; otherwise the
    // recorded positions would belong to another scale or offset.
    const engine::ViewTransform& p = preparedView_;
    bool sameView = p.scale == view.scale && p.offsetX == view.offsetX && p.offsetY == view.offsetY &&
                    p.pixelWidth == view.pixelWidth && p.pixelHeight == view.pixelHeight;
    if (!prepared_ || !sameView)
        Prepare(view);
    Submit(renderer);
}

// Records the frame without drawing it and reports how it differs from the last accepted one, so
// the host can decide whether to present. It may run again before Submit; the later recording then
// replaces the earlier.
engine::FrameChange GRoot::Prepare(const engine::ViewTransform& view) {
    FontManager& fonts = FontManager::Get();
    fonts.TrimRuns();
    // Glyph runs are aged by the walks that draw them: before the runs are aged, one walk draws all.
    if (fonts.AgesAtNextTrim())
        DrawCaching::InvalidateAll();
    UIPackage::ReleaseUnused(); // pictures whose last window went, removed packages nobody uses
    {
        RenderContext ctx(next_, view);
        ctx.SetCaching(true);
        Walk(ctx);
        stats_ = ctx.stats;
    }
    if (DrawCaching::mode() == DrawCaching::Mode::Verify) {
        // The same frame walked in full must be the one drawn from the caches, command for command and
        // vertex for vertex (so pixel for pixel).
        RenderContext ctx(verify_, view);
        Walk(ctx);
        if (!verify_.Identical(next_)) {
            DrawCaching::CountMismatch();
            Kestro::LogUtil::LogErrorFormat(
                "@GRoot reused drawing differs from a full walk: {0} commands, {1} "
                "vertices against {2}, {3}",
                next_.commandCount(), next_.vertexCount(), verify_.commandCount(), verify_.vertexCount());
        }
    }
    preparedView_ = view;
    prepared_ = true;
    // Cleared first so that a rate from an earlier frame does not outlive it when the comparison
    // supplies none.
    decorativeFps_ = 0;
    switch (next_.Compare(shown_, &decorativeFps_)) {
    case FrameDiff::Same:
        return engine::FrameChange::None;
    case FrameDiff::DecorativeOnly:
        return engine::FrameChange::Decorative;
    case FrameDiff::Changed:
        break;
    }
    return engine::FrameChange::Changed;
}

void GRoot::Submit(SDL_Renderer* renderer) {
    // A new renderer means the engine replaced the old one (window re-created): its textures died with it.
    if (renderer && lastRenderer_ && renderer != lastRenderer_)
        TextureCache::ForgetRenderer(lastRenderer_);
    if (renderer)
        lastRenderer_ = renderer;
    // After a swap next_ holds the older frame, so a second Submit without a new Prepare must not
    // draw it.
    if (!prepared_)
        return;
    stats_.drawCalls = next_.Submit(renderer);
    // The frame just drawn becomes the reference for the next comparison.
    std::swap(shown_, next_);
    prepared_ = false;
}

// Makes the prepared frame the reference although it was not drawn, so the next Prepare reports
// only changes made after it.
void GRoot::AcceptUndrawn() {
    if (!prepared_)
        return;
    std::swap(shown_, next_);
    prepared_ = false;
}

// Records into the verification list, so next_, shown_ and a pending prepared frame are left
// untouched.
void GRoot::SubmitFullWalk(SDL_Renderer* renderer, const engine::ViewTransform& view) {
    {
        RenderContext ctx(verify_, view);
        Walk(ctx);
    }
    verify_.Submit(renderer);
}

double GRoot::NextWake() {
    return UITime::NextWake();
}

// Fits the design area whole into the window and centres it. For a design of 1000 by 500 in a
// window of 1200 by 500, the scale is min(1.2, 1) = 1 and offsetX is 100, leaving a bar on each
// side.
engine::ViewTransform GRoot::ComputeView(int pw, int ph) {
    engine::ViewTransform v;
    v.pixelWidth = pw;
    v.pixelHeight = ph;
    v.scale = std::min(static_cast<float>(pw) / kDesignWidth, static_cast<float>(ph) / kDesignHeight);
    v.offsetX = (static_cast<float>(pw) - kDesignWidth * v.scale) / 2;
    v.offsetY = (static_cast<float>(ph) - kDesignHeight * v.scale) / 2;
    return v;
}

// The inverse of the view: with scale 2 and offsetX 100, pixel 300 becomes 100. Points in the side
// bars give values outside the design area. A scale of 0 or less returns the pixel unchanged,
// which avoids the division.
Vec2 GRoot::PixelToDesign(const engine::ViewTransform& v, float px, float py) {
    if (v.scale <= 0)
        return {px, py};
    return {(px - v.offsetX) / v.scale, (py - v.offsetY) / v.scale};
}

// Goes backwards through the children because later ones are drawn on top and must answer first.
GObject* GRoot::HitTest(Vec2 p) {
    Affine id;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (GObject* hit = (*it)->HitTest(id, p))
            return hit;
    return nullptr;
}

// Null both for an unknown touch and for one whose target has since been destroyed.
GObject* GRoot::touchTarget(int touchId) const {
    auto it = touches_.find(touchId);
    return it == touches_.end() ? nullptr : it->second.target.get();
}

Vec2 GRoot::pointerPosition(int touchId) const {
    auto it = touches_.find(touchId);
    return it == touches_.end() ? Vec2{} : it->second.pos;
}

bool GRoot::isTouchDown(int touchId) const {
    auto it = touches_.find(touchId);
    return it != touches_.end() && it->second.down;
}

// True for the container itself as well as its descendants; a null object is within nothing.
static bool Within(const GObject* obj, const GObject* container) {
    for (const GObject* o = obj; o; o = o->parent())
        if (o == container)
            return true;
    return false;
}

// A press creates the touch record, moves update it and a release or cancel erases it. Handlers
// run in the middle of this, so objects kept between events are held as ObjRef and looked up
// again.
void GRoot::OnPointer(const engine::PointerEvent& e) {
    CallbackScope scope;
    Vec2 pos{e.x, e.y};
    using K = engine::PointerEvent::Kind;
    auto makeCtx = [&](EventType type, Vec2 delta) {
        EventContext ctx;
        ctx.type = type;
        ctx.input.touchId = e.pointerId;
        ctx.input.position = pos;
        ctx.input.delta = delta;
        return ctx;
    };

    if (e.kind == K::Down) {
        // With multi-touch off, a second finger gets no record, so its later move and release are
        // dropped too by the lookup further down.
        if (!multiTouchEnabled)
            for (auto& [id, t] : touches_)
                if (id != e.pointerId && t.down)
                    return;
        GObject* hit = HitTest(pos);
        // Popups close when the press lands outside them (and outside the object that opened them).
        for (size_t i = 0; i < popups_.size();) {
            GObject* popup = popups_[i].get();
            GObject* opener = i < popupsOwnedByUs_.size() ? popupsOwnedByUs_[i].get() : nullptr;
            if (popup && (Within(hit, popup) || (opener && Within(hit, opener)))) {
                ++i;
                continue;
            }
            if (popup)
                topLayer_->RemoveChild(popup);
            popups_.erase(popups_.begin() + static_cast<long>(i));
            if (i < popupsOwnedByUs_.size())
                popupsOwnedByUs_.erase(popupsOwnedByUs_.begin() + static_cast<long>(i));
        }
        // A press anywhere but on the focused input takes the focus away, before TouchBegin is
        // sent.
        if (GTextInput* f = focus(); f && hit != f)
            SetFocus(nullptr);
        Touch& t = touches_[e.pointerId];
        t = Touch{};
        t.down = true;
        t.pos = t.beginPos = pos;
        t.target = ObjRef(hit);
        // Remembers the path from the pressed object up to the root for the click decision on
        // release. The nearest draggable object on that path becomes the drag candidate.
        for (GObject* o = hit; o; o = o->parent()) {
            t.beginChain.emplace_back(o);
            if (!t.dragCandidate && o->draggable())
                t.dragCandidate = ObjRef(o);
        }
        if (hit) {
            EventContext ctx = makeCtx(EventType::TouchBegin, {});
            hit->BubbleEvent(ctx);
        }
        return;
    }

    auto it = touches_.find(e.pointerId);
    if (it == touches_.end())
        return; // a move or release without a press (mouse hovering)
    Touch& t = it->second;
    // Must be taken before the stored position is overwritten.
    Vec2 delta = pos - t.pos;
    t.pos = pos;

    if (e.kind == K::Move) {
        // Moves go to the object that was pressed, even when the pointer has left it.
        if (GObject* target = t.target.get()) {
            EventContext ctx = makeCtx(EventType::TouchMove, delta);
            target->BubbleEvent(ctx);
        }
        float dx = pos.x - t.beginPos.x, dy = pos.y - t.beginPos.y;
        // Distance is measured from the press, not from the last move, and must exceed the limit:
        // with a sensitivity of 10, an offset of (6, 8) is exactly 10 and still counts as a click.
        // Once past it, the touch can no longer click, whether or not a drag begins.
        if (!t.moved && std::sqrt(dx * dx + dy * dy) > dragSensitivity) {
            t.moved = true;
            t.clickCancelled = true;
            GObject* cand = t.dragCandidate.get();
            if (cand && !dragObj_.get() && cand->draggable()) {
                EventContext ctx = makeCtx(EventType::DragStart, delta);
                ctx.initiator = cand;
                cand->DispatchEvent(ctx);
                // Asked again because the DragStart handler may have prevented the drag, started
                // another or made the object undraggable.
                if (!ctx.defaultPrevented && !dragObj_.get() && cand->draggable())
                    StartDrag(cand, e.pointerId);
            }
        }
        // Also reached in the very move that started the drag. StartDrag took its offset from the
        // current pointer position, so the object does not jump by the distance already travelled.
        GObject* drag = dragObj_.get();
        if (drag && dragTouch_ == e.pointerId) {
            Vec2 local = drag->parent() ? drag->parent()->GlobalToLocal(pos) : pos;
            Vec2 np = local + dragOffset_;
            // The limits are in root coordinates, so the position is converted there, clamped and
            // converted back. It is the object's position that is clamped, not its edges: bounds
            // with x 100 and w 200 allow positions from 100 to 300.
            if (drag->dragBounds.w > 0) {
                Rect b = drag->dragBounds;
                Vec2 g = drag->parent() ? drag->parent()->LocalToGlobal(np) : np;
                g.x = std::clamp(g.x, b.x, b.x + b.w);
                g.y = std::clamp(g.y, b.y, b.y + b.h);
                np = drag->parent() ? drag->parent()->GlobalToLocal(g) : g;
            }
            drag->SetPosition(np);
            EventContext ctx = makeCtx(EventType::DragMove, delta);
            ctx.initiator = drag;
            drag->DispatchEvent(ctx);
        }
        return;
    }

    // Up or Cancel.
    Touch done = std::move(t);
    // The record is moved out and erased before any handler runs, so handlers already see this
    // touch as released. The order after that is TouchEnd, DragEnd, then Click.
    touches_.erase(it);
    if (GObject* target = done.target.get()) {
        EventContext ctx = makeCtx(EventType::TouchEnd, delta);
        target->BubbleEvent(ctx);
    }
    if (dragObj_.get() && dragTouch_ == e.pointerId)
        EndDrag(e.pointerId);
    if (e.kind == K::Cancel || done.clickCancelled)
        return;
    GObject* hit = HitTest(pos);
    // The click goes to the innermost pressed object that also contains the release point.
    // Pressing a button's icon and releasing on its label therefore clicks the button. One event
    // is sent, and bubbling takes it to the parents.
    for (auto& ref : done.beginChain) {
        GObject* o = ref.get();
        if (!o)
            continue;
        if (o == hit || Within(hit, o)) {
            EventContext ctx = makeCtx(EventType::Click, {});
            o->BubbleEvent(ctx);
            break;
        }
    }
}

void GRoot::InputText(const std::string& utf8) {
    CallbackScope scope;
    if (GTextInput* f = focus())
        f->InsertText(utf8);
}

// Backspace edits the text; Enter only gives up the focus.
void GRoot::InputKey(Key k) {
    CallbackScope scope;
    GTextInput* f = focus();
    if (!f)
        return;
    if (k == Key::Backspace)
        f->DeleteBackward();
    else
        SetFocus(nullptr);
}

GTextInput* GRoot::focus() const {
    GObject* o = focus_.get();
    return o ? o->As<GTextInput>() : nullptr;
}

void GRoot::SetFocus(GTextInput* input) {
    focus_ = ObjRef(input);
}

// A negative id takes the first recorded touch, or 0 when there is none. Any other object being
// dragged is let go without a DragEnd event.
void GRoot::StartDrag(GObject* obj, int touchId) {
    if (!obj)
        return;
    if (touchId < 0)
        touchId = touches_.empty() ? 0 : touches_.begin()->first;
    if (GObject* cur = dragObj_.get(); cur && cur != obj)
        StopDrag();
    dragObj_ = ObjRef(obj);
    dragTouch_ = touchId;
    auto it = touches_.find(touchId);
    // Without a recorded touch, the object's own origin stands in for the pointer.
    Vec2 pointer = it != touches_.end() ? it->second.pos : obj->LocalToGlobal({0, 0});
    if (it != touches_.end())
        it->second.clickCancelled = true;
    Vec2 local = obj->parent() ? obj->parent()->GlobalToLocal(pointer) : pointer;
    // The offset keeps the grabbed point under the pointer: an object at x 50 grabbed at 80 has
    // offset -30, so a pointer at 100 puts it at 70.
    dragOffset_ = obj->position() - local;
}

// Ends the drag silently; DragEnd is sent only by EndDrag.
void GRoot::StopDrag() {
    dragObj_.reset();
    dragTouch_ = -1;
}

void GRoot::EndDrag(int touchId) {
    GObject* drag = dragObj_.get();
    // The drag state is cleared before the event, so a DragEnd handler can start a new drag
    // without it being wiped afterwards.
    StopDrag();
    if (!drag)
        return;
    EventContext ctx;
    ctx.type = EventType::DragEnd;
    ctx.initiator = drag;
    ctx.input.touchId = touchId;
    ctx.input.position = pointerPosition(touchId);
    drag->DispatchEvent(ctx);
}

// ---- windows -------------------------------------------------------------------------------------

void GRoot::ShowWindow(Window* win) {
    if (!win)
        return;
    CallbackScope scope;
    // A new window goes in directly below the top layer, above the windows already there; one
    // already on the root is only raised.
    if (win->parent() != this)
        AddChildAt(win, GetChildIndex(topLayer_));
    else
        BringToFront(win);
    AdjustModalLayer();
    // OnInit runs once per window, on its first showing. The window is in the tree by then, so
    // root() works inside it, and the show animation starts on initialised content.
    if (!win->inited_) {
        win->inited_ = true;
        win->OnInit();
    }
    win->DoShowAnimation();
}

// Only starts the hide animation; the window stays on the root until HideWindowImmediately takes
// it off.
void GRoot::HideWindow(Window* win) {
    if (!win || win->parent() != this)
        return;
    CallbackScope scope;
    win->DoHideAnimation();
}

void GRoot::HideWindowImmediately(Window* win) {
    if (!win || win->parent() != this)
        return;
    CallbackScope scope;
    // The window leaves first, so the modal layer is placed by the windows that remain and OnHide
    // runs with the window already off the root.
    RemoveChild(win);
    AdjustModalLayer();
    win->OnHide();
}

void GRoot::BringToFront(Window* win) {
    if (!win || win->parent() != this)
        return;
    // Removed before the layer's index is read, since the removal shifts it: A, B, layer becomes
    // B, layer, and inserting at 1 gives B, A, layer.
    RemoveChild(win);
    AddChildAt(win, GetChildIndex(topLayer_));
    AdjustModalLayer();
}

// Returns a copy in drawing order, bottom first, so callers can show or hide windows while going
// through it.
std::vector<Window*> GRoot::Windows() const {
    std::vector<Window*> out;
    for (GObject* c : children_)
        if (auto* w = c->As<Window>())
            out.push_back(w);
    return out;
}

Window* GRoot::GetTopWindow() const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (auto* w = (*it)->As<Window>())
            return w;
    return nullptr;
}

void GRoot::CloseAllWindows() {
    for (Window* w : Windows())
        HideWindowImmediately(w);
}

float GRoot::modalAlpha() const {
    return modalLayer_->alpha();
}
void GRoot::SetModalAlpha(float a) {
    modalLayer_->SetAlpha(a);
}

// The layer's presence stands for a modal window. Changing a shown window's modal flag takes
// effect here only when AdjustModalLayer runs again.
bool GRoot::hasModalWindow() const {
    return modalLayer_->parent() == this;
}

// Must run after every change to the window order or set. It looks for the topmost modal window,
// so windows below that one are dimmed and those above it stay clear.
void GRoot::AdjustModalLayer() {
    int top = -1;
    for (int i = numChildren() - 1; i >= 0; --i) {
        auto* w = children_[static_cast<size_t>(i)]->As<Window>();
        if (w && w->modal) {
            top = i;
            break;
        }
    }
    if (top < 0) {
        if (modalLayer_->parent() == this)
            RemoveChild(modalLayer_);
        return;
    }
    Window* topModal = children_[static_cast<size_t>(top)]->As<Window>();
    // The layer is taken out before the index is read, or it would land one place too high. From
    // layer, A, B with both modal, removal leaves B at 1, and inserting there gives A, layer, B.
    if (modalLayer_->parent() == this)
        RemoveChild(modalLayer_);
    AddChildAt(modalLayer_, GetChildIndex(topModal));
}

// ---- popups --------------------------------------------------------------------------------------

void GRoot::ShowPopup(GObject* popup, GObject* target, bool downward) {
    if (!popup)
        return;
    // Clears an earlier entry for the same popup, so it is listed once and can be shown again at a
    // new place.
    HidePopup(popup);
    topLayer_->AddChild(popup);
    if (target) {
        Rect r = target->LocalToGlobalRect({0, 0, target->width(), target->height()});
        float h = popup->height() * popup->scaleY();
        // The popup flips to the other side when it would leave the root. On a root 600 high, a
        // target at y 500 with height 40 and a popup 100 high give 540, whose end at 640 is too
        // low, so y becomes 400. The final clamp handles a popup that fits on neither side.
        float y = downward ? r.y + r.h : r.y - h;
        if (downward && y + h > height_)
            y = r.y - h;
        if (!downward && y < 0)
            y = r.y + r.h;
        float x = std::clamp(r.x, 0.0f, std::max(0.0f, width_ - popup->width()));
        popup->SetPosition(x, std::clamp(y, 0.0f, std::max(0.0f, height_ - h)));
    } else {
        Vec2 p = pointerPosition(0);
        popup->SetPosition(std::clamp(p.x, 0.0f, std::max(0.0f, width_ - popup->width())),
                           std::clamp(p.y, 0.0f, std::max(0.0f, height_ - popup->height())));
    }
    // The two lists run in parallel: the second holds the opener at the same index, or an empty
    // reference without a target. Entries must be added and erased in both together.
    popups_.emplace_back(popup);
    popupsOwnedByUs_.emplace_back(target);
}

// A null argument closes every popup. Entries whose object is gone are swept out on the way, and a
// popup that has moved to another parent is forgotten but not removed from there.
void GRoot::HidePopup(GObject* popup) {
    for (size_t i = 0; i < popups_.size();) {
        GObject* p = popups_[i].get();
        if (!popup || p == popup || !p) {
            if (p && p->parent() == topLayer_)
                topLayer_->RemoveChild(p);
            popups_.erase(popups_.begin() + static_cast<long>(i));
            if (i < popupsOwnedByUs_.size())
                popupsOwnedByUs_.erase(popupsOwnedByUs_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

} // namespace kb::ui

namespace kb::ui {

// The KB figures round down, so 1535 bytes read as 1 KB, and snprintf cuts the text off at the
// buffer's size rather than overrunning it.
std::string GRoot::MemoryReport() {
    const FontManager& fonts = FontManager::Get();
    char out[512];
    std::snprintf(out, sizeof out,
                  "objects %zu, pictures %zu (%zu KB), textures %zu, glyph runs %zu (%zu KB), measures %zu, "
                  "fonts %zu, packages %zu, retired packages %zu, tweens %d",
                  GObject::LiveCount(), UIPackage::DecodedSurfaces(), UIPackage::DecodedBytes() / 1024,
                  TextureCache::Count(), fonts.cachedRuns(), fonts.cachedRunBytes() / 1024,
                  fonts.cachedMeasures(), fonts.openFonts(), UIPackage::PackageNames().size(),
                  UIPackage::RetiredCount(), GTween::RunningCount());
    return out;
}

} // namespace kb::ui
