#pragma once
// The rating prompt: counts level-ups and, once unlocked, asks the player to rate the game through the
// store's review flow. The default never asks.
#include <functional>
#include <string>

#include "defs/platform/ServiceSlot.h"

namespace kb::platform {

class IRatingPrompt {
public:
    virtual ~IRatingPrompt() = default;
    // rateConfigJson: the product configuration's rating settings. showHideLoading shows (true) or
    // closes (false) the loading tip while the store's flow starts.
    virtual void Init(const std::string& rateConfigJson, std::function<void(bool)> showHideLoading) = 0;
    virtual void OnLevelUp(int level) = 0;
};

class NoRatingPrompt : public IRatingPrompt {
public:
    void Init(const std::string&, std::function<void(bool)>) override {}
    void OnLevelUp(int) override {}
};

using RatingPrompt = ServiceSlot<IRatingPrompt, NoRatingPrompt>;

} // namespace kb::platform
