#pragma once
// What start-up hands the ad manager and the play-time tracker: the key configuration, the pacing
// configuration, the ad SDK start and the unlock of play-time counting. The defaults start no SDK and
// report it ready at once; play time stays 0.
#include <functional>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class IAdBootstrap {
public:
    virtual ~IAdBootstrap() = default;
    virtual void SetKeyConfig(const std::string& keyCfgJson) = 0;
    virtual void SetAdConfig(const std::string& adConfigJson) = 0;
    // The ad configuration of the moment, asked for whenever the manager needs it.
    virtual void SetConfigSource(std::function<std::string()> source) = 0;
    // Starts the ad SDK; onReady once it can serve. showHideLoading shows or closes the ad loading tip.
    virtual void InitSdk(const std::string& adConfigJson, const std::string& token,
                         std::function<void()> onReady, std::function<void(bool)> showHideLoading) = 0;
};

class IPlayTime {
public:
    virtual ~IPlayTime() = default;
    // The ad SDK is ready: counting may begin.
    virtual void UnlockCounting() = 0;
    // Seconds of tracked play.
    virtual float gameplayTime() = 0;
};

class NoAdBootstrap : public IAdBootstrap {
public:
    void SetKeyConfig(const std::string&) override {}
    void SetAdConfig(const std::string&) override {}
    void SetConfigSource(std::function<std::string()>) override {}
    void InitSdk(const std::string& adConfigJson, const std::string& token, std::function<void()> onReady,
                 std::function<void(bool)> showHideLoading) override;
};

class NoPlayTime : public IPlayTime {
public:
    void UnlockCounting() override {}
    float gameplayTime() override { return 0; }
};

using AdBootstrap = ServiceSlot<IAdBootstrap, NoAdBootstrap>;
using PlayTime = ServiceSlot<IPlayTime, NoPlayTime>;

} // namespace kb::platform
