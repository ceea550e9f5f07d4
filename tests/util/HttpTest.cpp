// The game's HTTP helper against a real server on loopback.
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
#include "util/Http.h"

namespace {

using Kestro::Http;
using Kestro::HttpRequest;
using Kestro::HttpResponse;

// Gives each test a running loopback server and its base address. On the way out Shutdown comes
// before Stop, so requests still running are ended while their server is there.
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
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname below
    // writes it back into addr for the URL.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return {};
    std::string head;
    // The peer needs its own thread because send keeps this one busy until the reply is in. It
    // serves a single connection, and send has to make that connection, since the join waits for
    // accept to return.
    std::thread peer([&] {
        int c = ::accept(fd, nullptr, nullptr);
        char buf[4096];
        // The head can arrive in several pieces, so reading goes on until the blank line that ends
        // it. Part of the body may come along with it and is cut off at the return.
        while (c >= 0 && head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, static_cast<size_t>(n));
        }
        // Content-Length matches the four bytes of "pong". The send below passes sizeof minus 1 to
        // leave out the terminating zero.
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\npong";
        if (c >= 0) {
            ::send(c, reply, sizeof reply - 1, 0);
            ::close(c);
        }
    });
    send("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/p");
    peer.join();
    ::close(fd);
    // The + 2 keeps the line break after the last header, so a search for a whole line between two
    // breaks finds that header too.
    return head.substr(0, head.find("\r\n\r\n") + 2);
}

TEST_F(HttpTest, APostCarriesItsHeadersInOrderAnEmptyValueAndNoExpect) {
    std::optional<HttpResponse> got;
    std::string head = RawRequestHead([&](const std::string& url) {
        HttpRequest req;
        req.method = "POST";
        req.url = url;
        req.body = "{\"a\":1}";
        req.expect100 = false;
        // An empty value must still be sent, as "token:" with nothing after the colon.
        req.headers = {{"User-Agent", "Android Client"}, {"token", ""}, {"salt", "s"}};
        Http::Send(req, [&](HttpResponse& r) { got = r; });
        ASSERT_TRUE(kbtest::PumpUntil([&] { return got.has_value(); }));
    });
    ASSERT_TRUE(got->ok);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "pong");
    // The leading line break ties each match to the start of a line, so a name cannot match inside
    // another header.
    size_t agent = head.find("\r\nUser-Agent: Android Client\r\n");
    size_t token = head.find("\r\ntoken:\r\n");
    size_t salt = head.find("\r\nsalt: s\r\n");
    ASSERT_NE(agent, std::string::npos) << head;
    ASSERT_NE(token, std::string::npos) << head;
    ASSERT_NE(salt, std::string::npos) << head;
    EXPECT_LT(agent, token);
    EXPECT_LT(token, salt);
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
}

TEST_F(HttpTest, AnUnreachableHostIsATransportErrorAndNoText) {
    // Starting and stopping a server yields an address that was valid a moment ago and where
    // nothing listens any more.
    kbtest::LoopbackServer closed;
    std::string dead = closed.Start();
    closed.Stop();
    std::optional<HttpResponse> got;
    HttpRequest req;
    req.url = dead + "/x";
    Http::Send(req, [&](HttpResponse& r) { got = r; });
    std::optional<std::string> text;
    Http::GetText(dead + "/y", [&](const std::string& t) { text = t; });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return got.has_value() && text.has_value(); }));
    EXPECT_FALSE(got->ok);
    // refused is kept for addresses the helper turns down itself; here the address was allowed and
    // the connection failed, so only ok is false and error has a text.
    EXPECT_FALSE(got->refused);
    EXPECT_FALSE(got->error.empty());
    // GetText has no error argument: its callback still runs after a failure and gets an empty
    // string.
    EXPECT_EQ(*text, "");
}

