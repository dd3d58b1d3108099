// The plain http client against loopback servers that answer with raw bytes: what it sends, which
// replies give a body, which redirects it follows, and what it hands on to the full transport.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_transport.h"
#include "platform/light_http_get.h"
#include "platform/plain_http_get.h"
#include "simulator.h"
#include "support/raw_http_server.h"

namespace corvane {
namespace {

using namespace std::string_literals;

using testing::RawHttpServer;
using testing::RequestLine;

// Status line shared by the 200 cases; each use appends its own headers and the blank line.
const std::string kOk = "HTTP/1.1 200 OK\r\n";

// A complete 200 reply whose length is counted from body: "hello" gives "Content-Length: 5".
std::string Reply(std::string_view body) {
    return kOk + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A redirect with an empty, length-framed body, so the whole reply can be read before Location is
// followed. The reason phrase is "Moved" for every status.
std::string Redirect(int status, std::string_view location) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + std::string(location) +
           "\r\nContent-Length: 0\r\n\r\n";
}

// Takes the text between the first and the last space of the request line. For "GET /a?b
// HTTP/1.1", start is 4 and the result is "/a?b".
std::string RequestTarget(const std::string& request) {
    const std::string line = RequestLine(request);
    const size_t start = line.find(' ') + 1;
    return line.substr(start, line.rfind(' ') - start);
}

// A server answering each request target from a table, 404 for anything else.
RawHttpServer::Responder Routes(std::map<std::string, std::string> routes) {
    // The table is moved into the lambda, so the responder owns it after Routes returns.
    return [routes = std::move(routes)](const std::string& request) {
        const auto found = routes.find(RequestTarget(request));
        // The 404 carries no length and no body.
        return found == routes.end() ? std::string("HTTP/1.1 404 Not Found\r\n\r\n")
                                     : found->second;
    };
}

// Serves replies[i] at "/i" from one server and returns what the client made of each.
std::vector<std::optional<std::string>> GetEach(const std::vector<std::string>& replies,
                                                const PlainGetOptions& options = {}) {
    // replies is captured by reference, which holds because the server is destroyed before GetEach
    // returns. The target "/3" gives index 3, and at throws for an index past the end.
    RawHttpServer server([&replies](const std::string& request) {
        const size_t index = std::stoul(RequestTarget(request).substr(1));
        return replies.at(index);
    });
    std::vector<std::optional<std::string>> bodies;
    for (size_t i = 0; i < replies.size(); ++i) {
        // Only the body is kept; nullopt means the client produced no body for that reply.
        bodies.push_back(PlainHttpGet(server.Base() + "/" + std::to_string(i), options).body);
    }
    return bodies;
}

// what labels the failure message; body is the expected result, nullopt where the client must
// refuse the reply.
struct ReplyCase {
    const char* what;
    std::string reply;
    std::optional<std::string> body;
};

// Every case shares one server, so a case's position in the list is the path it is served at.
void ExpectBodies(const std::vector<ReplyCase>& cases, const PlainGetOptions& options = {}) {
    std::vector<std::string> replies;
    for (const ReplyCase& c : cases) {
        replies.push_back(c.reply);
    }
    const std::vector<std::optional<std::string>> bodies = GetEach(replies, options);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(bodies[i], cases[i].body) << cases[i].what;
    }
}

TEST(PlainHttpGet, SendsOnlyTheRequestLineHostAndTwoHeaders) {
    RawHttpServer server([](const std::string&) { return Reply("page"); });
    const std::string port = std::to_string(server.Port());
    // "localhost" may resolve to ::1 first, where nothing listens: the next address is tried.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        // The fragment "#top" must not reach the server, while the query stays in the target.
        EXPECT_EQ(PlainHttpGet("http://" + host + ":" + port + "/notice.html?v=1.7#top").body,
                  "page")
            << host;
        // Guards back() below; the server records one request per host.
        ASSERT_FALSE(server.Requests().empty());
        // The Host header repeats the host as written in the URL, port included. Only Connection
        // and Accept-Encoding follow it.
        EXPECT_EQ(server.Requests().back(), "GET /notice.html?v=1.7 HTTP/1.1\r\nHost: " + host +
                                                ":" + port +
                                                "\r\nConnection: close\r\n"
                                                "Accept-Encoding: identity\r\n\r\n");
    }
}

