/*
 * Keeps a table of scene factories by name and swaps scenes by destroying the old objects and
 * running the chosen factory. LoadSceneAsync only queues an operation; each Update then advances
 * the queued ones, and the step that activates goes through LoadScene like a direct load. All of
 * it shares the single state behind S(), so a scene has to be registered before either load
 * accepts its name.
 */
#include "platform/engine/Scene.h"
#include "platform/engine/UnhandledFailure.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/engine/Object.h"
#include "util/LogUtil.h"

namespace kb::engine {

namespace {
struct SceneState {
    std::map<std::string, SceneManager::Factory> factories;
    std::vector<std::shared_ptr<AsyncOperation>> loading;
    std::string active;
    int nextHandle = 2;
};
// Built on first use, so registration works even from static initialisers that run before this
// file's own.
SceneState& S() {
    static SceneState s;
    return s;
}
// Progress a background load makes per frame before it waits for activation. The factories build their
// scene at activation, so there is nothing to wait for before it: one step reaches the hold.
constexpr float kProgressStep = 0.9f;
constexpr float kHeldProgress = 0.9f;
} // namespace

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
    if (isDone_) {
        if (fn)
            fn(*this);
        return;
    }
    // Only one callback is kept: a second registration before completion replaces the first.
    completed_ = std::move(fn);
}

void AsyncOperation::Advance() {
    if (isDone_)
        return;
    if (progress_ < kHeldProgress) {
        // The first step goes from 0 to 0.9 and returns, so activation comes on a later call at
        // the earliest.
        progress_ = std::min(kHeldProgress, progress_ + kProgressStep);
        return;
    }
    if (!allowSceneActivation_)
        return;
    SceneManager::LoadScene(scene_);
    progress_ = 1.0f;
    isDone_ = true;
    // Moved to a local first, so the operation no longer holds the callback while it runs.
    if (auto fn = std::move(completed_))
        fn(*this);
}

void SceneManager::RegisterScene(const std::string& name, Factory factory) {
    S().factories[name] = std::move(factory);
}

bool SceneManager::HasScene(const std::string& name) {
    return S().factories.count(name) != 0;
}

bool SceneManager::LoadScene(const std::string& name) {
    auto it = S().factories.find(name);
    if (it == S().factories.end()) {
        Kestro::LogUtil::LogErrorFormat("Scene '{0}' couldn't be loaded because it is not registered", name);
        return false;
    }
    // The old objects go before the factory runs, otherwise the new ones would be destroyed with
    // them.
    World::DestroyScene(-1);
    World::SetActiveSceneHandle(S().nextHandle++);
    S().active = name;
    Factory factory = it->second; // the factory may register scenes itself
    try {
        if (factory)
            factory();
    } catch (const std::exception& e) {
        Kestro::LogUtil::LogErrorFormat("Scene '{0}' failed while loading: {1}", name, e.what());
        // The scene is already marked active here, so a factory that throws still counts as loaded
        // if Raise returns.
        UnhandledFailure::Raise(name, e.what());
    }
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!HasScene(name)) {
        Kestro::LogUtil::LogErrorFormat("Scene '{0}' couldn't be loaded because it is not registered", name);
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = name;
    S().loading.push_back(op);
    return op;
}

const std::string& SceneManager::GetActiveSceneName() {
    return S().active;
}

void SceneManager::Update() {
    auto loading = S().loading; // activation may start further loads
    for (auto& op : loading)
        op->Advance();
    // Taken afresh after the loop: loads queued during activation are in this list but not in the
    // copy, and stay for the next Update.
    auto& l = S().loading;
    l.erase(std::remove_if(l.begin(), l.end(), [](auto& op) { return op->isDone(); }), l.end());
}

bool SceneManager::IsLoading() {
    return !S().loading.empty();
}

void SceneManager::Reset() {
    S() = {};
}

} // namespace kb::engine
