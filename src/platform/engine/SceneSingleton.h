#pragma once
// A scene component of which one live instance exists, found or made on first access and kept across
// scene changes. A second T component destroys its own object; once the application has started to
// quit, Instance() of a type with no live instance returns nullptr and makes nothing.
// Subclasses put their set-up in onAwake(); one that overrides OnDestroy or OnApplicationQuit calls the
// base version too, which keeps the registration and the quitting state right.
#include <mutex>
#include <string>

#include "platform/engine/Object.h"

namespace Kestro {

namespace detail {
// Marks its object to survive scene changes.
class DontDestroyMarker : public kb::engine::Component {
public:
    void Awake() override;
};
std::string ShortTypeName(const char* mangled);
void SceneSingletonLog(const std::string& objName, const std::string& log, bool error);
} // namespace detail

template <class T> class SceneSingleton : public kb::engine::Component {
public:
    static T* Instance() {
        if (Live())
            return instance;
        if (isQuit)
            return nullptr;
        std::lock_guard<std::mutex> guard(s_lock_instance);
        if (Live())
            return instance;
        if (T* found = kb::engine::GameObject::FindObjectOfType<T>()) {
            if (!Live())
                instance = found;
            return instance;
        }
        auto* obj = kb::engine::GameObject::Create(detail::ShortTypeName(typeid(T).name()));
        obj->template AddComponent<T>();
        kb::engine::GameObject::DontDestroyOnLoad(obj);
        return Live() ? instance : nullptr;
    }
    static T* GetInstance() { return Instance(); }
    static T* GetSingleton() { return Instance(); }
    static bool HasInstance() { return Live(); }
    static bool IsQuit() { return isQuit; }

    void Awake() final {
        if (isQuit)
            return;
        if (!Live()) {
            gameObject()->template AddComponent<detail::DontDestroyMarker>();
            instance = static_cast<T*>(this);
            onAwake();
        } else if (instance != this) {
            kb::engine::GameObject::Destroy(gameObject());
        }
    }
    void OnApplicationQuit() override { isQuit = true; }
    void OnDestroy() override {
        if (instance == this)
            instance = nullptr;
    }

    // Runs once on the registered instance when it is created.
    virtual void onAwake() {}

    void Log(const std::string& log) const { detail::SceneSingletonLog(name(), log, false); }
    void LogError(const std::string& log) const { detail::SceneSingletonLog(name(), log, true); }

    // Forgets the quitting state (tests only; a real run never clears it).
    static void ResetForTests() {
        isQuit = false;
        instance = nullptr;
    }

protected:
    SceneSingleton() = default;

private:
    static bool Live() { return instance != nullptr && !instance->isDestroyed(); }
    static inline T* instance = nullptr;
    static inline bool isQuit = false;
    static inline std::mutex s_lock_instance;
};

} // namespace Kestro
