/*
 * Owns the object tree and drives its components through their lifecycle. Roots belong to one
 * shared world state and children to their parent, so reparenting an object means moving its
 * unique_ptr between lists. Destruction takes two stages: Destroy marks the target, stops its
 * routines and queues it, then Sweep sends OnDestroy and frees the memory. An update pass works on
 * raw pointers gathered beforehand, so Sweep must not run in the middle of one.
 */
#include "platform/engine/Object.h"
#include "platform/engine/UnhandledFailure.h"

#include <algorithm>

#include "platform/engine/Routine.h"
#include "platform/engine/Time.h"
#include "util/GameUtil.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace {

struct WorldState {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<GameObject*> pendingObjects;   // destroyed objects waiting for the sweep
    std::vector<Component*> pendingComponents; // destroyed components of live objects
    struct Delayed {
        double due;
        GameObject* obj;
        // Lets Sweep see that the object was freed before its delay ran out, and drop the entry
        // without touching obj.
        Kestro::OwnerRef alive;
    };
    std::vector<Delayed> delayed;
    // Starts at 1 because scene 0 marks persistent objects.
    int activeScene = 1;
    // Makes a Sweep called from inside an OnDestroy return at once; the sweep already running
    // picks up the new work.
    bool sweeping = false;
};

WorldState& W() {
    static WorldState w;
    return w;
}
// Components attached so far, and as many as there were when the last update pass began: those
// attached since start (and first update) in the next frame.
uint64_t g_attached = 0;
uint64_t g_attachedAtPass = 0;

// Runs a lifecycle notice so that a failing component cannot take the frame loop down.
template <class F> void Guarded(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("[{0}] {1} failed: {2}", c->name(), what, e.what());
        UnhandledFailure::Raise(c->name(), e.what());
    } catch (...) {
        Kestro::LogUtil::LogErrorFormat("[{0}] {1} failed", c->name(), what);
        UnhandledFailure::Raise(c->name(), "unknown failure");
    }
}

} // namespace

// ---- Component -------------------------------------------------------------------------------------

Component::Component() = default;
Component::~Component() = default;

const std::string& Component::name() const {
    // Returned by reference, so the fallback needs static storage. It serves a component not yet
    // attached, for example inside its constructor.
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::StartCoroutine(Routine routine) {
    // A destroyed component can still be executing until the sweep, and its owned routines have
    // been stopped already, so a new one is dropped.
    if (destroyed_)
        return;
    RoutineRunner::Start(std::move(routine), Owner());
}

void Component::StopAllCoroutines() {
    RoutineRunner::StopOwnedBy(Owner());
}

// ---- GameObject ------------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = owned.get();
    // With a parent already marked destroyed, the new object becomes a root of the active scene
    // and is not swept away with that parent.
    if (parent && !parent->destroyed_) {
        raw->parent_ = parent;
        raw->scene_ = parent->scene_;
        parent->children_.push_back(std::move(owned));
    } else {
        raw->scene_ = W().activeScene;
        W().roots.push_back(std::move(owned));
    }
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    ++g_attached;
    Component* c = component.get();
    // The back pointer and the list entry are set before Awake, so Awake can use gameObject() and
    // look up its own component. If Awake throws, the failure is reported and the component stays
    // attached.
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    Guarded(c, "Awake", [&] { c->Awake(); });
}

void GameObject::Destroy(GameObject* obj) {
    // The flag also keeps one object from being queued twice.
    if (!obj || obj->destroyed_)
        return;
    // Routines of the tree stop now, not at the sweep, so none resumes on a destroyed component.
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->components_)
            RoutineRunner::StopOwnedBy(c->Owner());
        for (auto& ch : o->children_)
            stack.push_back(ch.get());
    }
    // Only the top object is marked here; Sweep marks the descendants. Until then
    // activeInHierarchy already reads false for them, because it checks each ancestor.
    obj->destroyed_ = true;
    W().pendingObjects.push_back(obj);
}

void GameObject::Destroy(GameObject* obj, float delay) {
    if (!obj || obj->destroyed_)
        return;
    if (delay <= 0)
        return Destroy(obj);
    // The due time is on the game clock, so it scales with game speed. The object stays fully live
    // until Sweep finds the entry due.
    W().delayed.push_back({Time::time() + delay, obj, obj->Owner()});
}

