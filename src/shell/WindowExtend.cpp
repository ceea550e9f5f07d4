#include "shell/WindowExtend.h"

#include <algorithm>
#include <cctype>

#include "defs/App.h"
#include "defs/platform/AdNetwork.h"
#include "platform/engine/Screen.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct SoundSeam {
    WindowExtend::SoundPlayer player;
};
} // namespace
WindowExtend::SoundPlayer& SoundSlot() {
    return Kestro::app().Get<SoundSeam>().player;
}
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// On show and answering taps: itself and every parent up to the window visible and touchable, and a
// button enabled.
bool Pressable(const ui::GObject* obj, const ui::GObject* window) {
    if (auto* b = obj->As<ui::GButton>(); b && !b->enabled())
        return false;
    for (const ui::GObject* o = obj; o && o != window; o = o->parent())
        if (!o->internalVisible() || !o->touchable() || o->alpha() <= 0.01f)
            return false;
    return true;
}

// The top layer's tip layer, made right above the ad view layer (or at the bottom, where an ad view
// layer made later goes under it).
ui::GComponent* TipLayer(ui::GRoot* root) {
    ui::GComponent* top = root->topLayer();
    if (auto* layer = top->GetChild(platform::kTipLayer); layer && layer->As<ui::GComponent>())
        return layer->As<ui::GComponent>();
    auto* layer = new ui::GComponent();
    layer->SetName(platform::kTipLayer);
    ui::GObject* ads = top->GetChild(platform::kAdViewLayer);
    top->AddChildAt(layer, ads ? top->GetChildIndex(ads) + 1 : 0);
    return layer;
}

ui::GObject* FindPressable(ui::GComponent* comp, const std::string& lowerName, const ui::GObject* window) {
    for (ui::GObject* child : comp->children()) {
        if (Lower(child->name()) == lowerName && Pressable(child, window))
            return child;
        if (auto* c = child->As<ui::GComponent>())
            if (ui::GObject* found = FindPressable(c, lowerName, window))
                return found;
    }
    return nullptr;
}
} // namespace

WindowExtend::WindowExtend() = default;

WindowExtend::~WindowExtend() {
    // Gone while shown without a hide (the toolkit's teardown): the content in the tip layer goes too.
    if (ui::GObject* content = lifted_.get(); content && content->parent() != this)
        content->Dispose();
}

void WindowExtend::Dispose() {
    DropContent();
    Window::Dispose();
}

void WindowExtend::LiftContent() {
    ui::GComponent* content = contentPane();
    ui::GRoot* r = ui::GRoot::inst();
    if (!aboveAds || !content || !r || !isShowing())
        return;
    ui::GComponent* layer = TipLayer(r);
    if (content->parent() == layer && content->x() == x() && content->y() == y())
        return;
    if (content->parent() != layer)
        layer->AddChild(content);
    // The tip layer lies over the root unmoved, so the window's place on the root is the content's.
    content->SetPosition(x(), y());
    lifted_ = content;
}

void WindowExtend::OnHide() {
    DropContent();
    RestackTips();
}

void WindowExtend::Update(float dt) {
    if (aboveAds)
        RestackTips(); // a window brought to the front over a tip since the last frame
    Window::Update(dt);
}

void WindowExtend::RestackTips() {
    ui::GRoot* r = ui::GRoot::inst();
    if (!r)
        return;
    // A tip draws above the ads only while no other window lies over it: a window opened over a tip
    // (a dialog over a loading tip) stays above it, under the banner, as before.
    std::vector<WindowExtend*> tips;
    std::vector<bool> under;
    bool windowAbove = false;
    const std::vector<ui::Window*> windows = r->Windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* w = dynamic_cast<WindowExtend*>(*it);
        if (w && w->aboveAds) {
            tips.push_back(w);
            under.push_back(windowAbove);
        } else if ((*it)->internalVisible()) {
            windowAbove = true;
        }
    }
    // Bottom first, so tips lifted together keep their order in the tip layer.
    for (size_t i = tips.size(); i-- > 0;) {
        if (under[i])
            tips[i]->DropContent();
        else
            tips[i]->LiftContent();
    }
}

void WindowExtend::DropContent() {
    ui::GObject* content = lifted_.get();
    lifted_.reset();
    if (!content || content != contentPane() || content->parent() == this)
        return;
    AddChildAt(content, 0);
    content->SetPosition(0, 0);
}

WindowId WindowExtend::windowId() const {
    return windowInfo_ ? windowInfo_->windowId : WindowId::NONE;
}

const std::vector<std::string>& WindowExtend::BackControlNames() {
    static const std::vector<std::string> names{"closeBtn", "btnCancel",  "btnNo",      "btnLater",
                                                "btnBack",  "btnRecieve", "btnReceive", "btnContinue"};
    return names;
}

ui::GObject* WindowExtend::BackControl() const {
    ui::GComponent* content = contentPane();
    if (!content || !isShowing())
        return nullptr;
    for (const std::string& name : BackControlNames())
        if (ui::GObject* found = FindPressable(content, Lower(name), this))
            return found;
    return nullptr;
}

