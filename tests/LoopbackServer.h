#pragma once
// A real HTTP server on 127.0.0.1 (cpp-httplib) on a port of its own, for the tests of the game's
// network code, and a pump that runs the main-thread queue until a condition holds (bounded).
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "util/Loom.h"

namespace kbtest {

class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return server_; }
    // Binds a free port and serves in the background; returns the base URL "http://127.0.0.1:PORT".
    std::string Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Url();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    void Stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Runs the main-thread queue until `done` holds; false when it did not within `rounds` rounds of 5 ms.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 2000) {
    static double t = 1000.0;
    for (int i = 0; i < rounds; ++i) {
        if (auto* loom = Kestro::Loom::Current())
            loom->Update(t += 0.005);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace kbtest