void GameObject::Destroy(Component* component) {
    if (!component || component->destroyed_)
        return;
    component->destroyed_ = true;
    RoutineRunner::StopOwnedBy(component->Owner());
    W().pendingComponents.push_back(component);
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
    if (!obj)
        return;
    // Persistence applies to whole trees: climb to the root, then give each object below it scene
    // 0.
    while (obj->parent_)
        obj = obj->parent_;
    obj->scene_ = 0;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->scene_ = 0;
        for (auto& ch : o->children_)
            stack.push_back(ch.get());
    }
}

std::vector<GameObject*> GameObject::Roots() {
    std::vector<GameObject*> out;
    out.reserve(W().roots.size());
    for (auto& r : W().roots)
        if (!r->destroyed_)
            out.push_back(r.get());
    return out;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == parent_ || parent == this || destroyed_)
        return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this)
            return; // would make a cycle
    // The list that owns this object now. The pointer is moved out before the erase, which would
    // otherwise free the object.
    auto& from = parent_ ? parent_->children_ : W().roots;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& u) { return u.get() == this; });
    if (it == from.end())
        return;
    auto owned = std::move(*it);
    from.erase(it);
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(owned));
        // A child shares its root's scene.
        std::vector<GameObject*> stack{this};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            o->scene_ = parent->scene_;
            for (auto& ch : o->children_)
                stack.push_back(ch.get());
        }
    } else {
        // scene_ stays as it was, so a child taken out of a persistent tree remains persistent.
        W().roots.push_back(std::move(owned));
    }
}

std::vector<GameObject*> GameObject::children() const {
    std::vector<GameObject*> out;
    for (auto& c : children_)
        if (!c->destroyed_)
            out.push_back(c.get());
    return out;
}

GameObject* GameObject::Find(std::string_view childName) const {
    for (auto& c : children_)
        if (!c->destroyed_ && c->name_ == childName)
            return c.get();
    return nullptr;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_ || o->destroyed_)
            return false;
    return true;
}

bool GameObject::isPersistent() const {
    return scene_ == 0;
}
int GameObject::sceneHandle() const {
    return scene_;
}

// ---- World -----------------------------------------------------------------------------------------

bool World::HasNewComponents() {
    return g_attached != g_attachedAtPass;
}

