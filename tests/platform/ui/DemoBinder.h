/*
 * Ties components of the Demo package to C++ classes. BindAll registers each class under its
 * component's URL and must run before the objects are created; the package then builds that class,
 * and its OnConstruct fills the typed pointers. Those pointers only refer to children, controllers
 * and transitions of the component itself.
 */
#pragma once
// Binding classes of the demo package, written the way every game package's classes are: "UI" + the
// component's name, typed fields looked up by name when the toolkit builds the component.
#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Text.h"
#include "platform/ui/Transition.h"
#include "platform/ui/UIPackage.h"
#include "platform/ui/Widgets.h"

namespace kb::ui::test {

class UIButton : public GButton {
public:
    static constexpr const char* URL = "ui://Demo/Button";
    GImage* bg = nullptr;
    GTextField* title = nullptr;
    Controller* button = nullptr;

protected:
    void OnConstruct() override {
        bg = GetChildAs<GImage>("bg");
        title = GetChildAs<GTextField>("title");
        button = GetController("button");
    }
};

class UIDemoFrame : public GComponent {
public:
    static constexpr const char* URL = "ui://Demo/DemoFrame";
    // Gives null when the component cannot be created or is not a UIDemoFrame, as happens when the
    // class was not registered. The object of the wrong type is deleted, since nobody else holds
    // it.
    static UIDemoFrame* CreateInstance() {
        GObject* o = UIPackage::CreateObject("Demo", "DemoFrame");
        auto* f = o ? o->As<UIDemoFrame>() : nullptr;
        if (!f)
            delete o;
        return f;
    }
    Controller* mode = nullptr;
    GTextField* title = nullptr;
    GTextField* cjk = nullptr;
    GRichTextField* info = nullptr;
    GImage* star = nullptr;
    UIButton* btnOK = nullptr;
    UIButton* btnCancel = nullptr;
    GList* list = nullptr;
    GProgressBar* bar = nullptr;
    GTextInput* iptValue = nullptr;
    UISkeletalAnim* spinner = nullptr;
    Transition* show = nullptr;
    // Counts the calls of OnConstruct, so a test can tell that the fields were bound once and not
    // again.
    int constructed = 0;

protected:
    void OnConstruct() override {
        ++constructed;
        mode = GetController("mode");
        title = GetChildAs<GTextField>("title");
        cjk = GetChildAs<GTextField>("cjk");
        info = GetChildAs<GRichTextField>("info");
        star = GetChildAs<GImage>("star");
        // The two buttons are looked up as UIButton, so they depend on that class being registered
        // as well as the frame's own.
        btnOK = GetChildAs<UIButton>("btnOK");
        btnCancel = GetChildAs<UIButton>("btnCancel");
        list = GetChildAs<GList>("list");
        bar = GetChildAs<GProgressBar>("bar");
        iptValue = GetChildAs<GTextInput>("iptValue");
        spinner = GetChildAs<UISkeletalAnim>("spinner");
        show = GetTransition("show");
    }
};

struct DemoBinder {
    static void BindAll() {
        UIObjectFactory::SetExtension<UIButton>(UIButton::URL);
        UIObjectFactory::SetExtension<UIDemoFrame>(UIDemoFrame::URL);
    }
};

} // namespace kb::ui::test
