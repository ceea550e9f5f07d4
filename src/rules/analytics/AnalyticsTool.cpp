#include "rules/analytics/AnalyticsTool.h"

#include <charconv>

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb {

void EventParams::Set(const std::string& key, EventValue value) {
    for (auto& item : items_) {
        if (item.first == key) {
            item.second = std::move(value);
            return;
        }
    }
    items_.emplace_back(key, std::move(value));
}

const EventValue* EventParams::Find(const std::string& key) const {
    for (const auto& item : items_)
        if (item.first == key)
            return &item.second;
    return nullptr;
}

namespace {
template <class F> std::string Shortest(F v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
} // namespace

std::string ToText(const EventValue& value) {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(float v) const { return Shortest(v); }
        std::string operator()(double v) const { return Shortest(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
    };
    return std::visit(Visitor{}, value);
}

void AnalyticsTool::EventBuild(const std::string& eventType, const EventParams* eventParameter,
                               const std::optional<std::string>& eventLabel) {
    if (debugLog_) {
        std::string text = "\nEventMap: " + eventType + "\n----------------\n";
        if (eventParameter && !eventParameter->empty()) {
            bool first = true;
            for (const auto& [k, v] : *eventParameter) {
                if (!first)
                    text += "\n";
                first = false;
                text += k + ":" + ToText(v);
            }
            text += "\n----------------\n";
        }
        Kestro::LogUtil::Log(text);
    }
    // The hub and its wrappers get their own copy: they add fields the caller must not see.
    EventParams copy = eventParameter ? *eventParameter : EventParams{};
    if (hub_)
        hub_(eventType, eventLabel, copy);
}

void AnalyticsTool::EventBuild(const std::string& eventType, const std::vector<EventValue>& eventParams) {
    if (eventParams.size() % 2 != 0) {
        Kestro::LogUtil::LogErrorFormat("EventBuild {0}: odd parameter list of {1} entries, not sent",
                                        eventType, eventParams.size());
        return;
    }
    EventParams params;
    for (size_t i = 0; i < eventParams.size(); i += 2)
        params.Set(ToText(eventParams[i]), eventParams[i + 1]);
    EventBuild(eventType, &params);
}

} // namespace kb