void World::UpdateComponents() {
    // Recorded before any component runs, so one attached by a Start or Update in this pass makes
    // HasNewComponents true.
    g_attachedAtPass = g_attached;
    // The batch is collected before anything runs, because callbacks may add, destroy or reparent
    // and so change the vectors being walked.
    std::vector<Component*> batch;
    batch.reserve(256);
    std::vector<GameObject*> stack;
    // Pushed in reverse so that they pop in order: roots A, B go on as B, A, and A's whole subtree
    // is collected before B.
    for (auto it = W().roots.rbegin(); it != W().roots.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skipping here cuts off the subtree too, since children are pushed only further down.
        if (o->destroyed_ || !o->active_)
            continue;
        for (auto& c : o->components_)
            if (!c->destroyed_ && c->enabled_)
                batch.push_back(c.get());
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    // Components made during this pass wait for the next frame; destroyed ones are skipped, and their
    // memory stays valid until the sweep.
    for (Component* c : batch) {
        // Checked again because an earlier component of the batch may have destroyed, disabled or
        // deactivated this one.
        if (c->destroyed_ || !c->enabled_ || !c->gameObject_->activeInHierarchy())
            continue;
        if (!c->started_) {
            // Set before the call, so a Start that throws is not repeated next frame; Update still
            // follows.
            c->started_ = true;
            Guarded(c, "Start", [&] { c->Start(); });
            if (c->destroyed_)
                continue;
        }
        Guarded(c, "Update", [&] { c->Update(); });
    }
}

namespace {

// children() leaves out destroyed objects, but components() does not leave out destroyed
// components, so callers test isDestroyed themselves.
void CollectTree(GameObject* o, std::vector<Component*>& comps) {
    for (auto& c : o->components())
        comps.push_back(c.get());
    for (GameObject* ch : o->children())
        CollectTree(ch, comps);
}

void NotifyDestroy(Component* c) {
    c->SetEnabled(false);
    Guarded(c, "OnDestroy", [&] { c->OnDestroy(); });
}

} // namespace

void World::Sweep() {
    auto& w = W();
    if (w.sweeping)
        return;
    w.sweeping = true;
    // Delayed destroys that fell due.
    double now = Time::time();
    for (size_t i = 0; i < w.delayed.size();) {
        // Expiry is tested first because obj may dangle once its owner token is gone. After an
        // erase the index stays put, as the next entry has moved into its place.
        if (w.delayed[i].alive.expired()) {
            w.delayed.erase(w.delayed.begin() + static_cast<long>(i));
        } else if (w.delayed[i].due <= now) {
            GameObject* o = w.delayed[i].obj;
            w.delayed.erase(w.delayed.begin() + static_cast<long>(i));
            // This only queues the object; the loop below handles it in the same sweep.
            GameObject::Destroy(o);
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; loop until quiet.
    while (!w.pendingObjects.empty() || !w.pendingComponents.empty()) {
        // Taking the list out first means that whatever an OnDestroy destroys lands in a fresh
        // list for the next round, and this loop's vector does not change under it.
        auto comps = std::move(w.pendingComponents);
        w.pendingComponents.clear();
        for (Component* c : comps) {
            NotifyDestroy(c);
            RoutineRunner::StopOwnedBy(c->Owner());
            GameObject* o = c->gameObject();
            auto& list = const_cast<std::vector<std::unique_ptr<Component>>&>(o->components());
            auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == c; });
            if (it != list.end())
                list.erase(it);
        }
        auto objs = std::move(w.pendingObjects);
        w.pendingObjects.clear();
        for (GameObject* o : objs) {
            // Children of a destroyed object go with it.
            std::vector<Component*> all;
            std::vector<GameObject*> stack{o};
            while (!stack.empty()) {
                GameObject* x = stack.back();
                stack.pop_back();
                // The whole tree is marked before the first OnDestroy runs, so handlers see their
                // siblings as destroyed and calling Destroy on them does nothing. The test on each
                // component prevents a second OnDestroy for one already handled.
                x->destroyed_ = true;
                for (auto& c : x->components_) {
                    if (!c->destroyed_) {
                        c->destroyed_ = true;
                        all.push_back(c.get());
                    }
                }
                for (auto& ch : x->children_)
                    stack.push_back(ch.get());
            }
            for (Component* c : all)
                NotifyDestroy(c);
            // Destroy stopped these routines once, but the components were not marked themselves
            // then and could start new ones before the sweep.
            for (Component* c : all)
                RoutineRunner::StopOwnedBy(c->Owner());
        }
        for (GameObject* o : objs) {
            // An object whose ancestor is also being freed goes with the ancestor.
            bool ancestorFreed = false;
            for (GameObject* p = o->parent_; p; p = p->parent_)
                if (std::find(objs.begin(), objs.end(), p) != objs.end())
                    ancestorFreed = true;
            if (ancestorFreed)
                continue;
            auto& from = o->parent_ ? o->parent_->children_ : w.roots;
            auto it = std::find_if(from.begin(), from.end(), [&](auto& u) { return u.get() == o; });
            if (it != from.end()) {
                auto owned = std::move(*it);
                from.erase(it);
                owned.reset();
            }
        }
    }
    w.sweeping = false;
}

void World::BroadcastPause(bool paused) {
    std::vector<Component*> all;
    for (GameObject* r : GameObject::Roots())
        CollectTree(r, all);
    // Tested at call time, since an earlier handler may have destroyed this component. Unlike
    // Update, the notice also reaches disabled components and inactive objects.
    for (Component* c : all)
        if (!c->isDestroyed())
            Guarded(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void World::BroadcastQuit() {
    std::vector<Component*> all;
    for (GameObject* r : GameObject::Roots())
        CollectTree(r, all);
    for (Component* c : all)
        if (!c->isDestroyed())
            Guarded(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

void World::DestroyScene(int handle) {
    for (GameObject* r : GameObject::Roots()) {
        if (r->isPersistent())
            continue;
        // Testing roots is enough, because a child shares its root's scene. The objects are only
        // queued here and freed by the next Sweep.
        if (handle < 0 || r->sceneHandle() == handle)
            GameObject::Destroy(r);
    }
}

void World::Reset() {
    for (GameObject* r : GameObject::Roots())
        GameObject::Destroy(r);
    W().delayed.clear();
    Sweep();
    // Drops roots that an OnDestroy created during the sweep; they are freed without an OnDestroy
    // of their own.
    W().roots.clear();
    W().activeScene = 1;
}

size_t World::LiveComponentCount() {
    size_t n = 0;
    GameObject::ForEachLive([&](GameObject* o) {
        // Disabled components and those on inactive objects count too, as the visit skips only
        // destroyed objects.
        for (auto& c : o->components())
            if (!c->isDestroyed())
                ++n;
        return true;
    });
    return n;
}

int World::ActiveSceneHandle() {
    return W().activeScene;
}
void World::SetActiveSceneHandle(int handle) {
    // Affects only roots created from now on; existing objects keep their scene.
    W().activeScene = handle;
}

} // namespace kb::engine
