#pragma once
// The games-services leaderboard: sign-in at start and the all-time record submitted. The default keeps
// nothing (the leaderboard issue brings the local store and its window).
#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class ILeaderboard {
public:
    virtual ~ILeaderboard() = default;
    virtual void Init() = 0;
    virtual void ReportScore(int score) = 0;
};

class NoLeaderboard : public ILeaderboard {
public:
    void Init() override {}
    void ReportScore(int) override {}
};

using Leaderboard = ServiceSlot<ILeaderboard, NoLeaderboard>;

} // namespace kb::platform
