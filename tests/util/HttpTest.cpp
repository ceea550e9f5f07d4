// The HTTP transport and the game's request helpers against a real server on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "LogCapture.h"
#include "LoopbackServer.h"
#include "TempDir.h"
#include "util/AesUtil.h"
#include "util/Http.h"
#include "util/WebRequestUtil.h"

namespace {

using Kestro::Http;
using Kestro::HttpRequest;
using Kestro::HttpResponse;
using Kestro::WebRequestUtil;

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override { url_ = server_.Start(); }
    void TearDown() override {
        Http::Shutdown();
        server_.Stop();
    }
    kbtest::LoopbackServer server_;
    std::string url_;
};

TEST(HttpAddress, HttpsAnywhereHttpOnlyToLoopback) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.org/a", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.1.2.3/", true},
        {"http://localhost:1/", true},
        {"http://[::1]:99/", true},
        {"http://example.org/", false},
        {"http://10.0.0.1/", false},
        {"http://127.0.0.1.example.org/", false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/", false},
        {"", false},
        {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Http::IsAllowedUrl(c.url), c.allowed) << c.url;
}

// The request head exactly as it arrives: cpp-httplib drops headers whose value is empty, so this one
// reads the raw bytes off a loopback socket.
std::string RawRequestHead(const std::function<void(const std::string& url)>& send) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return {};
    std::string head;
    std::thread peer([&] {
        int c = ::accept(fd, nullptr, nullptr);
        char buf[4096];
        while (c >= 0 && head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, static_cast<size_t>(n));
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\npong";
        if (c >= 0) {
            ::send(c, reply, sizeof reply - 1, 0);
            ::close(c);
        }
    });
    send("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/p");
    peer.join();
    ::close(fd);
    return head.substr(0, head.find("\r\n\r\n") + 2);
}

TEST_F(HttpTest, PostCarriesTheStandardHeadersInOrderAndAnEmptyToken) {
    std::optional<bool> ok;
    std::string reply;
    std::string head = RawRequestHead([&](const std::string& url) {
        WebRequestUtil::PostJson(url, "{\"a\":1}", false, [&](bool s, const std::optional<std::string>& t) {
            ok = s;
            reply = t.value_or("<none>");
        });
        ASSERT_TRUE(kbtest::PumpUntil([&] { return ok.has_value(); }));
    });
    EXPECT_TRUE(*ok);
    EXPECT_EQ(reply, "pong");
    size_t agent = head.find("\r\nUser-Agent: Android Client\r\n");
    size_t type = head.find("\r\nContent-Type: application/json;charset=utf-8\r\n");
    size_t token = head.find("\r\ntoken:\r\n");
    size_t salt = head.find("\r\nsalt:\r\n");
    ASSERT_NE(agent, std::string::npos) << head;
    ASSERT_NE(type, std::string::npos) << head;
    ASSERT_NE(token, std::string::npos) << head;
    ASSERT_NE(salt, std::string::npos) << head;
    EXPECT_LT(agent, type);
    EXPECT_LT(type, token);
    EXPECT_LT(token, salt);
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
}

TEST_F(HttpTest, EncryptedBodyAndQuotedEncryptedReply) {
    std::string seen;
    server_.server().Post("/aes", [&](const httplib::Request& req, httplib::Response& res) {
        seen = ThirdInnerSdk::AesUtil::decryptWithAES(req.body);
        res.set_content("\"" + ThirdInnerSdk::AesUtil::encryptWithAES("{\"ok\":true}") + "\"",
                        "application/json");
    });
    std::optional<std::string> reply;
    WebRequestUtil::PostJson(
        url_ + "/aes", "{\"q\":2}", true, [&](bool, const std::optional<std::string>& t) { reply = t; },
        "tok", true);
    ASSERT_TRUE(kbtest::PumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(seen, "{\"q\":2}");
    EXPECT_EQ(*reply, "{\"ok\":true}");
}

TEST_F(HttpTest, UnreachableHostReportsTrueWithEmptyText) {
    kbtest::LoopbackServer closed;
    std::string dead = closed.Start();
    closed.Stop();
    std::optional<bool> ok;
    std::optional<std::string> reply;
    WebRequestUtil::PostJson(dead + "/x", "{}", false, [&](bool s, const std::optional<std::string>& t) {
        ok = s;
        reply = t;
    });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "");
}

