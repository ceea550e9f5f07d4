// The attribution SDK: an event is POSTed with the key in its header once connected, and only logged
// without a connection or an address.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"
#include "platform/services/attribution/HttpAttribution.h"
#include "util/Http.h"
#include "util/LogCapture.h"

namespace {

// Runs three senders against a loopback HTTP server: one never connected, one with an empty
// address, and one fully set up. The handler stores each request's key header and body in got, so
// a single entry at the end shows that the first two senders posted nothing. Delivery finishes
// after SendEvent returns, which is why the test pumps until the log reports it before reading
// got.
TEST(HttpAttribution, AConnectedEventIsPostedWithItsKeyAndOtherwiseOnlyLogged) {
    kbtest::LogCapture log;
    kbtest::LoopbackServer server;
    std::vector<std::pair<std::string, std::string>> got; // key header, body
    server.server().Post("/a", [&](const httplib::Request& req, httplib::Response& res) {
        got.emplace_back(req.get_header_value("X-Api-Key"), req.body);
        res.set_content("{}", "application/json");
    });
    std::string url = server.Start() + "/a";

    kb::services::HttpAttribution unconnected(url, "com.kestro.blocks", "dev");
    unconnected.SendEvent("upc5");
    kb::services::HttpAttribution noAddress("", "com.kestro.blocks", "dev");
    noAddress.Connect("KEY");
    noAddress.SendEvent("upc5");
    EXPECT_TRUE(log.Contains("attribution: event upc5 (no attribution service set)"));

    kb::services::HttpAttribution sdk(url, "com.kestro.blocks", "dev");
    sdk.SetAppStore("GooglePlay");
    sdk.Connect("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    sdk.SendEvent("upc5");
    ASSERT_TRUE(kbtest::PumpUntil([&] { return log.Contains("attribution: event upc5 delivered"); }));
    // Stops the test unless exactly one request came in, since the checks below index got[0]; a
    // post from either silent sender would make the count larger.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    // Comparing parsed JSON ignores key order and spacing, but a missing or additional field still
    // fails.
    EXPECT_EQ(
        nlohmann::json::parse(got[0].second),
        nlohmann::json(
            {{"event", "upc5"}, {"app", "com.kestro.blocks"}, {"store", "GooglePlay"}, {"device", "dev"}}));
    Kestro::Http::Shutdown();
}

} // namespace
