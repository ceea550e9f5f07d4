/*
 * Builds a window's content from its registration, fits it to the root and runs its show and hide
 * sequences. The manager attaches the registration first, because content creation reads the
 * package and component names from it. With or without animation, showing ends in FinishShow and
 * hiding in FinishHide, so listeners get the same order of events either way. The sound player is
 * one slot shared by all windows.
 */
#include "shell/WindowExtend.h"

#include "engine/Screen.h"
#include "shell/WindowManager.h"
#include "ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
WindowExtend::SoundPlayer& SoundSlot() {
    static WindowExtend::SoundPlayer player;
    return player;
}
} // namespace

WindowExtend::WindowExtend() = default;
WindowExtend::~WindowExtend() = default;

WindowId WindowExtend::windowId() const {
    return windowInfo_ ? windowInfo_->windowId : WindowId::NONE;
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
    // Remembered for every fit type, so DoShowAnimation can tell whether the root changed since.
    fittedFor_ = {rw, rh};
    switch (fitType) {
    case FitType::None:
        break;
    case FitType::Center:
        // A 600 wide window in a 1080 wide root lands at x = 240.
        SetPosition((rw - width()) / 2, (rh - height()) / 2);
        break;
    case FitType::FullScreen: {
        engine::Rect frame = engine::Screen::FrameFor({rw, rh});
        SetPosition(frame.x, frame.y);
        SetSize(frame.width, frame.height);
        if (ui::GComponent* content = contentPane()) {
            // Only the content is shortened: a frame 1920 high with a reserve of 150 gives content
            // 1770 high, while the window keeps 1920.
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
}

void WindowExtend::DoShowAnimation() {
    // The root may have changed size while the window was hidden; otherwise a place the window's own
    // code gave it after its first fit stays.
    if (ui::GRoot* r = ui::GRoot::inst(); r && r->size() != fittedFor_)
        ApplyFit();
    if (modalAlpha >= 0)
        if (ui::GRoot* r = root())
            r->SetModalAlpha(modalAlpha);
    if (playAudio)
        PlaySound(openAudio);
    // A scale tween left from the opposite animation would compete with this one for the same
    // property.
    ui::GTween::Kill(this, false, ui::TweenProp::Scale);
    if (!fadeWhenShow) {
        // An earlier animated hide leaves the window at scale 0 and untouchable, so both are
        // restored even without an animation.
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
