#include "shell/CommonUI.h"

#include "ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
template <class T> T* Child(ui::GComponent* parent, const char* name) {
    if (!parent)
        return nullptr;
    ui::GObject* o = parent->GetChild(name);
    T* t = o ? o->As<T>() : nullptr;
    if (!t)
        Kestro::LogUtil::LogErrorFormat("@{0} child {1} missing or of another kind", parent->name(), name);
    return t;
}
ui::Transition* Trans(ui::GComponent* c, const char* name) {
    ui::Transition* t = c->GetTransition(name);
    if (!t)
        Kestro::LogUtil::LogErrorFormat("@{0} transition {1} missing", c->name(), name);
    return t;
}
} // namespace

void UIDialogFrame::OnConstruct() {
    mode = GetController("mode");
    bgContent = Child<ui::GComponent>(this, "bgContent");
    title = Child<ui::GObject>(bgContent, "title");
    txtContent = Child<ui::GObject>(this, "txtContent");
    btnOK = Child<ui::GButton>(this, "btnOK");
    btnCenter = Child<ui::GButton>(this, "btnCenter");
    btnCancel = Child<ui::GButton>(this, "btnCancel");
    closeBtn = Child<ui::GButton>(this, "closeBtn");
}

void UITipFrame::OnConstruct() {
    contextTxt = Child<ui::GObject>(this, "contextTxt");
    show = Trans(this, "show");
    hide = Trans(this, "hide");
}

void UIInputDialog::OnConstruct() {
    bg = Child<ui::GLabel>(this, "bg");
    iptValue = Child<ui::GTextInput>(this, "iptValue");
    btnOK = Child<ui::GButton>(this, "btnOK");
}

void UILoadingFrame::OnConstruct() {
    icon = Child<ui::GObject>(this, "icon");
    txtLoading = Child<ui::GObject>(this, "txtLoading");
}

void UIADLoadingFrame::OnConstruct() {
    icon = Child<ui::GImage>(this, "icon");
    txtLoading = Child<ui::GObject>(this, "txtLoading");
}

void UIChangeWindowFrame::OnConstruct() {
    fadeIn = Trans(this, "fadeIn");
    fadeOut = Trans(this, "fadeOut");
}

void CommonBinder::BindAll() {
    ui::UIObjectFactory::SetExtension<UIDialogFrame>(UIDialogFrame::URL);
    ui::UIObjectFactory::SetExtension<UITipFrame>(UITipFrame::URL);
    ui::UIObjectFactory::SetExtension<UIInputDialog>(UIInputDialog::URL);
    ui::UIObjectFactory::SetExtension<UILoadingFrame>(UILoadingFrame::URL);
    ui::UIObjectFactory::SetExtension<UIADLoadingFrame>(UIADLoadingFrame::URL);
    ui::UIObjectFactory::SetExtension<UIInputMaskFrame>(UIInputMaskFrame::URL);
    ui::UIObjectFactory::SetExtension<UIChangeWindowFrame>(UIChangeWindowFrame::URL);
}

} // namespace kb
