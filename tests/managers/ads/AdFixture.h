/*
 * Puts the ad manager in surroundings that a test controls by hand. SetUp resets the process-wide
 * clock, preferences, timers and analytics hub before it rebuilds the manager on a scripted
 * network, and TearDown undoes this so that nothing reaches the next test. A test usually calls
 * StartManager, plays the network's part through net, moves time with Advance, and then checks the
 * network's call log and the recorded events, overlay changes and tips.
 */
#pragma once
// A fresh ad manager over a scripted network, with the analytics events it sends captured, a fixed
// clock, a private preference file and hand-driven timers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptedNetwork.h"
#include "TempDir.h"
#include "defs/App.h"
#include "managers/ads/AdManager.h"
#include "managers/ads/UserLifeCycleMgr.h"
#include "platform/engine/PlayerPrefs.h"
#include "platform/engine/Time.h"
#include "rules/analytics/AnalyticsTool.h"
#include "util/Clock.h"
#include "util/Loom.h"
#include "util/Timer.h"

namespace adtest {

struct SentEvent {
    std::string name;
    kb::EventParams params;
};

class AdFixture : public ::testing::Test {
protected:
    static constexpr const char* kKeys =
        R"({"maxSdkKey":"sdk-key","rewardKey":"rw","intKeys":["i1","i2","i3"],"bannerKey":"bn","mrecId":"mr"})";

    void SetUp() override {
        Kestro::Clock::SetFixedUtcMillis(1'700'000'000'000);
        kb::engine::PlayerPrefs::SetFilePath((data.path() / "PlayerPrefs.json").string());
        kb::engine::PlayerPrefs::DeleteAll();
        kb::engine::Time::Reset();
        Kestro::TimerManager::Reset();
        Kestro::Loom::SetQuitting(false);
        Kestro::Loom::Current()->Clear();
        // The hub holds this fixture's address, so TearDown has to replace it before the fixture
        // is destroyed; an event sent later would write into a dead object.
        Kestro::app().Get<kb::AnalyticsTool>().SetHub(
            [this](const std::string& name, const std::optional<std::string>&, const kb::EventParams& p) {
                events.push_back({name, p});
            });
        net = std::make_shared<ScriptedNetwork>();
        kb::ads::AdManager::Reset(net);
        // gameplayTime lives in this object, so dropping it keeps one test's play time out of the
        // next.
        Kestro::app().Forget<kb::ads::UserLifeCycleMgr>();
    }
    void TearDown() override {
        kb::ads::AdManager::Reset(nullptr);
        Kestro::app().Forget<kb::ads::UserLifeCycleMgr>();
        Kestro::app().Get<kb::AnalyticsTool>().SetHub({});
        Kestro::TimerManager::Reset();
        Kestro::Loom::Current()->Clear();
        Kestro::Clock::Reset();
    }

    kb::ads::AdManager& ads() { return Kestro::app().Get<kb::ads::AdManager>(); }

    // Keys, initialisation with default pacing, and the network's completion.
    void StartManager(const std::string& keys = kKeys, const std::string& adConfig = "{}") {
        ads().InitKeyConfig(keys);
        ads().showHideLoadingAction = [this](bool show) { overlay.push_back(show); };
        ads().onTip = [this](const std::string& key) { tips.push_back(key); };
        // finished counts runs of the completion callback, which comes with the network's
        // FinishInit and not with InitSDK itself.
        ads().InitSDK(
            adConfig, "token-1", [this] { ++finished; }, ads().showHideLoadingAction);
        net->FinishInit();
    }

    // Game and real time advance together by `seconds` in one frame.
    void Advance(float seconds) {
        // Tick takes the step while Update takes the running total, hence the sum. The fixed clock
        // is not moved here; a test that depends on it calls AdvanceMillis.
        loomTime += seconds;
        Kestro::TimerManager::Tick(seconds, seconds);
        Kestro::Loom::Current()->Update(loomTime);
    }

    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events)
            n += e.name == name;
        return n;
    }
    // Searches from the newest event backwards and gives null if none has the name. The pointer
    // leads into events, so the next recorded event may invalidate it.
    const SentEvent* Last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    kbtest::TempDir data;
    std::shared_ptr<ScriptedNetwork> net;
    std::vector<SentEvent> events;
    std::vector<bool> overlay;
    std::vector<std::string> tips;
    int finished = 0;
    double loomTime = 0;
};

inline std::string Text(const kb::EventParams& p, const std::string& key) {
    const kb::EventValue* v = p.Find(key);
    return v ? kb::ToText(*v) : std::string("<none>");
}

} // namespace adtest