TEST_F(HttpTest, PlainHttpToAnotherHostIsRefusedAndLoggedOnce) {
    kbtest::LogCapture log;
    int calls = 0, refused = 0;
    // Two sends and the GetText below make three requests to one host, which together may log one
    // warning.
    for (int i = 0; i < 2; ++i) {
        HttpRequest req;
        req.url = "http://192.0.2.1/x";
        Http::Send(req, [&](HttpResponse& r) {
            ++calls;
            refused += r.refused;
        });
    }
    // The start value tells a callback that has not run yet from one that delivered an empty text.
    std::string text = "unset";
    Http::GetText("http://192.0.2.1/y", [&](const std::string& t) { text = t; });
    // A refusal also arrives through the completion, so the test pumps for it as for any other
    // reply.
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
        // The handler holds its answer for up to 400 times 5 ms, about 2 seconds, which is well
        // past the 200 ms timeout. Setting release lets it end early, so stopping the server need
        // not wait for it.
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
    // The request counts as pending from Send on and no longer once its completion has run, as the
    // check at the end shows.
    EXPECT_EQ(Http::Pending(), 1);
    ASSERT_TRUE(kbtest::PumpUntil([&] { return got.has_value(); }));
    release = true;
    EXPECT_FALSE(got->ok);
    EXPECT_FALSE(got->refused);
    // Leaving off the first letter accepts both "Timed out" and "timed out".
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
    // Two requests more than may run at once, so that two are still queued when Shutdown comes.
    for (int i = 0; i < Http::kMaxConcurrent + 2; ++i) {
        HttpRequest req;
        req.url = url_ + "/hang";
        Http::Send(req, [&](HttpResponse&) { ++completions; });
    }
    // Waits until the handler has been entered once for each running slot; Shutdown then meets
    // both running and queued requests.
    ASSERT_TRUE(kbtest::PumpUntil([&] { return started.load() == Http::kMaxConcurrent; }));
    Http::Shutdown(); // returns once the transfers are aborted, long before the server answers
    release = true;
    // The condition is never true, so this pumps until its limit runs out and gives a stray
    // completion the chance to show itself.
    kbtest::PumpUntil([] { return false; }, 20);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(started.load(), Http::kMaxConcurrent); // the queued ones never went out
}

TEST_F(HttpTest, GetTextGivesTheBodyOfA2xxReplyAndNothingForAnErrorPage) {
    server_.server().Get("/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("bytes of a file", "application/octet-stream");
    });
    std::optional<std::string> text;
    Http::GetText(url_ + "/file", [&](const std::string& t) { text = t; });
    ASSERT_TRUE(kbtest::PumpUntil([&] { return text.has_value(); }));
    EXPECT_EQ(*text, "bytes of a file");

    // An error status is a failure, whatever body the error page had; the log leaves the query out.
    kbtest::LogCapture log;
    for (int status : {404, 500, 503}) {
        const std::string at = "/status" + std::to_string(status);
        // status is captured by value because the handler runs later, on a thread of the server.
        server_.server().Get(at, [status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content("<html>error page</html>", "text/html");
        });
        std::optional<std::string> page;
        // The query stands in for a key that must not reach the log; the loop below searches every
        // captured line for it.
        Http::GetText(url_ + at + "?key=secret", [&](const std::string& t) { page = t; });
        ASSERT_TRUE(kbtest::PumpUntil([&] { return page.has_value(); }));
        EXPECT_EQ(*page, "") << status;
    }
    size_t statusLines = 0;
    for (const auto& l : log.lines()) {
        statusLines += l.text.find("failed: HTTP") != std::string::npos;
        EXPECT_EQ(l.text.find("secret"), std::string::npos) << l.text;
    }
    // One failure line for each of the three statuses.
    EXPECT_EQ(statusLines, 3u);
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
    // The server accepts on its own thread; waiting until it runs makes sure that the request
    // finds it and that stop has something to stop.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HttpRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(port) + "/x";
    req.timeoutMs = 5000;
    // SendNow hands back the response itself, so nothing has to be pumped here.
    HttpResponse r = Http::SendNow(req);
    // stop makes listen_after_bind return; without it the join would wait forever.
    server.stop();
    t.join();
    EXPECT_FALSE(r.ok);
    // The https address passes the address rule. The failure comes from the certificate check,
    // before a byte of the body is delivered.
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.body, "");
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

} // namespace