TEST(PlainHttpGet, ReadsTheBodyHoweverItIsFramed) {
    // The cases cover each way a 2xx body can end: an announced length, chunked coding, or the
    // close of the connection. Interim 1xx replies are skipped ahead of the real one.
    ExpectBodies({
        {"Content-Length", Reply("hello"), "hello"},
        {"bytes after the announced length are not part of the body",
         kOk + "Content-Length: 5\r\n\r\nhelloEXTRA", "hello"},
        {"one length said twice", kOk + "Content-Length: 3\r\ncontent-length: 3, 3\r\n\r\nabc",
         "abc"},
        {"chunked, with extensions and trailers",
         kOk + "Transfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6 ; x\r\n world\r\n"
               "0;last\r\nX-Checksum: 1\r\nX-Other: 2\r\n\r\n",
         "hello world"},
        {"chunked in capitals, sizes in hex, leading zeros",
         kOk + "TRANSFER-ENCODING: Chunked\r\n\r\nA\r\n0123456789\r\n0001\r\n!\r\n0\r\n\r\n",
         "0123456789!"},
        {"chunked wins over a length",
         kOk + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
         "abc"},
        {"read to the end of the connection", "HTTP/1.0 200 OK\r\nServer: old\r\n\r\nall of it",
         "all of it"},
        {"interim replies before the real one",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n" +
             Reply("ok"),
         "ok"},
        {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"lines ending in LF alone", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", "ok"},
        {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", ""},
        {"an empty body", Reply(""), ""},
        {"any 2xx", "HTTP/1.1 203 Non-Authoritative\r\nContent-Length: 1\r\n\r\nx", "x"},
    });
}

// Every case expects nullopt: error statuses, 3xx replies that are not followed, and any head or
// framing that cannot be read one way only. Examples are two different lengths, or chunk sizes
// that are not plain hex.
TEST(PlainHttpGet, GivesNothingForAnErrorOrAMalformedOrCutReply) {
    ExpectBodies({
        {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", std::nullopt},
        {"500", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", std::nullopt},
        {"300 is not followed", Redirect(300, "/0"), std::nullopt},
        {"304 without a request for it", "HTTP/1.1 304 Not Modified\r\n\r\n", std::nullopt},
        {"101 switches protocols", "HTTP/1.1 101 Switching\r\n\r\n" + Reply("x"), std::nullopt},
        {"no reply at all", "", std::nullopt},
        {"not HTTP", "hello there\r\n\r\n", std::nullopt},
        {"HTTP/0.9-style body alone", "<html>notice</html>", std::nullopt},
        {"HTTP/2 status line", "HTTP/2 200 OK\r\nContent-Length: 1\r\n\r\nx", std::nullopt},
        {"four-digit status", "HTTP/1.1 2000 OK\r\nContent-Length: 1\r\n\r\nx", std::nullopt},
        {"two-digit status", "HTTP/1.1 20 OK\r\nContent-Length: 1\r\n\r\nx", std::nullopt},
        {"status out of range", "HTTP/1.1 600 OK\r\nContent-Length: 1\r\n\r\nx", std::nullopt},
        {"no space after the version", "HTTP/1.1200 OK\r\nContent-Length: 1\r\n\r\nx",
         std::nullopt},
        {"folded header line", kOk + "Content-Length: 1\r\nX-A: a\r\n  b\r\n\r\nx", std::nullopt},
        {"space before the colon", kOk + "Content-Length : 1\r\n\r\nx", std::nullopt},
        {"header line without a colon", kOk + "Content-Length 1\r\n\r\nx", std::nullopt},
        {"NUL in a header", kOk + "X-A: a\0b\r\nContent-Length: 1\r\n\r\nx"s, std::nullopt},
        {"bare CR in a header", kOk + "X-A: a\rb\r\nContent-Length: 1\r\n\r\nx", std::nullopt},
        {"head cut short", kOk + "Content-Len", std::nullopt},
        {"conflicting lengths", kOk + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         std::nullopt},
        {"conflicting length list", kOk + "Content-Length: 3, 4\r\n\r\nabcd", std::nullopt},
        {"signed length", kOk + "Content-Length: +3\r\n\r\nabc", std::nullopt},
        {"negative length", kOk + "Content-Length: -1\r\n\r\nabc", std::nullopt},
        {"hex length", kOk + "Content-Length: 0x3\r\n\r\nabc", std::nullopt},
        {"empty length", kOk + "Content-Length: \r\n\r\nabc", std::nullopt},
        {"length of commas", kOk + "Content-Length: ,\r\n\r\nabc", std::nullopt},
        {"length beyond 64 bits", kOk + "Content-Length: 99999999999999999999999\r\n\r\nabc",
         std::nullopt},
        {"body shorter than announced", kOk + "Content-Length: 10\r\n\r\nhello", std::nullopt},
        {"another transfer coding", kOk + "Transfer-Encoding: gzip\r\n\r\nxyz", std::nullopt},
        {"chunked under another coding",
         kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", std::nullopt},
        {"chunked twice", kOk + "Transfer-Encoding: chunked, chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         std::nullopt},
        {"chunk size not hex", kOk + "Transfer-Encoding: chunked\r\n\r\nzz\r\nx\r\n0\r\n\r\n",
         std::nullopt},
        {"signed chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\n-1\r\nx\r\n0\r\n\r\n",
         std::nullopt},
        {"0x chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\n0x1\r\nx\r\n0\r\n\r\n",
         std::nullopt},
        {"empty chunk size", kOk + "Transfer-Encoding: chunked\r\n\r\n\r\nx\r\n0\r\n\r\n",
         std::nullopt},
        {"chunk size beyond 64 bits",
         kOk + "Transfer-Encoding: chunked\r\n\r\n10000000000000001\r\nx\r\n0\r\n\r\n",
         std::nullopt},
        {"chunk longer than its size",
         kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\nxy\r\n0\r\n\r\n", std::nullopt},
        {"chunk followed by a byte and a line end",
         kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\nxy\n0\r\n\r\n", std::nullopt},
        {"no last chunk", kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n", std::nullopt},
        {"trailers cut short", kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\nT: 1\r\n",
         std::nullopt},
    });
}

TEST(PlainHttpGet, RefusesAHeadOrBodyOverItsLimit) {
    // 1000 bytes, equal to small.maxBodyBytes below, so the "at the limit" cases meet it exactly.
    const std::string filler(1000, 'b');
    // For these cases to hold, the default head limit must lie between this line of about 70 KiB
    // and nearlyFullHead's 60 KiB.
    const std::string longHeader = "X-Long: " + std::string(70 * 1024, 'h') + "\r\n";
    const std::string nearlyFullHead = "X-Long: " + std::string(60 * 1024, 'h') + "\r\n";
    ExpectBodies({
        {"head within the default limit", kOk + nearlyFullHead + "Content-Length: 1\r\n\r\nx", "x"},
        {"one header line over the limit", kOk + longHeader + "Content-Length: 1\r\n\r\nx",
         std::nullopt},
        {"interim replies add up to the limit",
         [] {
             // Each "HTTP/1.1 100 Continue\r\n\r\n" is 25 bytes, so 4000 of them make 100,000
             // bytes. No single head is large, so refusing this reply means the heads are counted
             // together.
             std::string many;
             for (int i = 0; i < 4000; ++i) {
                 many += "HTTP/1.1 100 Continue\r\n\r\n";
             }
             return many;
         }() +
             Reply("x"),
         std::nullopt},
    });
    PlainGetOptions small;
    // The limit counts decoded body bytes only. Two chunks of 0x1f4 (500) bytes make exactly 1000
    // and pass, although the size lines and CRLFs add more bytes on the wire.
    small.maxBodyBytes = 1000;
    const std::string chunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";
    // In "chunks over the limit", the second size 0x1f5 is 501, so the body totals 1001 bytes, one
    // over the limit.
    ExpectBodies(
        {
            {"length at the limit", Reply(filler), filler},
            {"length over the limit", Reply(filler + "b"), std::nullopt},
            {"announced over the limit, sent short", kOk + "Content-Length: 1001\r\n\r\nb",
             std::nullopt},
            {"chunks at the limit",
             chunked + "1f4\r\n" + filler.substr(500) + "\r\n1f4\r\n" + filler.substr(500) +
                 "\r\n0\r\n\r\n",
             filler},
            {"chunks over the limit",
             chunked + "1f4\r\n" + filler.substr(500) + "\r\n1f5\r\n" + filler.substr(499) +
                 "\r\n0\r\n\r\n",
             std::nullopt},
            {"to the end at the limit", "HTTP/1.1 200 OK\r\n\r\n" + filler, filler},
            {"to the end over the limit", "HTTP/1.1 200 OK\r\n\r\n" + filler + "b", std::nullopt},
        },
        small);
}

TEST(PlainHttpGet, GivesUpOnAStalledServerAndAClosedPort) {
    PlainGetOptions quick;
    // 200 ms of idleness is far shorter than the stalled server's 5000 argument, so the client
    // must give up first.
    quick.timeouts.idleMs = 200;
    {
        RawHttpServer stalled([](const std::string&) { return Reply("late"); }, 5000);
        EXPECT_EQ(PlainHttpGet(stalled.Base() + "/", quick).body, std::nullopt);
    }
    // ListenOnLoopback fills port. Closing the listener at once leaves a loopback port where
    // nothing listens, so the connect is refused.
    int port = 0;
    ::close(testing::ListenOnLoopback(port));
    EXPECT_EQ(PlainHttpGet("http://127.0.0.1:" + std::to_string(port) + "/").body, std::nullopt);
}

// A server that answers one request with reply and then keeps the connection open until the
// client closes it (or five seconds pass), as a server that ignores "Connection: close" does.
class HoldingServer {
public:
    // The listener opens before the thread starts, so Base() names a live port as soon as
    // construction ends.
    explicit HoldingServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = testing::ListenOnLoopback(port_);
        // The thread uses this; the class is therefore neither copyable nor assignable.
        thread_ = std::thread([this] { Serve(); });
    }
    // join waits for Serve, which ends only when the client closes or a 5000 ms wait runs out. A
    // test that never connects holds teardown for up to five seconds.
    ~HoldingServer() {
        thread_.join();
        ::close(listener_);
    }
    HoldingServer(const HoldingServer&) = delete;
    HoldingServer& operator=(const HoldingServer&) = delete;

    [[nodiscard]] std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void Serve() {
        pollfd waiting{listener_, POLLIN, 0};
        // If no client connects within 5000 ms, Serve returns without accepting.
        if (::poll(&waiting, 1, 5000) <= 0) {
            return;
        }
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string request;
        char buffer[4096];
        // Reads until the request's blank line. The request text only decides when to answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(got));
        }
        ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        pollfd closed{connection, POLLIN, 0};
        // Discards input until recv reports the close or an error, or 5000 ms pass with no data.
        // Holding the connection open like this means a body framed by the close never ends.
        while (::poll(&closed, 1, 5000) > 0 && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(connection);
    }

    std::string reply_;
    // -1 until the constructor opens the listener.
    int listener_ = -1;
    // Filled by ListenOnLoopback with the port it bound.
    int port_ = 0;
    std::thread thread_;
};

TEST(PlainHttpGet, AWholeReplyNeedsNoCloseAndACutOneFailsWhenTheServerStalls) {
    PlainGetOptions quick;
    quick.timeouts.idleMs = 200;
    struct Case {
        const char* what;
        std::string reply;
        std::optional<std::string> body;
    };
    // The connection stays open, so only replies that mark their own end give a body. Those still
    // waiting for bytes, or for the close, must end at the 200 ms idle limit.
    const Case cases[] = {
        {"length reached", Reply("hello"), "hello"},
        {"last chunk read", kOk + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", "x"},
        {"stalls inside the body", kOk + "Content-Length: 10\r\n\r\nhello", std::nullopt},
        {"stalls inside a chunk", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", std::nullopt},
        {"stalls inside the head", kOk + "Content-Length: 5\r\n", std::nullopt},
        {"never closes a body read to the end", kOk + "\r\nhello", std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh server for each case, since each HoldingServer accepts a single connection.
        HoldingServer server(c.reply);
        EXPECT_EQ(PlainHttpGet(server.Base() + "/", quick).body, c.body) << c.what;
    }
}

TEST(PlainHttpGet, BadAddressesReachNoServer) {
    RawHttpServer server([](const std::string&) { return Reply("x"); });
    const std::string port = std::to_string(server.Port());
    // User info, a port with trailing text, ftp, https, a missing "//" and an empty string. Each
    // is refused with no body, and no handoff address is named, not even for https given directly.
    for (const std::string& url :
         {"http://user@127.0.0.1:" + port + "/", "http://u:p@127.0.0.1:" + port + "/",
          "http://127.0.0.1:" + port + "@127.0.0.1:" + port + "/",
          "http://127.0.0.1:" + port + "x/", "ftp://127.0.0.1:" + port + "/",
          "https://127.0.0.1:" + port + "/", "http:127.0.0.1:" + port + "/", std::string()}) {
        const PlainGetResult result = PlainHttpGet(url);
        EXPECT_EQ(result.body, std::nullopt) << url;
        EXPECT_EQ(result.otherSchemeUrl, "") << url;
    }
    // No request arrived for any of these URLs, so each was refused before any request was sent.
    EXPECT_TRUE(server.Requests().empty());
}

TEST(PlainHttpGet, FollowsHttpRedirectsOfEveryKind) {
    RawHttpServer other(Routes({{"/other", Reply("other host")}}));
    const std::string otherHost = "127.0.0.1:" + std::to_string(other.Port());
    RawHttpServer server(Routes({
        {"/relative/start", Redirect(301, "next?x=1")},
        {"/relative/next?x=1", Reply("relative")},
        {"/dots/a/b", Redirect(302, "../c")},
        {"/dots/c", Reply("dots")},
        {"/path", Redirect(303, "/landing#part")},
        {"/landing", Reply("landing")},
        {"/absolute", Redirect(307, "http://" + otherHost + "/other")},
        {"/scheme-relative", Redirect(308, "//" + otherHost + "/other")},
        {"/no-location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"},
        {"/to-nowhere", Redirect(302, "/missing")},
        {"/to-bad-address", Redirect(302, "http://user@" + otherHost + "/other")},
    }));
    struct Case {
        const char* start;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"/relative/start", "relative"},
        {"/dots/a/b", "dots"},
        {"/path", "landing"},
        {"/absolute", "other host"},
        {"/scheme-relative", "other host"},
        {"/no-location", std::nullopt},
        {"/to-nowhere", std::nullopt},
        {"/to-bad-address", std::nullopt},
    };
    // No redirect here leads to another scheme, so otherSchemeUrl stays empty throughout.
    for (const Case& c : cases) {
        const PlainGetResult result = PlainHttpGet(server.Base() + c.start);
        EXPECT_EQ(result.body, c.body) << c.start;
        EXPECT_EQ(result.otherSchemeUrl, "") << c.start;
    }
    // The redirected requests went out as the Location said, resolved.
    std::vector<std::string> targets;
    for (const std::string& request : server.Requests()) {
        targets.push_back(RequestTarget(request));
    }
    // Each followed redirect shows both requests. "../c" from "/dots/a/b" became "/dots/c", and
    // "#part" never reached the wire. "/no-location" stopped after one request, and "/to-nowhere"
    // went on to "/missing", whose 404 gives nullopt.
    EXPECT_EQ(targets, (std::vector<std::string>{"/relative/start", "/relative/next?x=1",
                                                 "/dots/a/b", "/dots/c", "/path", "/landing",
                                                 "/absolute", "/scheme-relative", "/no-location",
                                                 "/to-nowhere", "/missing", "/to-bad-address"}));
    // One request came from "/absolute" and one from "/scheme-relative"; the redirect carrying
    // user info never reached this server.
    EXPECT_EQ(other.Requests().size(), 2);
}

TEST(PlainHttpGet, FollowsFiveRedirectsAndNoMore) {
    // "/hop/N" sends on to "/hop/N-1"; "/hop/0" answers.
    RawHttpServer server([](const std::string& request) {
        // substr(5) drops "/hop/", leaving the number of hops still to go.
        const int hop = std::stoi(RequestTarget(request).substr(5));
        return hop == 0 ? Reply("end") : Redirect(302, "/hop/" + std::to_string(hop - 1));
    });
    EXPECT_EQ(PlainHttpGet(server.Base() + "/hop/5").body, "end");
    // Taken so the six requests of the "/hop/5" chain are not counted below.
    const size_t before = server.Requests().size();
    EXPECT_EQ(PlainHttpGet(server.Base() + "/hop/6").body, std::nullopt);
    // "/hop/6" is requested, then "/hop/5" down to "/hop/1": six requests and five redirects. The
    // redirect from "/hop/1" would be the sixth, so "/hop/0" is never asked for.
    EXPECT_EQ(server.Requests().size() - before, 6);  // the sixth redirect is not followed
}

class LightHttpGetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One simulator serves the whole suite. It is a raw pointer so that TearDownTestSuite can
        // delete it after the last test.
        simulator_ = new vesk_sim::Simulator();
        std::string error;
        ASSERT_TRUE(simulator_->Start(error)) << error;
    }
    static void TearDownTestSuite() { delete simulator_; }
    // The path of the simulator's CA file, passed to the clients that verify certificates.
    static std::string CaFile() { return simulator_->CaFile().string(); }

    static vesk_sim::Simulator* simulator_;
};
// The static member needs this definition outside the class.
vesk_sim::Simulator* LightHttpGetTest::simulator_ = nullptr;

TEST_F(LightHttpGetTest, NoticePageComesBackAsTheFullTransportReadsIt) {
    const std::string url = simulator_->HttpBase() + "/notice.html";
    // The full transport gives the reference bytes, and both lighter routes must match them
    // exactly.
    const std::optional<std::string> full = HttpGetBytes(url, CaFile());
    ASSERT_TRUE(full.has_value());
    // Checks that the reference holds the page's text and not some other body.
    ASSERT_NE(full->find("1.7"), std::string::npos);
    EXPECT_EQ(PlainHttpGet(url).body, full);
    EXPECT_EQ(LightHttpGet(url, CaFile()), full);

    vesk_sim::EndpointFaults faults;
    faults.errorStatus = 500;
    simulator_->SetEndpointFaults(vesk_sim::Endpoint::kNotice, faults);
    EXPECT_EQ(LightHttpGet(url, CaFile()), std::nullopt);
    // The simulator is shared across the suite, so the fault is cleared and later tests see a
    // healthy endpoint.
    simulator_->ClearFaults();
}

TEST_F(LightHttpGetTest, HttpsGivenOrReachedByRedirectGoesThroughTheFullTransport) {
    const std::string secure = simulator_->HttpsBase() + "/notice.html";
    const std::optional<std::string> page = HttpGetBytes(secure, CaFile());
    ASSERT_TRUE(page.has_value());
    RawHttpServer plain(Routes({
        {"/to-https", Redirect(302, secure + "#part")},
        {"/to-ftp", Redirect(302, "ftp://127.0.0.1/notice.html")},
    }));

    // The plain client speaks no TLS: it names the address for a client that does.
    const PlainGetResult handed = PlainHttpGet(plain.Base() + "/to-https");
    EXPECT_EQ(handed.body, std::nullopt);
    EXPECT_EQ(handed.otherSchemeUrl, secure);

    // LightHttpGet follows the named https address with the given CA file and returns the same
    // page as a direct fetch.
    EXPECT_EQ(LightHttpGet(plain.Base() + "/to-https", CaFile()), page);
    EXPECT_EQ(LightHttpGet(secure, CaFile()), page);
    // Certificates are still verified on the way.
    EXPECT_EQ(LightHttpGet(plain.Base() + "/to-https"), std::nullopt);
    // Other schemes are named but not read by anyone.
    EXPECT_EQ(PlainHttpGet(plain.Base() + "/to-ftp").otherSchemeUrl, "ftp://127.0.0.1/notice.html");
    // The ftp address is named, but no client reads it, so the result is nullopt.
    EXPECT_EQ(LightHttpGet(plain.Base() + "/to-ftp", CaFile()), std::nullopt);
}

}  // namespace
}  // namespace corvane
