#pragma once
// The scene-object model: named objects in a tree, each carrying components that the frame loop drives
// (Awake when added, Start before the first Update, Update every frame, OnApplicationPause,
// OnApplicationQuit, OnDestroy). Objects belong to the scene that was active when they were made, or,
// once marked with DontDestroyOnLoad, survive every scene change. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/Timer.h"

namespace kb::engine {

class GameObject;
class Routine;

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Lifecycle notices. Awake runs inside AddComponent; Start just before the first Update.
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

    GameObject* gameObject() const { return gameObject_; }
    const std::string& name() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool isDestroyed() const { return destroyed_; }
    // Expires when this component is destroyed (timer owners, callbacks that must not outlive it).
    Kestro::OwnerRef Owner() const { return life_.alive(); }

    // Runs the routine at once up to its first wait; it then resumes once per frame, after the
    // components' Update, until it ends or this component is destroyed.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    Kestro::LifeToken life_;
    bool enabled_ = true;
    bool started_ = false;
    bool destroyed_ = false;
};

class GameObject {
public:
    // Makes an object as a child of parent, or as a root object of the active scene.
    static GameObject* Create(std::string name, GameObject* parent = nullptr);
    // Destroys the object with its children and components: OnDestroy runs and owners expire at the
    // next sweep of the frame loop (the same frame); the memory stays valid until then.
    static void Destroy(GameObject* obj);
    // Destroys after `delay` seconds of game time.
    static void Destroy(GameObject* obj, float delay);
    static void Destroy(Component* component);
    // Keeps a root object (or the root of obj) alive across scene changes.
    static void DontDestroyOnLoad(GameObject* obj);

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get()))
                    return t;
        return nullptr;
    }
    template <class T> T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>())
                return t;
        return nullptr;
    }
    // The first live component of type T in any loaded object, or nullptr.
    template <class T> static T* FindObjectOfType() {
        T* found = nullptr;
        ForEachLive([&](GameObject* o) {
            if (!found)
                found = o->GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    // Visits every live object depth first; the visitor returns false to stop.
    template <class F> static void ForEachLive(F&& visit) {
        for (GameObject* root : Roots())
            if (!root->Visit(visit))
                return;
    }
    static std::vector<GameObject*> Roots();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    GameObject* parent() const { return parent_; }
    // Moves the object under a new parent (nullptr: a root of its scene).
    void SetParent(GameObject* parent);
    std::vector<GameObject*> children() const;
    // The direct child of that name, or nullptr.
    GameObject* Find(std::string_view childName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool activeSelf() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    bool activeInHierarchy() const;
    bool isDestroyed() const { return destroyed_; }
    bool isPersistent() const;
    int sceneHandle() const;
    Kestro::OwnerRef Owner() const { return life_.alive(); }

    ~GameObject();

private:
    friend class World;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    template <class F> bool Visit(F& visit) {
        if (destroyed_)
            return true;
        if (!visit(this))
            return false;
        for (auto& child : children_)
            if (!child->Visit(visit))
                return false;
        return true;
    }

    std::string name_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Kestro::LifeToken life_;
    int scene_ = 0; // 0 = persistent, else the handle of the scene that made it
    bool active_ = true;
    bool destroyed_ = false;
};

// The world of objects as the frame loop sees it. Tests drive it directly; the engine calls these in
// its frame order.
class World {
public:
    // Start of pending components, then Update of every live, enabled component of active objects.
    static void UpdateComponents();
    // Components were attached since the last update pass began (they start in the next frame).
    static bool HasNewComponents();
    // OnDestroy and freeing of everything destroyed since the last sweep; delayed destroys that fell due.
    static void Sweep();
    static void BroadcastPause(bool paused);
    static void BroadcastQuit();
    // Destroys every object of the given scene handle (all non-persistent ones when handle < 0).
    static void DestroyScene(int handle);
    // Destroys everything, persistent objects included, and sweeps (tests, shutdown).
    static void Reset();
    static size_t LiveComponentCount();

    static int ActiveSceneHandle();
    static void SetActiveSceneHandle(int handle);
};

} // namespace kb::engine
