#pragma once
// The one entry point of every analytics event: it logs the event and hands a copy to the SDK hub.
// The hub registers itself as the sink when it has started; events sent before that are dropped, as
// the SDKs cannot take them yet. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "defs/App.h"

namespace kb {

using EventValue = std::variant<std::string, int32_t, float, double, bool>;

// Parameters in the order they were first set; setting a key again replaces its value in place.
class EventParams {
public:
    EventParams() = default;
    EventParams(std::initializer_list<std::pair<std::string, EventValue>> init) {
        for (auto& [k, v] : init)
            Set(k, v);
    }
    void Set(const std::string& key, EventValue value);
    const EventValue* Find(const std::string& key) const;
    bool Has(const std::string& key) const { return Find(key) != nullptr; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::pair<std::string, EventValue>> items_;
};

// The value as the event log shows it (bools as True/False, numbers in their shortest form).
std::string ToText(const EventValue& value);

class AnalyticsTool {
public:
    using HubSink = std::function<void(const std::string& name, const std::optional<std::string>& label,
                                       const EventParams& params)>;

    void EventBuild(const std::string& eventType, const EventParams* eventParameter,
                    const std::optional<std::string>& eventLabel = std::nullopt);
    // Alternating keys and values; a list of odd length sends nothing.
    void EventBuild(const std::string& eventType, const std::vector<EventValue>& eventParams);

    // The SDK hub, once started; an empty sink means "not started" and events are dropped.
    void SetHub(HubSink sink) { hub_ = std::move(sink); }
    bool HasHub() const { return static_cast<bool>(hub_); }
    // Mirrors the engine's debug-log switch.
    void SetDebugLog(bool enabled) { debugLog_ = enabled; }
    bool DebugLog() const { return debugLog_; }

private:
    friend class Kestro::App; // the context makes it
    AnalyticsTool() = default;
    HubSink hub_;
    bool debugLog_ = true;
};

} // namespace kb
