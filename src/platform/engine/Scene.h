#pragma once
// Scenes are registered factories that create their objects. Loading a scene destroys the objects of
// the scenes loaded before (persistent objects stay) and runs the factory. LoadSceneAsync reports a
// progress that stops at 0.9 until activation is allowed; the scene comes in on the frame after.
#include <functional>
#include <memory>
#include <string>

namespace kb::engine {

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return isDone_; }
    bool allowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
    // Runs once when the operation is done (at once when it already is).
    void OnCompleted(std::function<void(AsyncOperation&)> fn);

    // Frame step of the loader.
    void Advance();

private:
    friend class SceneManager;
    std::string scene_;
    float progress_ = 0.0f;
    bool isDone_ = false;
    bool allowSceneActivation_ = true;
    std::function<void(AsyncOperation&)> completed_;
};

class SceneManager {
public:
    using Factory = std::function<void()>;
    static void RegisterScene(const std::string& name, Factory factory);
    static bool HasScene(const std::string& name);
    // Replaces the loaded scene now. Returns false (and logs) for an unknown scene.
    static bool LoadScene(const std::string& name);
    // nullptr (and a log line) for an unknown scene.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static const std::string& GetActiveSceneName();
    // Frame step: advances the asynchronous loads.
    static void Update();
    // A LoadSceneAsync is under way.
    static bool IsLoading();
    // Forgets registrations and loads (tests).
    static void Reset();
};

} // namespace kb::engine
