/*
 * Runs the object world by hand, one frame at a time, and checks when components, scenes and
 * routines are called and when destroyed objects really go. A recording component appends its
 * callbacks to one shared log, and the tests compare that log with the sequence they expect. Frame
 * plays the engine's loop, so a test decides what happens between two frames. The world, scenes,
 * routines and clock are reached through static calls, which is why the fixture resets them around
 * each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestApp.h"
#include "platform/engine/AppComponent.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneExtension.h"
#include "platform/engine/Time.h"

using namespace kb::engine;

namespace {

// One log for all recorders, so the order across different objects can be checked too. SetUp
// clears it last, which drops whatever the resets before it may have logged.
std::vector<std::string> g_log;

class Recorder : public Component {
public:
    // The default tag lets a recorder be made without arguments, as the template registration
    // below needs.
    explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}
    void Awake() override { g_log.push_back(tag_ + ".Awake"); }
    void Start() override { g_log.push_back(tag_ + ".Start"); }
    void Update() override {
        g_log.push_back(tag_ + ".Update");
        // Runs after the log entry, so whatever the hook creates is logged behind this Update.
        if (onUpdate)
            onUpdate(this);
    }
    void OnApplicationPause(bool p) override { g_log.push_back(tag_ + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { g_log.push_back(tag_ + ".Quit"); }
    void OnDestroy() override { g_log.push_back(tag_ + ".OnDestroy"); }
    std::function<void(Recorder*)> onUpdate;

private:
    std::string tag_;
};

// The order matters: the clock moves first so that every later step sees the new time, and the
// sweep comes last so that objects destroyed anywhere in the frame stay valid until all the others
// have run.
void Frame(float dt = 0.1f) {
    Time::Advance(dt);
    SceneManager::Update();
    World::UpdateComponents();
    RoutineRunner::Tick();
    World::Sweep();
}

class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        SceneManager::Reset();
        RoutineRunner::Clear();
        Time::Reset();
        g_log.clear();
    }
    // The locals of the test body are gone by now. Scene lambdas and routines may still hold
    // references to them, so nothing may run a frame from here on.
    void TearDown() override {
        World::Reset();
        RoutineRunner::Clear();
        SceneManager::Reset();
    }
};

// Awake runs inside AddComponent, while Start waits for the first frame and comes just before the
// first Update.
TEST_F(ObjectModel, LifecycleRunsInOrderAndOwnerExpiresOnDestroy) {
    auto* obj = GameObject::Create("thing");
    auto* r = obj->AddComponent<Recorder>();
    // Taken before the destroy, because r must not be touched after the sweep while this handle
    // can still be asked.
    Kestro::OwnerRef owner = r->Owner();
    EXPECT_EQ(g_log, std::vector<std::string>{"r.Awake"});
    Frame();
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"r.Awake", "r.Start", "r.Update", "r.Update"}));
    GameObject::Destroy(obj);
    EXPECT_FALSE(owner.expired()); // memory and owner stay valid until the sweep of this frame
    Frame();
    EXPECT_EQ(g_log.back(), "r.OnDestroy");
    EXPECT_TRUE(owner.expired());
    EXPECT_EQ(World::LiveComponentCount(), 0u);
}

TEST_F(ObjectModel, ComponentsAddedOrDestroyedDuringUpdateAreHandledSafely) {
    auto* a = GameObject::Create("a");
    auto* b = GameObject::Create("b");
    auto* ra = a->AddComponent<Recorder>("a");
    b->AddComponent<Recorder>("b");
    // Clearing the hook must stay its last act: the assignment destroys the lambda that is
    // running, and its captures with it. It also leaves the second frame with a plain a.Update.
    ra->onUpdate = [&](Recorder* self) {
        GameObject::Destroy(b);                               // b is later in this frame's batch
        GameObject::Create("c")->AddComponent<Recorder>("c"); // joins next frame
        self->onUpdate = nullptr;
    };
    Frame();
    // b was awake but is destroyed before its turn, so it gets neither Start nor Update, yet still
    // its OnDestroy. Start belongs to each component's own turn: in a separate pass for all,
    // b.Start would stand before a.Update.
    std::vector<std::string> expect{"a.Awake", "b.Awake", "a.Start", "a.Update", "c.Awake", "b.OnDestroy"};
    EXPECT_EQ(g_log, expect);
    g_log.clear();
    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.Update", "c.Start", "c.Update"}));
}

TEST_F(ObjectModel, ChildrenGoWithTheirParentAndInactiveObjectsDoNotUpdate) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child", parent);
    child->AddComponent<Recorder>("child");
    EXPECT_EQ(parent->Find("child"), child);
    // The child is never switched off itself; its parent's state alone keeps it from Start and
    // Update.
    parent->SetActive(false);
    Frame();
    EXPECT_EQ(g_log, std::vector<std::string>{"child.Awake"});
    // The child gets its OnDestroy although it never started.
    GameObject::Destroy(parent);
    Frame();
    EXPECT_EQ(g_log.back(), "child.OnDestroy");
    EXPECT_TRUE(GameObject::Roots().empty());
}

TEST_F(ObjectModel, DelayedDestroyFollowsGameTime) {
    auto* obj = GameObject::Create("late");
    obj->AddComponent<Recorder>();
    GameObject::Destroy(obj, 1.0f);
    Time::SetTimeScale(0.0f);
    // Twenty frames of 0.1 s are 2 s of real time, enough to outrun the 1 s delay if it followed
    // the real clock.
    for (int i = 0; i < 20; ++i)
        Frame(0.1f); // game time stands still
    EXPECT_EQ(GameObject::Roots().size(), 1u);
    Time::SetTimeScale(1.0f);
    // Nine frames bring game time to about 0.9 s, short of the delay. The 0.11 s frame then takes
    // it to about 1.01 s, with the extra hundredth keeping float rounding away from the limit.
    for (int i = 0; i < 9; ++i)
        Frame(0.1f);
    EXPECT_EQ(GameObject::Roots().size(), 1u);
    Frame(0.11f);
    EXPECT_TRUE(GameObject::Roots().empty());
}

TEST_F(ObjectModel, ScenesReplaceTheirObjectsAndPersistentOnesSurvive) {
    SceneManager::RegisterScene("A", [] { GameObject::Create("fromA")->AddComponent<Recorder>("A"); });
    SceneManager::RegisterScene("B", [] { GameObject::Create("fromB"); });
    ASSERT_TRUE(SceneManager::LoadScene("A"));
    auto* keep = GameObject::Create("keep");
    GameObject::DontDestroyOnLoad(keep);
    ASSERT_TRUE(SceneManager::LoadScene("B"));
    // The roots are listed only after a frame, so that the sweep has taken what scene A left
    // behind.
    Frame();
    std::vector<std::string> names;
    for (auto* r : GameObject::Roots())
        names.push_back(r->name());
    EXPECT_EQ(names, (std::vector<std::string>{"keep", "fromB"}));
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "B");
    // An unknown name is refused before anything changes, so B stays the active scene.
    EXPECT_FALSE(SceneManager::LoadScene("nowhere"));
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "B");
}

TEST_F(ObjectModel, AsyncSceneLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    bool made = false;
    SceneManager::RegisterScene("Main", [&] { made = true; });
    auto op = SceneManager::LoadSceneAsync("Main");
    ASSERT_TRUE(op);
    // Set before the first frame, since a frame could otherwise activate the scene.
    op->SetAllowSceneActivation(false);
    int completions = 0;
    op->OnCompleted([&](AsyncOperation&) { ++completions; });
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_FALSE(made);
    op->SetAllowSceneActivation(true);
    // One frame after the permission is enough to build the scene, finish the operation and call
    // the completion once.
    Frame();
    EXPECT_TRUE(made);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(SceneManager::LoadSceneAsync("missing"), nullptr);
}

// Each entry is logged when a wait ends, so the last one tells where the routine stands. Both
// parameters are references kept in the coroutine, so the caller's variables must outlive it.
Routine Steps(std::vector<std::string>& log, bool& flag) {
    log.push_back("begin");
    co_await WaitForFrame();
    log.push_back("frame");
    co_await WaitForSeconds(1.0f);
    log.push_back("seconds");
    co_await WaitUntil([&] { return flag; });
    log.push_back("until");
}

TEST_F(ObjectModel, RoutinesWaitForFramesGameSecondsAndConditions) {
    auto* host = GameObject::Create("host")->AddComponent<Recorder>();
    std::vector<std::string> log;
    bool flag = false;
    host->StartCoroutine(Steps(log, flag));
    EXPECT_EQ(log, std::vector<std::string>{"begin"}); // runs at once to the first wait
    Frame(0.1f);
    EXPECT_EQ(log.back(), "frame");
    Time::SetTimeScale(0.0f);
    // Thirty frames are 3 s of real time, three times the wait, yet the routine must not move.
    for (int i = 0; i < 30; ++i)
        Frame(0.1f);
    EXPECT_EQ(log.back(), "frame"); // real time passed, game time did not
    Time::SetTimeScale(1.0f);
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(log.back(), "seconds");
    // The condition is still false here, so a further frame must leave the routine where it is.
    Frame();
    EXPECT_EQ(log.back(), "seconds");
    flag = true;
    Frame();
    EXPECT_EQ(log.back(), "until");
    EXPECT_EQ(RoutineRunner::Count(), 0u);
}

TEST_F(ObjectModel, RoutineEndsWithItsComponent) {
    auto* obj = GameObject::Create("host");
    auto* host = obj->AddComponent<Recorder>();
    std::vector<std::string> log;
    bool flag = false;
    host->StartCoroutine(Steps(log, flag));
    GameObject::Destroy(obj);
    // These 3 s and the flag set below would carry a live routine through all its waits. The first
    // of these frames ticks routines before it sweeps, so the missing "frame" entry shows that the
    // routine stops once its component is marked for destruction, not only when it is freed.
    for (int i = 0; i < 30; ++i)
        Frame(0.1f);
    flag = true;
    Frame();
    EXPECT_EQ(log, std::vector<std::string>{"begin"});
    EXPECT_EQ(RoutineRunner::Count(), 0u);
}

// The counter belongs to the instance, so it stays at 1 only if neither a second Create nor a
// duplicate wakes the kept component again.
class Solo : public AppComponent<Solo> {
public:
    void onAwake() override { ++awakes; }
    int awakes = 0;
};

TEST_F(ObjectModel, AnAppComponentIsTheContextsOneAndLeavesItWhenDestroyed) {
    Solo* first = Solo::Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "Solo");
    EXPECT_TRUE(first->gameObject()->isPersistent());
    EXPECT_EQ(Kestro::app().Find<Solo>(), first);
    EXPECT_EQ(Solo::Create(), first);

    // A second one added by hand costs its whole object: after the frame only the first one's root
    // is left.
    auto* dupObj = GameObject::Create("another");
    dupObj->AddComponent<Solo>();
    Frame();
    EXPECT_EQ(GameObject::Roots().size(), 1u);
    EXPECT_EQ(Kestro::app().Find<Solo>(), first);
    EXPECT_EQ(first->awakes, 1);

    SceneManager::RegisterScene("Next", [] {});
    SceneManager::LoadScene("Next");
    Frame();
    EXPECT_EQ(Kestro::app().Find<Solo>(), first); // survives scene changes

    {
        kbtest::TestApp other; // another context has none of its own until it makes one
        EXPECT_EQ(Kestro::app().Find<Solo>(), nullptr);
    }
    EXPECT_EQ(Kestro::app().Find<Solo>(), first);

    GameObject::Destroy(first->gameObject());
    Frame();
    EXPECT_EQ(Kestro::app().Find<Solo>(), nullptr);
    EXPECT_TRUE(GameObject::Roots().empty());
}

// The component is destroyed and swept under another context, so it has to leave the context that
// made it, not the current one. Otherwise the first context would go on naming freed memory.
TEST_F(ObjectModel, TheContextStopsNamingAComponentDestroyedWhileAnotherWasCurrent) {
    Solo* solo = Solo::Create();
    {
        kbtest::TestApp other;
        GameObject::Destroy(solo->gameObject());
        Frame();
    }
    EXPECT_EQ(Kestro::app().Find<Solo>(), nullptr);
}

TEST_F(ObjectModel, TemplatesBuildTreesWithRegisteredComponents) {
    ObjectTemplate::RegisterComponent<Recorder>("Recorder");
    // "Nope" is registered nowhere; it is passed over and the rest of the tree is still built.
    std::string json = R"({"name":"Root","components":["Recorder","Nope"],
                           "children":[{"name":"Kid","active":false,"components":["Recorder"]}]})";
    auto bytes = std::make_shared<const std::vector<uint8_t>>(json.begin(), json.end());
    auto t = ObjectTemplate::FromBytes("Root", bytes);
    ASSERT_TRUE(t);
    auto* parent = GameObject::Create("parent");
    // The name given here replaces the "Root" of the template.
    auto* made = Kestro::SceneExtension::AddChildFromTemplate(parent, *t, "Named");
    EXPECT_EQ(made->name(), "Named");
    EXPECT_EQ(made->parent(), parent);
    ASSERT_NE(made->Find("Kid"), nullptr);
    EXPECT_FALSE(made->Find("Kid")->activeSelf());
    EXPECT_NE(made->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(Kestro::SceneExtension::GetOrAddComponent<Recorder>(made), made->GetComponent<Recorder>());

    // Refused, never thrown (the name of a wrong type is from a fuzzed bundle), however deep the nesting.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += R"({"children":[)";
    // The brackets all match, so this text is refused for its depth alone and not for its syntax.
    deep += "{}";
    for (int i = 0; i < 100; ++i)
        deep += "]}";
    for (const std::string& bad :
         {std::string(R"({"name":"x","children":7})"), std::string(R"({"name":["x"]})"),
          std::string(R"({"children":[{"active":"no"}]})"), deep}) {
        EXPECT_EQ(ObjectTemplate::FromBytes(
                      "x", std::make_shared<const std::vector<uint8_t>>(bad.begin(), bad.end())),
                  nullptr)
            << bad.substr(0, 40);
    }
}

} // namespace
