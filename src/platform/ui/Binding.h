#pragma once
// Looking up a component's named parts when a "UI" class binds them: a missing part (or one of another
// kind) is logged with the component's name, so a broken package shows up in the log instead of crashing.
#include "platform/ui/Controller.h"
#include "platform/ui/GComponent.h"
#include "platform/ui/Transition.h"
#include "util/LogUtil.h"

namespace kb::ui {

// The child `name` of `parent` as a T; nullptr (logged when required) if missing or of another kind.
template <class T> T* Child(GComponent* parent, const char* name, bool required = true) {
    if (!parent)
        return nullptr;
    GObject* o = parent->GetChild(name);
    T* t = o ? o->As<T>() : nullptr;
    if (!t && required)
        Kestro::LogUtil::LogErrorFormat("@{0} child {1} missing or of another kind", parent->name(), name);
    return t;
}

inline Transition* Trans(GComponent* c, const char* name) {
    Transition* t = c->GetTransition(name);
    if (!t)
        Kestro::LogUtil::LogErrorFormat("@{0} transition {1} missing", c->name(), name);
    return t;
}

inline Controller* Ctrl(GComponent* c, const char* name) {
    Controller* ctrl = c->GetController(name);
    if (!ctrl)
        Kestro::LogUtil::LogErrorFormat("@{0} controller {1} missing", c->name(), name);
    return ctrl;
}

} // namespace kb::ui
