#pragma once
// A scene component that the app context reaches: one per context, kept across scene changes. On Awake
// it attaches itself to the current context (Kestro::app().Find<T>() then returns it) unless the context
// already has a live T, in which case the newcomer destroys its own object; the context stops naming it
// when it is destroyed. Start-up makes each one with Create(); code that uses one asks the context and
// handles nullptr (none made, or the app quitting).
// Subclasses put their set-up in onAwake(); one that overrides OnDestroy calls the base version too.
#include <string>

#include "defs/App.h"
#include "platform/engine/Object.h"

namespace kb::engine {

namespace detail {
std::string ShortTypeName(const char* mangled);
void AppComponentLog(const std::string& objName, const std::string& log, bool error);
} // namespace detail

template <class T> class AppComponent : public Component {
public:
    // The context's T, made on a new persistent object named after the type when it has none.
    static T* Create() {
        if (T* live = Kestro::app().Find<T>())
            return live;
        auto* obj = GameObject::Create(detail::ShortTypeName(typeid(T).name()));
        obj->template AddComponent<T>();
        return Kestro::app().Find<T>();
    }

    void Awake() final {
        if (T* live = Kestro::app().Find<T>(); live && live != this) {
            GameObject::Destroy(gameObject());
            return;
        }
        GameObject::DontDestroyOnLoad(gameObject());
        Kestro::app().Attach<T>(static_cast<T*>(this), Owner());
        onAwake();
    }
    void OnDestroy() override { Kestro::app().Detach<T>(static_cast<T*>(this)); }

    // Runs once on the attached instance when it is created.
    virtual void onAwake() {}

    void Log(const std::string& log) const { detail::AppComponentLog(name(), log, false); }
    void LogError(const std::string& log) const { detail::AppComponentLog(name(), log, true); }

protected:
    AppComponent() = default;
};

} // namespace kb::engine
