/*
 * Binds the common dialogs, tips and loading views to their classes, and runs the particle
 * component. UIParticaleCom compares in Update whether it is visible on stage with what it last
 * knew, and starts or stops its effect on a change. The effect is a child object built from the
 * name in its particlePath text, by the installed loader or else from the packages.
 */
#include "shell/CommonUI.h"

#include "defs/App.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Effects.h"
#include "platform/ui/UIPackage.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
using ui::Child;
using ui::Trans;
} // namespace

void UIDialogFrame::OnConstruct() {
    mode = GetController("mode");
    bgContent = Child<ui::GComponent>(this, "bgContent");
    // The title sits inside bgContent, so bgContent has to be looked up first.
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
    ui::UIObjectFactory::SetExtension<UIParticaleCom>(UIParticaleCom::URL);
}

// ---- particle component -----------------------------------------------------------------------------

namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct LoaderSeam {
    UIParticaleCom::TemplateLoader loader;
};
} // namespace
UIParticaleCom::TemplateLoader& LoaderSlot() {
    // Returned by reference, so SetTemplateLoader can assign through it and StartEffect sees the
    // loader set last.
    return Kestro::app().Get<LoaderSeam>().loader;
}

ui::GObject* DefaultTemplate(const std::string&, const std::string& name) {
    if (name.rfind("ui://", 0) == 0)
        return ui::UIPackage::CreateObjectFromURL(name);
    return ui::UIPackage::CreateObject("Common", name);
}

void PlayParticles(ui::GObject* obj) {
    if (auto* p = obj->As<ui::GParticleEffect>()) {
        p->Play();
        // A particle object ends the descent; other components are searched through their
        // children.
        return;
    }
    if (auto* c = obj->As<ui::GComponent>())
        for (ui::GObject* child : c->children())
            PlayParticles(child);
}
} // namespace

void UIParticaleCom::SetTemplateLoader(TemplateLoader loader) {
    LoaderSlot() = std::move(loader);
}

void UIParticaleCom::OnConstruct() {
    particlePath = Child<ui::GTextField>(this, "particlePath");
}

bool UIParticaleCom::OnScreen() const {
    if (!onStage())
        return false;
    // Checks this object and all its parents, since a hidden parent hides the effect too.
    for (const ui::GObject* o = this; o; o = o->parent())
        if (!o->internalVisible())
            return false;
    return true;
}

void UIParticaleCom::Update(float dt) {
    // Off the stage nobody updates us: a gap in the frames means we were away and start afresh.
    uint64_t frame = ui::UITime::Frame();
    // With last frame 10, frame 11 carries on, while frame 14 means a gap. Clearing shown_ makes
    // the comparison below see a change and start the effect anew if it is visible.
    if (shown_ && frame > lastFrame_ + 1) {
        shown_ = false;
        StopEffect();
    }
    lastFrame_ = frame;
    bool now = OnScreen();
    if (now != shown_) {
        shown_ = now;
        if (now)
            StartEffect();
        else
            StopEffect();
    }
    GComponent::Update(dt);
}

void UIParticaleCom::StartEffect() {
    // Removes a running effect first, so there is at most one at a time.
    StopEffect();
    std::string name = particlePath ? particlePath->text() : std::string();
    if (name.empty())
        return;
    ui::GObject* obj = LoaderSlot() ? LoaderSlot()(kGroup, name) : DefaultTemplate(kGroup, name);
    if (!obj) {
        // shown_ stays true here, so the lookup is tried again on the next showing and not on
        // every frame.
        Kestro::LogUtil::LogWarningFormat("@UIParticaleCom no particle template {0}", name);
        return;
    }
    obj->SetPosition(0, 0);
    // Keeps the effect from catching touches meant for what lies beneath.
    obj->SetTouchable(false);
    AddChild(obj);
    effect_ = ui::ObjRef(obj);
    PlayParticles(obj);
}

void UIParticaleCom::StopEffect() {
    // The effect may already be gone, so the reference is tested before disposing; calling this
    // with no effect does nothing.
    if (ui::GObject* e = effect_.get())
        e->Dispose();
    effect_.reset();
}

} // namespace kb