TEST_F(HttpTest, PlainHttpToAnotherHostIsRefusedAndLoggedOnce) {
    kbtest::LogCapture log;
    int calls = 0, refused = 0;
    for (int i = 0; i < 2; ++i)
        WebRequestUtil::PostJson("http://192.0.2.1/x", "{}", false,
                                 [&](bool s, const std::optional<std::string>&) {
                                     ++calls;
                                     refused += !s;
                                 });
    std::string text = "unset";
    WebRequestUtil::RequestText("http://192.0.2.1/y", [&](const std::string& t) { text = t; });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return calls == 2 && text != "unset"; }));
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(text, "");
    size_t warnings = 0;
    for (const auto& l : log.lines())
        warnings += l.text.find("plain http is refused for 192.0.2.1") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(HttpTest, SlowServerTimesOutWithoutHoldingTheCaller) {
    std::atomic<bool> release{false};
    server_.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 400 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("late", "text/plain");
    });
    HttpRequest req;
    req.url = url_ + "/slow";
    req.timeoutMs = 200;
    std::optional<HttpResponse> got;
    Http::Send(req, [&](HttpResponse& r) { got = r; });
    // Send only queued it: the caller's frame goes on at once.
    EXPECT_FALSE(got.has_value());
    EXPECT_EQ(Http::Pending(), 1);
    ASSERT_TRUE(kbtest::PumpUntil([&] { return got.has_value(); }));
    release = true;
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->refused);
    EXPECT_NE(got->error.find("imed out"), std::string::npos) << got->error;
    EXPECT_EQ(Http::Pending(), 0);
}

TEST_F(HttpTest, ShutdownCancelsRunningRequestsAndTheirCompletionsNeverRun) {
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    server_.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        ++started;
        for (int i = 0; i < 1000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content("x", "text/plain");
    });
    int completions = 0;
    for (int i = 0; i < Http::kMaxConcurrent + 2; ++i) {
        HttpRequest req;
        req.url = url_ + "/hang";
        Http::Send(req, [&](HttpResponse&) { ++completions; });
    }
    ASSERT_TRUE(kbtest::PumpUntil([&] { return started.load() == Http::kMaxConcurrent; }));
    Http::Shutdown(); // returns once the transfers are aborted, long before the server answers
    release = true;
    kbtest::PumpUntil([] { return false; }, 20);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(started.load(), Http::kMaxConcurrent); // the queued ones never went out
}

TEST_F(HttpTest, RequestTextAndDownloadToALocalPath) {
    server_.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("bytes of a file", "application/octet-stream");
    });
    server_.server().Get("/missing",
                         [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    std::optional<std::string> text;
    WebRequestUtil::RequestText(url_ + "/file", [&](const std::string& t) { text = t; });
    kbtest::TempDir dir;
    auto path = (dir.path() / "sub" / "f.bin").string();
    const HttpResponse* seen = nullptr;
    bool done = false;
    auto file = std::make_shared<HttpRequest>();
    file->url = url_ + "/file";
    WebRequestUtil::SendRequest(file, path, [&](const HttpResponse* r) {
        seen = r;
        done = true;
    });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return text.has_value() && done; }));
    EXPECT_EQ(*text, "bytes of a file");
    EXPECT_NE(seen, nullptr);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "bytes of a file");

    // A 404 is no download: the file that was there goes, and the callback still gets the reply.
    done = false;
    auto missing = std::make_shared<HttpRequest>();
    missing->url = url_ + "/missing";
    WebRequestUtil::SendRequest(missing, path, [&](const HttpResponse* r) {
        seen = r;
        done = true;
    });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return done; }));
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));

    // An error status is a failure of RequestText too, whatever body the error page had.
    for (int status : {404, 500, 503}) {
        const std::string at = "/status" + std::to_string(status);
        server_.server().Get(at, [status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content("<html>error page</html>", "text/html");
        });
        std::optional<std::string> page;
        WebRequestUtil::RequestText(url_ + at + "?key=secret", [&](const std::string& t) { page = t; });
        ASSERT_TRUE(kbtest::PumpUntil([&] { return page.has_value(); }));
        EXPECT_EQ(*page, "") << status;
    }

    // A name from a configuration or a reply stays inside its folder: "../x" is refused before sending.
    for (const std::string& bad : {std::string("../escaped.bin"), (dir.path() / "abs.bin").string()}) {
        auto outside = std::make_shared<HttpRequest>();
        outside->url = url_ + "/file";
        outside->localFolder = (dir.path() / "downloads").string();
        bool refused = false;
        WebRequestUtil::SendRequest(outside, bad, [&](const HttpResponse* r) { refused = r == nullptr; });
        EXPECT_TRUE(refused) << bad;
    }
    auto inside = std::make_shared<HttpRequest>();
    inside->url = url_ + "/file";
    inside->localFolder = (dir.path() / "downloads").string();
    done = false;
    WebRequestUtil::SendRequest(inside, "a/in.bin", [&](const HttpResponse* r) { done = r != nullptr; });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return done; }));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "downloads" / "a" / "in.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "escaped.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "abs.bin"));

    bool noRequest = false;
    WebRequestUtil::SendRequest(nullptr, path, [&](const HttpResponse* r) { noRequest = r == nullptr; });
    EXPECT_TRUE(noRequest);
}

// A TLS server on loopback whose certificate no authority signed: the transfer is refused, as it would
// be for a server pretending to be ours.
TEST(HttpTls, AServerCertificateOutsideTheSystemStoreIsRefused) {
    kbtest::TempDir dir;
    auto key = (dir.path() / "key.pem").string(), cert = (dir.path() / "cert.pem").string();
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert +
                       " -days 1 -subj /CN=127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Get("/x", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HttpRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(port) + "/x";
    req.timeoutMs = 5000;
    HttpResponse r = Http::SendNow(req);
    server.stop();
    t.join();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.body, "");
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

} // namespace
