#pragma once
// Binding classes of the "Common" package components the window framework shows, and the package's
// binder. Each looks up its named children, controllers and transitions when the toolkit builds it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/Controller.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace kb {

template <class T> T* CreateBound(const char* package, const char* item) {
    ui::GObject* obj = ui::UIPackage::CreateObject(package, item);
    if (!obj)
        return nullptr;
    if (auto* t = dynamic_cast<T*>(obj))
        return t;
    obj->Dispose(); // the package's binder was not run
    return nullptr;
}

class UIDialogFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/DialogFrame";
    static UIDialogFrame* CreateInstance() { return CreateBound<UIDialogFrame>("Common", "DialogFrame"); }
    ui::Controller* mode = nullptr; // pages "YesNo", "Yes"
    ui::GComponent* bgContent = nullptr;
    ui::GObject* title = nullptr; // bgContent's "title"
    ui::GObject* txtContent = nullptr;
    ui::GButton* btnOK = nullptr;
    ui::GButton* btnCenter = nullptr;
    ui::GButton* btnCancel = nullptr;
    ui::GButton* closeBtn = nullptr;

protected:
    void OnConstruct() override;
};

class UITipFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/TipFrame";
    static UITipFrame* CreateInstance() { return CreateBound<UITipFrame>("Common", "TipFrame"); }
    ui::GObject* contextTxt = nullptr;
    ui::Transition* show = nullptr;
    ui::Transition* hide = nullptr;

protected:
    void OnConstruct() override;
};

class UIInputDialog : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/InputDialog";
    static UIInputDialog* CreateInstance() { return CreateBound<UIInputDialog>("Common", "InputDialog"); }
    ui::GLabel* bg = nullptr; // carries the title
    ui::GTextInput* iptValue = nullptr;
    ui::GButton* btnOK = nullptr;

protected:
    void OnConstruct() override;
};

class UILoadingFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/LoadingFrame";
    static UILoadingFrame* CreateInstance() { return CreateBound<UILoadingFrame>("Common", "LoadingFrame"); }
    ui::GObject* icon = nullptr;
    ui::GObject* txtLoading = nullptr;

protected:
    void OnConstruct() override;
};

class UIADLoadingFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/ADLoadingFrame";
    static UIADLoadingFrame* CreateInstance() {
        return CreateBound<UIADLoadingFrame>("Common", "ADLoadingFrame");
    }
    ui::GImage* icon = nullptr; // radial fill
    ui::GObject* txtLoading = nullptr;

protected:
    void OnConstruct() override;
};

class UIInputMaskFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/InputMaskFrame";
    static UIInputMaskFrame* CreateInstance() {
        return CreateBound<UIInputMaskFrame>("Common", "InputMaskFrame");
    }
};

class UIChangeWindowFrame : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/ChangeWindowFrame";
    static UIChangeWindowFrame* CreateInstance() {
        return CreateBound<UIChangeWindowFrame>("Common", "ChangeWindowFrame");
    }
    ui::Transition* fadeIn = nullptr;
    ui::Transition* fadeOut = nullptr;

protected:
    void OnConstruct() override;
};

// Registers the binding classes above with the toolkit. The classes of Common components that belong
// to later screens (settings, reward, ad-tracking prompt) are bound by those screens' own binders.
class CommonBinder {
public:
    static void BindAll();
};

} // namespace kb

namespace kb {

// "ParticaleCom" of Common: each time it comes on screen it asks the app's resource loader (group
// "common") for the object template named by its "particlePath" text, adds an instance at its origin
// and plays its particle effects; when it leaves the screen (hidden, or its window closed) the effect
// is removed.
class UIParticaleCom : public ui::GComponent {
public:
    static constexpr const char* URL = "ui://Common/ParticaleCom";
    static constexpr const char* kGroup = "common";
    // (group, template name) -> a new instance, or nullptr. Start-up installs the app's loader; until
    // then templates are components of the Common package (or full "ui://" addresses).
    using TemplateLoader = std::function<ui::GObject*(const std::string& group, const std::string& name)>;
    static void SetTemplateLoader(TemplateLoader loader);

    ui::GTextField* particlePath = nullptr;
    ui::GObject* effect() const { return effect_.get(); }
    void Update(float dt) override;

protected:
    void OnConstruct() override;

private:
    bool OnScreen() const;
    void StartEffect();
    void StopEffect();
    ui::ObjRef effect_;
    bool shown_ = false;
    uint64_t lastFrame_ = 0;
};

} // namespace kb
