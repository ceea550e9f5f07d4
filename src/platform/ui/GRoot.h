#pragma once
// The root of the UI: a design surface of the screen's logical size (1080 x 1920 on a 9:16 screen; see
// engine/Screen.h for other shapes) shown uniformly scaled in the window. It holds the
// windows (with the modal layer under the top-most modal one), the top layer (popups, dragged objects)
// and turns pointer events into touch, click and drag events on the objects under the pointer.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/UiHost.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/Render.h"

namespace kb::ui {

class GGraph;
class GTextInput;

// A window: a content component shown on the root, optionally modal. The window framework above derives
// from it and overrides the hooks.
class Window : public GComponent {
public:
    Window();
    ~Window() override;
    GComponent* contentPane() const { return contentPane_; }
    void SetContentPane(GComponent* pane);
    bool modal = false;
    bool isShowing() const;
    bool isTop() const;
    void Show();
    void Hide();
    void HideImmediately();
    void BringToFront();
    void ToggleStatus() { isShowing() ? Hide() : Show(); }
    // A modal or full-screen window lies above: decorative motion here is neither updated nor drawn.
    bool covered() const { return covered_; }
    // An opaque full-screen window lies above: nothing of this window is drawn.
    bool hiddenBelow() const { return hiddenBelow_; }
    // Whether the window hides everything under it: fully shown (no fade, no scale) with an opaque plain
    // rectangle over the whole root as the first thing its content draws.
    bool CoversRoot() const;

protected:
    virtual void OnInit() {}
    virtual void OnShown() {}
    virtual void OnHide() {}
    // The root changed size while the window was on it; the window framework places it again.
    virtual void OnRootResized() {}
    // Defaults show and hide at once; overrides call OnShown / HideImmediately when their animation ends.
    virtual void DoShowAnimation() { OnShown(); }
    virtual void DoHideAnimation() { HideImmediately(); }
    bool inited_ = false;

private:
    friend class GRoot;
    GComponent* contentPane_ = nullptr;
    bool covered_ = false;
    bool hiddenBelow_ = false;
};

class GRoot : public GComponent {
public:
    static constexpr float kDesignWidth = 1080;
    static constexpr float kDesignHeight = 1920;

    GRoot();
    ~GRoot() override;
    // The root the toolkit's windows and popups use (the last one created).
    static GRoot* inst();

    // Everything added to the root stays under the top layer.
    GObject* AddChildAt(GObject* child, int index) override;
    // Plugs Tick, Render and Pointer into the engine seam.
    void AttachToHost();
    // One frame of UI time: tweens, transitions, timers, self-animating objects.
    void Tick(float dt);
    // Draws the frame: the one Prepare just laid out for this view, or a fresh walk.
    void Render(SDL_Renderer* renderer, const engine::ViewTransform& view);
    // The logical size: the root, its modal and top layers take it, and every window on the root is told.
    void SetDesignSize(float width, float height);
    // Told after the root took a new logical size (the windows first): things placed against the screen
    // outside any window (ad views, a shape under the finger) place themselves again. The id removes it.
    int AddResizeListener(std::function<void(float width, float height)> fn);
    void RemoveResizeListener(int id);
    // Walks the tree into the next frame's draw list; true when it differs from the frame last drawn
    // (so at rest, with nothing moving, nothing needs presenting).
    engine::FrameChange Prepare(const engine::ViewTransform& view);
    // Draws the prepared frame and keeps it as the one on screen.
    void Submit(SDL_Renderer* renderer);
    // The prepared frame becomes the one on screen without being drawn (a headless run that draws only
    // its screenshots).
    void AcceptUndrawn();
    // Walks the whole tree without reusing any drawing and draws that (what Submit would show if no
    // drawing were reused): a check for tests and the verify mode. The frame on screen is untouched.
    void SubmitFullWalk(SDL_Renderer* renderer, const engine::ViewTransform& view);
    // Seconds of real time until UI time next has work (0 while tweens or transitions run).
    static double NextWake();
    // Uniform fit of the design size into a target of pixelW x pixelH, centred.
    static engine::ViewTransform ComputeView(int pixelW, int pixelH);
    static Vec2 PixelToDesign(const engine::ViewTransform& view, float px, float py);
    // What the toolkit holds now, for a script's "memory" line: live objects, decoded pictures and their
    // bytes, textures, cached glyph runs and measures, open fonts, packages, running tweens.
    static std::string MemoryReport();
    const RenderStats& lastStats() const { return stats_; }
    // The rate of the decorative motion the last Prepare found (when it reported only that).
    float decorativeFps() const { return decorativeFps_; }

    // Input in design coordinates.
    void OnPointer(const engine::PointerEvent& e);
    void InputText(const std::string& utf8);
    enum class Key { Backspace, Enter };
    void InputKey(Key k);
    GObject* HitTest(Vec2 p);
    GObject* touchTarget(int touchId = 0) const;
    Vec2 pointerPosition(int touchId = 0) const;
    bool isTouchDown(int touchId = 0) const;
    // Off: while one pointer is down, presses of others are ignored.
    bool multiTouchEnabled = true;
    // Distance the pointer must travel before a drag starts.
    float dragSensitivity = 10;

    void ShowWindow(Window* win);
    void HideWindow(Window* win);
    void HideWindowImmediately(Window* win);
    void BringToFront(Window* win);
    Window* GetTopWindow() const;
    std::vector<Window*> Windows() const;
    void CloseAllWindows();

    // Modal layer: a full-screen dark graph under the top-most modal window.
    GGraph* modalLayer() const { return modalLayer_; }
    float modalAlpha() const;
    void SetModalAlpha(float a);
    bool hasModalWindow() const;
    // Fires when the modal layer is clicked.
    std::function<void()> onModalClick;

    // Objects here stay above every window.
    GComponent* topLayer() const { return topLayer_; }

    // A popup closes when the pointer goes down outside it.
    void ShowPopup(GObject* popup, GObject* target = nullptr, bool downward = true);
    void HidePopup(GObject* popup = nullptr);
    bool hasAnyPopup() const { return !popups_.empty(); }

    // The toolkit's drag.
    void StartDrag(GObject* obj, int touchId);
    void StopDrag();
    GObject* draggingObject() const { return dragObj_.get(); }

    GTextInput* focus() const;
    void SetFocus(GTextInput* input);

private:
    void AdjustModalLayer();
    // Marks the windows under the top-most modal or full-screen one.
    void UpdateCoverage();
    void Walk(RenderContext& ctx);
    void EndDrag(int touchId);
    struct Touch {
        bool down = false;
        Vec2 pos, beginPos;
        ObjRef target;
        std::vector<ObjRef> beginChain;
        bool moved = false;
        ObjRef dragCandidate;
        bool clickCancelled = false;
    };
    std::map<int, Touch> touches_;
    std::map<int, std::function<void(float, float)>> resizeListeners_;
    int nextResizeListener_ = 1;
    GGraph* modalLayer_ = nullptr;
    GComponent* topLayer_ = nullptr;
    GComponent* windowLayer_ = nullptr;
    std::vector<ObjRef> popups_;
    std::vector<ObjRef> popupsOwnedByUs_;
    ObjRef dragObj_;
    int dragTouch_ = -1;
    Vec2 dragOffset_;
    ObjRef focus_;
    RenderStats stats_;
    DrawList shown_, next_, verify_;
    float decorativeFps_ = 0;
    engine::ViewTransform preparedView_;
    bool prepared_ = false;
    bool attached_ = false;
    SDL_Renderer* lastRenderer_ = nullptr;
};

} // namespace kb::ui
