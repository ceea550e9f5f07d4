#pragma once
// The window base: a toolkit window whose content is the registered component, placed by its fit type,
// with optional scale animations on show and hide, and the opened / closed events the window manager
// listens to. Instances are made and owned by the WindowManager.
#include <functional>
#include <string>
#include <vector>

#include "defs/WindowId.h"
#include "platform/ui/GRoot.h"

namespace kb {

struct WindowInfo;

enum class FitType : int { None = 0, Center = 1, FullScreen = 2 };

// What the back key did with the window on top: handled it, ignored it (the window is animating), or
// left it to the screen under it (nothing to close: back asks to quit, as on that screen).
enum class BackKeyResult { Handled, Ignored, AskToQuit };

// A list of listeners fired in order; the manager clears it after each firing.
class WindowEvent {
public:
    void Add(std::function<void()> fn) { fns_.push_back(std::move(fn)); }
    void Clear() { fns_.clear(); }
    bool empty() const { return fns_.empty(); }
    void Invoke() {
        auto fns = fns_;
        for (auto& f : fns)
            if (f)
                f();
    }

private:
    std::vector<std::function<void()>> fns_;
};

class WindowExtend : public ui::Window {
public:
    static constexpr float FADE_DURATION = 0.3f;

    WindowExtend();
    ~WindowExtend() override;

    const std::string& uuid() const { return uuid_; }
    const WindowInfo* windowInfo() const { return windowInfo_; }
    WindowId windowId() const;

    FitType fitType = FitType::Center;
    // Design units kept free at the bottom of a full-screen window's content (a banner's strip); the
    // background still covers the whole screen.
    float bottomReserve = 0;
    float modalAlpha = -1; // < 0: keep the toolkit's
    bool closeWhenClickModal = false;
    bool fadeWhenShow = false;
    bool fadeWhenHide = false;
    bool playAudio = false;
    std::string openAudio;
    std::string closeAudio;
    bool onlyHideWhenClose = false;
    // Tips and loading tips: while shown with no other window over them, the content draws in the top
    // layer's tip layer, above the banner and the MREC (which draw above every window), instead of in the
    // window's place among the windows. The window stays where the manager and the back key see it.
    bool aboveAds = false;
    // Lifts every tip on the root with no other window over it into the tip layer and gives the others
    // back their place among the windows.
    static void RestackTips();
    WindowEvent onOpened; // after the window has been shown
    WindowEvent onClosed; // after it has been hidden

    // The back key with this window on top (ReturnKeyControl asks; full screens never get here: there
    // back asks whether to quit). By default it presses the window's dismiss control on show, exactly
    // as a tap on it would: its close button, else its cancel, no, later, back, receive or continue
    // button, so a reward window pays as it does on receive. A window in its show or hide animation
    // ignores the key, as it would ignore a tap; one with no such control on show (the game-over
    // window) is part of the screen under it, where back asks to quit.
    virtual BackKeyResult OnBackKey();
    // The control OnBackKey presses, nullptr when none is on show and touchable.
    ui::GObject* BackControl() const;
    // The names a dismiss control goes by, in the order they are looked for ("closeBtn" in any case).
    static const std::vector<std::string>& BackControlNames();

    // Plays a sound by clip name; installed by start-up (the audio manager). Nothing until then.
    using SoundPlayer = std::function<void(const std::string& clip)>;
    static void SetSoundPlayer(SoundPlayer player);
    static void PlaySound(const std::string& clip);

protected:
    void OnInit() override;
    void DoShowAnimation() override;
    void DoHideAnimation() override;
    void OnRootResized() override { ApplyFit(); }
    void OnHide() override;
    void Dispose() override;
    void Update(float dt) override;
    // The content: the registered component of the registered package.
    virtual ui::GComponent* CreateContent();
    // Called right before onOpened / onClosed fire; the game's base sends the window messages here.
    virtual void NotifyOpened() {}
    virtual void NotifyClosed() {}
    // Places the window by its fit type in the root's current size: None as authored, Center centred on
    // the root, FullScreen over the layout frame (the whole root, at most 3:4 wide and centred), its
    // content sized to it so the content's relations lay the children out.
    void ApplyFit();

private:
    friend class WindowManager;
    void Attach(const WindowInfo* info, std::string uuid);
    void FinishShow();
    void FinishHide();
    void LiftContent();
    void DropContent();
    ui::ObjRef lifted_; // the content, while it draws in the tip layer
    std::string uuid_;
    const WindowInfo* windowInfo_ = nullptr;
    ui::Vec2 fittedFor_; // the root size of the last fit
};

} // namespace kb
