// The desktop device bridge: the install channel's rule, the resume refresh, the identifiers.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/services/device/LocalDeviceBridge.h"
#include "util/AppEvents.h"
#include "util/LogCapture.h"

namespace {

using kb::services::LocalDeviceBridge;

TEST(LocalDeviceBridge, ChannelComesFromTheDefaultThenTheSettingThenTheFallback) {
    kbtest::TempDir dir;
    int asked = 0;
    std::string setting = "store-a";
    LocalDeviceBridge bridge(dir.path(), [&](const std::string& key) {
        ++asked;
        return key == "QZ_CHANNEL" ? setting : std::string();
    });
    EXPECT_EQ(bridge.GetChannel("QZ_CHANNEL", "default"), "store-a");
    setting.clear();
    EXPECT_EQ(bridge.GetChannel("QZ_CHANNEL", "default"), "default");
    EXPECT_EQ(asked, 2);
    bridge.SetDefaultChannel("preset");
    EXPECT_EQ(bridge.GetChannel("QZ_CHANNEL", "default"), "preset");
    EXPECT_EQ(asked, 2); // a default channel never asks the metadata
}

TEST(LocalDeviceBridge, EveryResumeInitialisesAgainAndRereadsTheDeviceInfo) {
    kbtest::TempDir dir;
    kbtest::LogCapture log;
    LocalDeviceBridge bridge(dir.path());
    bool done = false;
    bridge.Init(false, [&] { done = true; });
    EXPECT_TRUE(done);
    auto info = bridge.GetDeviceInfo();
    EXPECT_EQ(info.deviceId.size(), 32u);
    EXPECT_EQ(bridge.GetPhoneId(), info.deviceId);
    EXPECT_EQ(bridge.GetDeviceIdfa(), info.deviceId);
    log.Clear();
    Kestro::AppEvents::RaisePause(true); // nothing on pause
    EXPECT_EQ(bridge.initCount(), 1);
    Kestro::AppEvents::RaisePause(false);
    Kestro::AppEvents::RaisePause(false);
    EXPECT_EQ(bridge.initCount(), 3);
    size_t reads = 0;
    for (const auto& l : log.lines())
        reads += l.text.rfind("DeviceInfo: ", 0) == 0;
    EXPECT_EQ(reads, 2u);
    // The id is the new player's token: only its last four digits reach the log.
    EXPECT_FALSE(log.Contains(info.deviceId));
    EXPECT_TRUE(log.Contains("\"deviceId\":\"\u2026" + info.deviceId.substr(28) + "\""));
    EXPECT_FALSE(bridge.hasNotchInScreen());
    EXPECT_EQ(bridge.GetMacAddress(), "");
}

} // namespace
