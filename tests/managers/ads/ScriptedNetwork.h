/*
 * Stands in for the ad network behind IAdNetwork, so the manager under test talks to it as to a
 * real one. Commands become short texts such as "int show i1" in one list, which keeps their order
 * across formats. Nothing happens by itself: a test fills the ready set, lets FinishInit report
 * the start, and fires a format's callbacks through On. The manager has to register its listeners
 * before a test can deliver anything through them.
 */
#pragma once
// An ad network the test drives by hand: it records every call, answers is-ready from a set the test
// fills, and delivers notifications when the test says so.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "defs/platform/AdNetwork.h"

namespace adtest {

using kb::platform::AdFormat;

class ScriptedNetwork : public kb::platform::IAdNetwork {
public:
    std::vector<std::string> calls;
    // Keyed by format and unit together, so the same unit name under another format isn't ready.
    // Showing an ad doesn't take its entry out.
    std::set<std::pair<AdFormat, std::string>> ready;
    std::map<AdFormat, kb::platform::AdFormatListener> listeners;
    std::function<void(const kb::platform::AdSdkConfiguration&)> onInit;

    void SetUserId(const std::string& id) override { calls.push_back("user " + id); }
    void SetSdkKey(const std::string& key) override { calls.push_back("key " + key); }
    void SetInitializedListener(std::function<void(const kb::platform::AdSdkConfiguration&)> l) override {
        onInit = std::move(l);
    }
    // Records the request and stops there, so a test can look at the time between the start and
    // the network's answer.
    void Initialize() override { calls.push_back("init"); }
    void SetListener(AdFormat f, kb::platform::AdFormatListener l) override { listeners[f] = std::move(l); }
    void Load(AdFormat f, const std::string& unit) override { calls.push_back(Name(f) + " load " + unit); }
    // Not recorded, so repeated polling doesn't fill the call list.
    bool IsReady(AdFormat f, const std::string& unit) override { return ready.count({f, unit}) > 0; }
    void Show(AdFormat f, const std::string& unit) override { calls.push_back(Name(f) + " show " + unit); }
    void CreateView(AdFormat f, const std::string& unit, kb::platform::AdPosition) override {
        calls.push_back(Name(f) + " create " + unit);
    }
    void ShowView(AdFormat f, const std::string& unit) override {
        calls.push_back(Name(f) + " showView " + unit);
    }
    void HideView(AdFormat f, const std::string& unit) override {
        calls.push_back(Name(f) + " hideView " + unit);
    }
    void DestroyView(AdFormat f, const std::string& unit) override {
        calls.push_back(Name(f) + " destroy " + unit);
    }
    float AdaptiveBannerHeight(float) override { return 150; }

    // Completes initialisation as a successful network would.
    void FinishInit(const std::string& country = "DE") {
        // Does nothing when no listener was set.
        if (onInit)
            onInit({true, country, "Unknown"});
    }
    // Hands out a reference to the stored listener; a format that was never registered gets a
    // default one, added on access.
    kb::platform::AdFormatListener& On(AdFormat f) { return listeners[f]; }
    // Compares the whole text, so the format, the verb and the unit must all match.
    bool Called(const std::string& call) const {
        for (const auto& c : calls)
            if (c == call)
                return true;
        return false;
    }

    // These prefixes are part of the texts that tests compare; changing one breaks their
    // expectations.
    static std::string Name(AdFormat f) {
        switch (f) {
        case AdFormat::Reward:
            return "reward";
        case AdFormat::Interstitial:
            return "int";
        case AdFormat::Banner:
            return "banner";
        case AdFormat::MREC:
            return "mrec";
        }
        return "";
    }
};

} // namespace adtest
