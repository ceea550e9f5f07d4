#pragma once
// The games-services platform as the leaderboard manager uses it: activate it, sign the local player in,
// report a score to a leaderboard, show the platform's leaderboard screen. Answers arrive on the main
// thread. The default has no platform: sign-in fails at once and nothing is shown.
#include <functional>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class IGamesPlatform {
public:
    using Done = std::function<void(bool success)>;
    virtual ~IGamesPlatform() = default;
    virtual void Activate() = 0;
    virtual void Authenticate(Done done) = 0;
    virtual void ReportScore(long long score, const std::string& leaderboardId, Done done) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

class NoGamesPlatform : public IGamesPlatform {
public:
    void Activate() override {}
    void Authenticate(Done done) override {
        if (done)
            done(false);
    }
    void ReportScore(long long, const std::string&, Done done) override {
        if (done)
            done(false);
    }
    void ShowLeaderboardUI(const std::string&) override {}
};

using GamesPlatform = ServiceSlot<IGamesPlatform, NoGamesPlatform>;

} // namespace kb::platform
