/*
 * Creates an item of the animation package, places it in a parent and starts the skeletal parts
 * inside it. ShowAnim translates the captions, gathers the parts by walking the tree of children
 * and gives each part its own completion callback. Those callbacks share a reference to the
 * created component, which tells them whether it still exists.
 */
#include "screens/player/SkeletalAnimUtils.h"

#include <vector>

#include "defs/App.h"
#include "platform/ui/Controller.h"
#include "platform/ui/Effects.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "rules/lang/LangProxy.h"
#include "screens/player/PlayerUI.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
// Depth first, a part before its children. A skeletal part that is also a component is still
// searched for nested parts.
void CollectSkeletal(ui::GObject* obj, std::vector<ui::UISkeletalAnim*>& out) {
    if (auto* anim = obj->As<ui::UISkeletalAnim>())
        out.push_back(anim);
    if (auto* comp = obj->As<ui::GComponent>())
        for (ui::GObject* child : comp->children())
            CollectSkeletal(child, out);
}
// Captions of animations are text keys; they are shown in the player's language.
void LocaliseCaptions(ui::GObject* obj) {
    if (auto* text = obj->As<ui::GTextField>()) {
        // Text is replaced only when the language table is present and knows it as a key, so plain
        // captions such as numbers stay as they are.
        if (Kestro::app().Get<LangProxy>().texts() && Kestro::app().Get<LangProxy>().IsLangKey(text->text()))
            text->SetText(Kestro::app().Get<LangProxy>().getText(text->text()));
        return;
    }
    if (auto* comp = obj->As<ui::GComponent>())
        for (ui::GObject* child : comp->children())
            LocaliseCaptions(child);
}
} // namespace

ui::GComponent* SkeletalAnimUtils::ShowAnim(const std::string& animFile, const std::string& animName,
                                            ui::GComponent* parent, bool isloop, float timeScale,
                                            std::function<void()> OnFinish, bool autoDestory) {
    ui::GObject* obj = ui::UIPackage::CreateObject(PlayerUI::kAnimPackage, animFile);
    auto* comp = obj ? obj->As<ui::GComponent>() : nullptr;
    if (!comp) {
        // An object of another type was created but is of no use here, so it is disposed before
        // the failure is reported.
        if (obj)
            obj->Dispose();
        Kestro::LogUtil::LogErrorFormat("@SkeletalAnimUtils no animation {0} in package {1}", animFile,
                                        PlayerUI::kAnimPackage);
        if (OnFinish)
            OnFinish();
        return nullptr;
    }
    if (!parent && ui::GRoot::inst())
        parent = ui::GRoot::inst()->topLayer();
    if (parent) {
        parent->AddChild(comp);
        // Centred by sizes: a component 200 wide in a parent 720 wide gets x = 260.
        comp->SetPosition((parent->width() - comp->width()) / 2, (parent->height() - comp->height()) / 2);
    }
    LocaliseCaptions(comp);
    std::vector<ui::UISkeletalAnim*> anims;
    CollectSkeletal(comp, anims);
    if (anims.empty())
        Kestro::LogUtil::LogWarningFormat("@SkeletalAnimUtils {0} holds no skeletal animation", animFile);
    // The callbacks hold this reference instead of the bare pointer, because the component may be
    // disposed before they run.
    ui::ObjRef created(comp);
    for (ui::UISkeletalAnim* anim : anims) {
        // The animation name and the loop page are set before PlayDefault starts the part.
        if (!animName.empty())
            anim->SetDefaultAnimation(animName);
        if (ui::Controller* loop = anim->GetController("loop"))
            loop->SetSelectedIndex(isloop ? 1 : 0);
        // Each part gets its own callback, so an item with two parts calls OnFinish twice.
        bool ok = anim->PlayDefault(timeScale, [created, OnFinish, autoDestory] {
            // A part reporting after another part already disposed the component finds it gone.
            if (autoDestory)
                if (ui::GObject* c = created.get())
                    c->Dispose();
            if (OnFinish)
                OnFinish();
        });
        if (!ok && OnFinish)
            OnFinish(); // no such animation: logged by the part; the caller still goes on
    }
    return comp;
}

} // namespace kb
