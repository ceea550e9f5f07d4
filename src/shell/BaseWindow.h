#pragma once
// The game's window base. BaseWindowCore holds everything that does not depend on the component class;
// BaseWindow<T> adds the typed content `uiPanel`. On first show the content's children are walked:
// "closeBtn" closes the window, every text is passed through SetText (so text keys are localised and
// re-applied when the language changes), "shiny" images get their shine, buttons open the link named
// by their custom data and click, skeletal views play their default animation.
//
// A window class of a screen:
//
//   class HomeWindow : public kb::BaseWindow<UIHomeFrame> {
//   public:
//       explicit HomeWindow(const kb::WinArgs& args) {}        // what OpenWindow was given
//   protected:
//       void OnInit() override {
//           BaseWindow::OnInit();                                  // first: content, walk, texts
//           kb::ExtendGObject::SetOnClick(uiPanel->btnPlay, page, [this] { ... });
//       }
//   };
//   Kestro::app().Get<kb::WindowManager>().SetWindowClass<HomeWindow>(kb::WindowId::HOME);
#include <map>
#include <string>
#include <vector>

#include "defs/App.h"
#include "defs/MsgType.h"
#include "platform/ui/GObject.h"
#include "shell/WindowExtend.h"
#include "util/Message.h"

namespace kb {

class BaseWindowCore : public WindowExtend {
public:
    BaseWindowCore();
    ~BaseWindowCore() override;

    // Inline placeholders of SetText: a "|" part equal to a key here contributes the value instead.
    static const std::map<std::string, std::string>& SpecialFlags();

    // Analytics page name; the WindowId's name unless a window sets its own.
    std::string page;
    bool playOpenSound = true;
    bool ignoreAd = false;
    bool isAdBanner = false;
    bool isAdMerc = false;
    bool isAdBannerNeedReopen = false;
    bool hasCheckBottom = false;
    bool hasCheckFull = false;
    ui::Vec2 OriginWindowSize;

    // Registers on the message bus; every pair is removed again when the window is disposed.
    // Registered now and removed with the window.
    void AddMessageListener(MsgType msgType, Kestro::MsgListener listener);
    // fn(payload) or fn(), as Kestro::Message::Listener; removed with the window.
    template <MsgType M, class Fn> void AddMessageListener(Fn fn) {
        AddMessageListener(
            M, Kestro::Message::Listener<M>(this, "fn#" + std::to_string(nextListenerTag_++), std::move(fn)));
    }
    size_t messageListenerCount() const;

    // Shows `text` in `field`; see the .cpp for the "|" parts, SpecialFlags and "%size%".
    void SetText(ui::GObject* field, const std::string& text);
    // The text SetText would show for `text` in a field of font size `fontSize` (< 0: not a text field).
    // isKey tells whether the key part was a text key.
    struct TextResult {
        std::string key;
        std::string text;
        bool isKey = false;
    };
    static TextResult BuildText(const std::string& text, int fontSize);
    static int FontSizeOf(const ui::GObject* field);
    // Fields whose text came from a text key, with the text to re-apply on a language change.
    size_t rememberedTextCount() const { return txtComDic.size(); }

    // `func` after `delay` seconds of UI time; dropped when the window goes away first.
    void CallFuncDelay(float delay, std::function<void()> func);

    // Cut-out screens: 1125 x 2436, 828 x 1792, 1242 x 2688 pixels, a reported notch, or a safe area
    // shorter than the screen.
    static bool IsCutOutScreen(int width, int height, float safeAreaHeight, bool notch);
    static bool IsCutOutScreen(); // of the running screen
    static void FitTopSafeArea(ui::GObject* component);
    static void FitBottomSafeArea(ui::GObject* component);
    static constexpr float kTopSafeOffset = 90;
    static constexpr float kBottomSafeOffset = 102;

    void Close();
    virtual void OnlanguageChanged();
    void Dispose() override;

protected:
    void OnInit() override;
    void OnShown() override;
    void OnHide() override;
    void NotifyOpened() override;
    void NotifyClosed() override;
    // The child walk over a component (and loaders holding components).
    void WalkChildren(ui::GComponent* comp);

private:
    void RemoveAllListeners();
    struct Remembered {
        ui::ObjRef field;
        std::string text;
    };
    std::map<MsgType, std::vector<Kestro::MsgListener>> msgDictionary;
    std::map<ui::GObject*, Remembered> txtComDic;
    int nextListenerTag_ = 0;
};

template <class T> class BaseWindow : public BaseWindowCore {
public:
    T* uiPanel = nullptr;

protected:
    void OnInit() override {
        BaseWindowCore::OnInit();
        uiPanel = contentPane() ? dynamic_cast<T*>(contentPane()) : nullptr;
    }
};

} // namespace kb