BackKeyResult WindowExtend::OnBackKey() {
    if (!touchable())
        return BackKeyResult::Ignored;
    ui::GObject* control = BackControl();
    if (!control)
        return BackKeyResult::AskToQuit;
    Kestro::LogUtil::LogFormat("back key: {0} presses {1}", ToString(windowId()), control->name());
    if (auto* button = control->As<ui::GButton>())
        button->FireClick();
    else
        control->DispatchEvent(ui::EventType::Click);
    return BackKeyResult::Handled;
}

void WindowExtend::SetSoundPlayer(SoundPlayer player) {
    SoundSlot() = std::move(player);
}

void WindowExtend::PlaySound(const std::string& clip) {
    if (!clip.empty() && SoundSlot())
        SoundSlot()(clip);
}

void WindowExtend::Attach(const WindowInfo* info, std::string uuid) {
    // The registration is held by plain pointer and not owned, so it must outlive the window.
    windowInfo_ = info;
    uuid_ = std::move(uuid);
    if (info)
        SetName(std::string(ToString(info->windowId)));
}

ui::GComponent* WindowExtend::CreateContent() {
    if (!windowInfo_)
        return nullptr;
    ui::GObject* obj = ui::UIPackage::CreateObject(windowInfo_->packageName, windowInfo_->skinType);
    if (!obj)
        return nullptr;
    if (auto* c = obj->As<ui::GComponent>())
        return c;
    Kestro::LogUtil::LogErrorFormat("@WindowExtend {0}/{1} is not a component", windowInfo_->packageName,
                                    windowInfo_->skinType);
    // An object of the wrong kind has no other owner at this point, so it is disposed here before
    // the null return.
    obj->Dispose();
    return nullptr;
}

void WindowExtend::OnInit() {
    // Content that a subclass has already set is kept.
    if (!contentPane()) {
        if (ui::GComponent* content = CreateContent())
            SetContentPane(content);
        else
            Kestro::LogUtil::LogErrorFormat("@WindowExtend {0} has no content",
                                            windowInfo_ ? ToString(windowInfo_->windowId) : "?");
    }
    ApplyFit();
}

void WindowExtend::ApplyFit() {
    ui::GRoot* r = ui::GRoot::inst();
    float rw = r ? r->width() : ui::GRoot::kDesignWidth;
    float rh = r ? r->height() : ui::GRoot::kDesignHeight;
    fittedFor_ = {rw, rh};
    switch (fitType) {
    case FitType::None:
        break;
    case FitType::Center:
        SetPosition((rw - width()) / 2, (rh - height()) / 2);
        break;
    case FitType::FullScreen: {
        engine::Rect frame = engine::Screen::FrameFor({rw, rh});
        SetPosition(frame.x, frame.y);
        SetSize(frame.width, frame.height);
        if (ui::GObject* lifted = lifted_.get()) // before the coverings, which follow its place
            lifted->SetPosition(x(), y());
        if (ui::GComponent* content = contentPane()) {
            content->SetSize(frame.width, frame.height - bottomReserve);
            // Coverings follow the root even when the frame kept its size (a landscape window widened).
            content->RefreshCoverings();
        }
        break;
    }
    default:
        Kestro::LogUtil::LogWarningFormat("@WindowExtend unhandle fitType {0}", static_cast<int>(fitType));
        break;
    }
    if (ui::GObject* content = lifted_.get())
        content->SetPosition(x(), y());
}

void WindowExtend::DoShowAnimation() {
    // The root may have changed size while the window was hidden; otherwise a place the window's own
    // code gave it after its first fit stays.
    if (ui::GRoot* r = ui::GRoot::inst(); r && r->size() != fittedFor_)
        ApplyFit();
    RestackTips();
    if (modalAlpha >= 0)
        if (ui::GRoot* r = root())
            r->SetModalAlpha(modalAlpha);
    if (playAudio)
        PlaySound(openAudio);
    ui::GTween::Kill(this, false, ui::TweenProp::Scale);
    if (!fadeWhenShow) {
        SetScale(1, 1);
        SetTouchable(true);
        FinishShow();
        return;
    }
    SetPivot(0.5f, 0.5f);
    SetTouchable(false);
    SetScale(0, 0);
    TweenScale({1, 1}, FADE_DURATION).OnComplete([this] {
        SetTouchable(true);
        FinishShow();
    });
}

void WindowExtend::FinishShow() {
    OnShown();
    // OnShown may dispose the window, and a disposed window must not announce itself as opened.
    if (isDisposed())
        return;
    NotifyOpened();
    onOpened.Invoke();
}

void WindowExtend::DoHideAnimation() {
    if (playAudio)
        PlaySound(closeAudio);
    ui::GTween::Kill(this, false, ui::TweenProp::Scale);
    if (!fadeWhenHide) {
        FinishHide();
        return;
    }
    SetTouchable(false);
    TweenScale({0, 0}, FADE_DURATION).OnComplete([this] { FinishHide(); });
}

void WindowExtend::FinishHide() {
    // The window is hidden before anyone is told, so closed listeners run with it already off the
    // screen.
    HideImmediately();
    NotifyClosed();
    onClosed.Invoke();
}

} // namespace kb
