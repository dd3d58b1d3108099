// What the transport does with credentials on redirects and with replies that are cut short or
// too long, seen from loopback servers that log what they received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/http_transport.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"
#include "support/tls_test_server.h"
#include "web/web_request_com.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

using testing::RawHttpServer;
using testing::RequestLine;
using testing::SentHeaderLines;

// A whole 200 reply whose Content-Length matches the body; the server closes the connection after
// it.
std::string Reply(std::string_view body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// A 302 with an empty body. location may be a path on the same server or a full URL.
std::string Redirect(std::string_view location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Matching the start of each header line keeps the prefix from being found inside another header's
// value.
bool SentLineStartingWith(const std::string& request, std::string_view prefix) {
    for (const std::string& line : SentHeaderLines(request)) {
        if (line.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// The last request a server received, or "" when none.
std::string LastRequest(const RawHttpServer& server) {
    const auto requests = server.Requests();
    return requests.empty() ? std::string() : requests.back();
}

// From one start there are three redirect targets: a path on the same origin, another server on
// another port, and localhost on the start server's own port. Only the same-origin hop keeps the
// caller's Cookie and Authorization. The other two drop both, even when the request reaches the
// very same server under another name.
TEST(HardenRedirects, CallerCookieAndAuthorizationStayWithTheFirstOrigin) {
    RawHttpServer other([](const std::string&) { return Reply("elsewhere"); });
    enum class Target { kSameOrigin, kAnotherPort, kAnotherHostName };
    for (const Target target :
         {Target::kSameOrigin, Target::kAnotherPort, Target::kAnotherHostName}) {
        // Filled in after start is built, since the port is known only then. The handler reads it
        // by reference when a request arrives.
        int startPort = 0;
        RawHttpServer start([&](const std::string& request) {
            // Only the first request is redirected; the followed /next gets a plain reply.
            if (!RequestLine(request).starts_with("GET /start ")) {
                return Reply("same");
            }
            switch (target) {
                case Target::kSameOrigin:
                    return Redirect("/next");
                case Target::kAnotherPort:
                    return Redirect(other.Base() + "/next");
                default:  // the same address and port under another name
                    return Redirect("http://localhost:" + std::to_string(startPort) + "/next");
            }
        });
        startPort = start.Port();
        // other serves every round of the loop, so its request count is compared with the count
        // before this round.
        const size_t otherBefore = other.Requests().size();
        ComRequest com{.url = start.Base() + "/start",
                       .cookies = "uin=o123; skey=@secret",
                       .headers = "Authorization: Basic dTpw"};
        (void)WebRequestCom(com);
        const bool elsewhere = target == Target::kAnotherPort;
        EXPECT_EQ(other.Requests().size(), otherBefore + (elsewhere ? 1 : 0));
        // For the localhost target the hop lands on start itself, so start's last request is the
        // followed one.
        const std::string received = elsewhere ? LastRequest(other) : LastRequest(start);
        const bool follow = target == Target::kSameOrigin;
        ASSERT_TRUE(RequestLine(received).starts_with("GET /next ")) << received;
        EXPECT_EQ(SentLineStartingWith(received, "Cookie: uin=o123; skey=@secret"), follow)
            << received;
        EXPECT_EQ(SentLineStartingWith(received, "Authorization:"), follow) << received;
        // The first hop had both.
        EXPECT_TRUE(SentLineStartingWith(start.Requests()[0], "Cookie: uin=o123"));
    }
}

// The transport's own user and password go only to the first hop, and the Authorization header is
// missing at the second server. Cookies from the store are still chosen anew for each hop's URL,
// so the store's cookie reaches the second hop.
TEST(HardenRedirects, ServerCredentialsAreDroppedButTheStoreStillChoosesPerHop) {
    RawHttpServer other([](const std::string&) { return Reply("elsewhere"); });
    RawHttpServer start([&](const std::string&) { return Redirect(other.Base() + "/next"); });
    CookieStore store;
    // Ports do not separate cookies, so the store's cookie for the address goes to both hops.
    ASSERT_TRUE(store.SetCookie(start.Base() + "/", "s", "1"));

    HttpRequest request;
    request.url = start.Base() + "/start";
    request.serverUser = "user";
    request.serverPassword = "password";
    request.cookieStore = &store;
    // SendHttpRequest follows the redirect itself; completed and the second server's body show the
    // hop ran through.
    const HttpResponse response = SendHttpRequest(request);
    EXPECT_TRUE(response.completed);
    EXPECT_EQ(response.body, "elsewhere");
    ASSERT_EQ(start.Requests().size(), 1u);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_TRUE(SentLineStartingWith(start.Requests()[0], "Authorization: Basic "));
    EXPECT_FALSE(SentLineStartingWith(other.Requests()[0], "Authorization:"));
    EXPECT_TRUE(SentLineStartingWith(other.Requests()[0], "Cookie: s=1"));
}

TEST(HardenRedirects, HttpsToHttpIsNotFollowedWithCallerCookies) {
    testing::TempFolder folder;
    RawHttpServer plain([](const std::string&) { return Reply("in clear"); });
    testing::TlsTestServer secure(folder.Path(),
                                  [&](const httplib::Request&, httplib::Response& response) {
                                      response.status = 302;
                                      response.set_header("Location", plain.Base() + "/next");
                                  });
    ASSERT_TRUE(secure.Running());
    // Both request paths below trust the test server's certificate through this CA file.
    const std::string caFile = secure.CaFile().string();

    ComRequest withCookies{.url = secure.Base() + "/start", .cookies = "uin=o123; skey=@secret"};
    // A redirect from https to plain http is not followed when the caller gave cookies: the result
    // is empty, the plain server sees nothing, and the secure server logs one request.
    EXPECT_EQ(WebRequestCom(withCookies, caFile), "");
    EXPECT_TRUE(plain.Requests().empty());
    EXPECT_EQ(secure.Credentials(), std::vector<std::string>{"uin=o123; skey=@secret|"});

    CookieStore store;
    InetRequest inetWithCookies{.url = secure.Base() + "/start", .cookies = "skey=@secret"};
    // The Inet path keeps the same rule for caller cookies, even with a store attached.
    EXPECT_EQ(WebRequestInet(inetWithCookies, store, caFile), "");
    EXPECT_TRUE(plain.Requests().empty());

    // Without credentials of the caller's the redirect is an ordinary one.
    ComRequest anonymous{.url = secure.Base() + "/start"};
    EXPECT_EQ(WebRequestCom(anonymous, caFile), "in clear");
    ASSERT_EQ(plain.Requests().size(), 1u);
    EXPECT_FALSE(SentLineStartingWith(plain.Requests()[0], "Cookie:"));
}

// A reply body of n bytes of "x".
std::string Filler(size_t n) {
    return std::string(n, 'x');
}

// Each reply goes through both request paths. Each of these gives an empty string: a body shorter
// than its Content-Length, chunked data without the final zero-length chunk, an announced length
// above kMostReplyBytes, or an actual length above it. A body of exactly kMostReplyBytes comes
// back whole.
TEST(HardenReplies, CutAndOversizedRepliesGiveTheEmptyResult) {
    struct Case {
        const char* what;
        std::string reply;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"cut before its announced length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut",
         false},
        {"chunked without its last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", false},
        {"announcing more than the limit",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMostReplyBytes + 1) + "\r\n\r\nxx",
         false},
        {"longer than the limit without announcing it",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Filler(kMostReplyBytes + 1), false},
        {"exactly at the limit", Reply(Filler(kMostReplyBytes)), true},
    };
    for (const Case& c : cases) {
        RawHttpServer server([&](const std::string&) { return c.reply; });
        ComRequest com{.url = server.Base() + "/"};
        EXPECT_EQ(WebRequestCom(com).size(), c.whole ? kMostReplyBytes : 0u) << c.what;
        CookieStore store;
        InetRequest inet{.url = server.Base() + "/"};
        EXPECT_EQ(WebRequestInet(inet, store).size(), c.whole ? kMostReplyBytes : 0u) << c.what;
    }
}

// maxBodyBytes sets a lower limit for one request. 4096 bytes against 1000 gives completed false
// and an error naming the limit. HttpGetBytes on the same server returns all 4096 bytes, so its
// limit lies above that.
TEST(HardenReplies, PastTheLimitIsAFailureThatSaysSo) {
    RawHttpServer server([](const std::string&) {
        return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Filler(4096);
    });
    HttpRequest request;
    request.url = server.Base() + "/";
    request.maxBodyBytes = 1000;
    const HttpResponse response = SendHttpRequest(request);
    EXPECT_FALSE(response.completed);
    EXPECT_NE(response.error.find("longer than 1000 bytes"), std::string::npos) << response.error;
    EXPECT_EQ(HttpGetBytes(server.Base() + "/"), Filler(4096));
}

}  // namespace
}  // namespace corvane
