// What WebRequestCom and WebRequestInet put on the wire and what they make of the reply, checked
// byte for byte against a loopback server that records raw requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/http_transport.h"
#include "support/raw_http_server.h"
#include "web/web_request_com.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

using testing::RawHttpServer;
using testing::RequestBody;
using testing::RequestLine;
using testing::SentHeaderLines;
using Lines = std::vector<std::string>;

// The agent line both routines send when the caller gives none.
const std::string kUserAgentLine = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string kContentTypeLine = "Content-Type: application/x-www-form-urlencoded";

// Builds a 200 reply with an exact Content-Length and Connection: close, so each exchange ends
// with the body.
std::string Reply(std::string_view extraHeaders, std::string_view body) {
    return "HTTP/1.1 200 OK\r\n" + std::string(extraHeaders) +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           std::string(body);
}

// Responder that ignores the request and sends the same reply every time.
RawHttpServer::Responder Always(std::string reply) {
    return [reply](const std::string&) { return reply; };
}

TEST(WebRequestComWire, EmptyHeadersGetSendsTheDefaultsInOrder) {
    RawHttpServer server(Always(Reply("", "body")));
    ComRequest request{.url = server.Base() + "/a/b?q=1"};
    EXPECT_EQ(WebRequestCom(request), "body");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string sent = server.Requests()[0];
    EXPECT_EQ(RequestLine(sent), "GET /a/b?q=1 HTTP/1.1");
    // With no caller headers, the defaults follow in this order, and Referer repeats the request
    // address.
    EXPECT_EQ(SentHeaderLines(sent),
              (Lines{"Accept: */*", "Referer: " + request.url, "Accept-Language: zh-cn",
                     kUserAgentLine, kContentTypeLine}));
    // WebRequestCom writes the header text it sent back into the request, with lines joined by
    // CRLF and none after the last.
    EXPECT_EQ(request.headers, "Accept: */*\r\nReferer: " + request.url +
                                   "\r\nAccept-Language: zh-cn\r\n" + kUserAgentLine + "\r\n" +
                                   kContentTypeLine);
    EXPECT_EQ(request.status, 200);
}

TEST(WebRequestComWire, CookieComesFirstAndLowerCaseAcceptGetsASecondAccept) {
    RawHttpServer server(Always(Reply("", "")));
    ComRequest request{.url = server.Base() + "/",
                       .cookies = "k=v; m=n",
                       .headers = "accept: text/html\r\nReferer: http://elsewhere/"};
    (void)WebRequestCom(request);
    ASSERT_EQ(server.Requests().size(), 1u);
    // Cookie leads and the caller's lines follow as given; the lower-case accept is not taken for
    // Accept, so the default is still added, while the caller's Referer replaces the default one.
    EXPECT_EQ(SentHeaderLines(server.Requests()[0]),
              (Lines{"Cookie: k=v; m=n", "accept: text/html", "Referer: http://elsewhere/",
                     "Accept: */*", "Accept-Language: zh-cn", kUserAgentLine, kContentTypeLine}));
}

TEST(WebRequestInetWire, EmptyHeadersGetCarriesTheAgentAndNoUserAgentLineOfItsOwn) {
    RawHttpServer server(Always(Reply("", "key")));
    CookieStore store;
    InetRequest request{.url = server.Base() + "/k?x=1"};
    EXPECT_EQ(WebRequestInet(request, store), "key");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(server.Requests()[0]), "GET /k?x=1 HTTP/1.1");
    EXPECT_EQ(SentHeaderLines(server.Requests()[0]),
              (Lines{kUserAgentLine, "Accept: */*", "Referer: " + request.url,
                     "Accept-Language: zh-cn", kContentTypeLine}));
    // The Inet routine passes the agent separately, so the header text it keeps has no User-Agent
    // line even though one is on the wire.
    EXPECT_EQ(request.headers.find("User-Agent"), std::string::npos);
}

TEST(WebRequestInetWire, CallerUserAgentLineIsTheOnlyAgentAndCookieGoesLast) {
    RawHttpServer server(Always(Reply("", "")));
    CookieStore store;
    InetRequest request{.url = server.Base() + "/",
                        .cookies = "c=1",
                        .headers = "User-Agent: Custom/2.0\r\nX-Extra: 1"};
    (void)WebRequestInet(request, store);
    ASSERT_EQ(server.Requests().size(), 1u);
    // A caller User-Agent stands first in place of the default, the remaining defaults follow the
    // caller's lines, and the cookie text goes after Content-Type.
    EXPECT_EQ(
        SentHeaderLines(server.Requests()[0]),
        (Lines{"User-Agent: Custom/2.0", "X-Extra: 1", "Accept: */*", "Referer: " + request.url,
               "Accept-Language: zh-cn", kContentTypeLine, "Cookie: c=1"}));
}

// One Set-Cookie line with an attribute, one spelled in lower case without.
const std::string kTwoCookiesReply = Reply("Set-Cookie: a=1; path=/\r\nset-cookie: b=2\r\n", "x");

TEST(WebRequestCookies, ComCollectsBothCookiesAndMergesIntoTheCallersText) {
    RawHttpServer server(Always(kTwoCookiesReply));
    ComRequest request{.url = server.Base() + "/"};
    (void)WebRequestCom(request);
    // Both Set-Cookie spellings are collected as name and value only, attributes dropped, joined
    // by ';' without a space.
    EXPECT_EQ(request.returnedCookies, "a=1;b=2");
    EXPECT_EQ(request.cookies, "a=1; b=2");
    // The COM routine's response headers leave out the status line, whereas the Inet routine's
    // keep it.
    EXPECT_FALSE(request.responseHeaders.starts_with("HTTP/"));
    EXPECT_NE(request.responseHeaders.find("Set-Cookie: b=2\r\n"), std::string::npos);

    ComRequest again{.url = server.Base() + "/", .cookies = "b=old; z = 9"};
    (void)WebRequestCom(again);
    // Merging puts the returned cookies first, replaces b=old with b=2 and keeps z, written back
    // without the spaces around '='.
    EXPECT_EQ(again.cookies, "a=1; b=2; z=9");
}

TEST(WebRequestCookies, InetWithCookieArgumentMergesAndLeavesTheStoreAlone) {
    RawHttpServer server(Always(kTwoCookiesReply));
    CookieStore store;
    ASSERT_TRUE(store.SetCookie(server.Base() + "/", "stored", "1"));
    // An empty string still counts as a cookie argument, and that is what selects merging instead
    // of the store.
    InetRequest request{.url = server.Base() + "/", .cookies = std::string()};
    (void)WebRequestInet(request, store);
    EXPECT_EQ(request.returnedCookies, "a=1;b=2");
    EXPECT_EQ(request.cookies, "a=1; b=2");
    EXPECT_TRUE(request.responseHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
    // An empty cookie argument adds no Cookie line, so Content-Type stays last.
    EXPECT_EQ(SentHeaderLines(server.Requests()[0]).back(), kContentTypeLine);
    // The store neither supplied cookies nor received a=1 and b=2.
    EXPECT_EQ(store.CookieTextFor(server.Base() + "/", true), "stored=1");
}

TEST(WebRequestCookies, InetWithoutCookieArgumentUsesTheStoreBothWays) {
    RawHttpServer server(Always(kTwoCookiesReply));
    CookieStore store;
    ASSERT_TRUE(store.SetCookie(server.Base() + "/", "uin", "o0012345"));
    ASSERT_TRUE(store.SetCookie(server.Base() + "/", "skey", "@abc; HttpOnly"));
    InetRequest request{.url = server.Base() + "/key"};
    (void)WebRequestInet(request, store);
    // Sent by the store, not by the routine's header text.
    EXPECT_EQ(request.headers.find("Cookie"), std::string::npos);
    // Only the pairs stored for this address go out, with the skey's HttpOnly attribute left off.
    EXPECT_EQ(SentHeaderLines(server.Requests()[0]).back(), "Cookie: uin=o0012345; skey=@abc");
    // Returned as collected, merged nowhere.
    EXPECT_EQ(request.returnedCookies, "a=1; b=2");
    // No cookie argument was given, and none is created.
    EXPECT_FALSE(request.cookies.has_value());
    // The reply's cookies are appended after the two that were already stored.
    EXPECT_EQ(store.CookieTextFor(server.Base() + "/", true), "uin=o0012345; skey=@abc; a=1; b=2");
}

// One request case: the method number and post fields going in, and the request line and body the
// server should receive.
struct BodyCase {
    const char* name;
    int method;
    std::string postText;
    std::string postBytes;
    std::string requestLine;
    std::string body;
};

TEST(WebRequestBodies, ComVerbAndBodyFollowMethodAndPostBytes) {
    // Method 1 is POST and 2 is HEAD, while any other number, negative included, falls back to
    // GET; non-empty post bytes replace the post text, embedded zero byte and all.
    const BodyCase cases[] = {
        {"post text", 1, "a=1&b=2", "", "POST / HTTP/1.1", "a=1&b=2"},
        {"bytes win", 1, "text", std::string("by\0tes", 6), "POST / HTTP/1.1",
         std::string("by\0tes", 6)},
        {"unknown method is GET", 7, "", "", "GET / HTTP/1.1", ""},
        {"negative method is GET", -1, "", "", "GET / HTTP/1.1", ""},
        {"head", 2, "", "", "HEAD / HTTP/1.1", ""},
    };
    for (const BodyCase& c : cases) {
        RawHttpServer server(Always(Reply("", "")));
        ComRequest request{.url = server.Base() + "/",
                           .method = c.method,
                           .postText = c.postText,
                           .postBytes = c.postBytes};
        (void)WebRequestCom(request);
        ASSERT_EQ(server.Requests().size(), 1u) << c.name;
        EXPECT_EQ(RequestLine(server.Requests()[0]), c.requestLine) << c.name;
        EXPECT_EQ(RequestBody(server.Requests()[0]), c.body) << c.name;
    }
}

TEST(WebRequestBodies, InetSendsNoBodyWithGetAndPostTextWhenBytesAreEmpty) {
    // Method 0 is GET and sends no body even when post text is present.
    const BodyCase cases[] = {
        {"get ignores post text", 0, "ignored", "", "GET / HTTP/1.1", ""},
        {"post text", 1, "x=1", "", "POST / HTTP/1.1", "x=1"},
        {"bytes win", 1, "text", "bytes", "POST / HTTP/1.1", "bytes"},
    };
    for (const BodyCase& c : cases) {
        RawHttpServer server(Always(Reply("", "")));
        CookieStore store;
        InetRequest request{.url = server.Base() + "/",
                            .method = c.method,
                            .postText = c.postText,
                            .postBytes = c.postBytes};
        (void)WebRequestInet(request, store);
        ASSERT_EQ(server.Requests().size(), 1u) << c.name;
        EXPECT_EQ(RequestLine(server.Requests()[0]), c.requestLine) << c.name;
        EXPECT_EQ(RequestBody(server.Requests()[0]), c.body) << c.name;
    }
}

// Redirects /start to /final once and sets a cookie on the redirect reply itself.
RawHttpServer::Responder RedirectOnce() {
    return [](const std::string& request) {
        if (RequestLine(request).starts_with("GET /start ")) {
            return std::string(
                "HTTP/1.1 302 Found\r\nLocation: /final\r\nSet-Cookie: hop=1\r\n"
                "Content-Length: 5\r\nConnection: close\r\n\r\nmoved");
        }
        return Reply("", "final");
    };
}

TEST(WebRequestRedirects, FollowedUnlessNoRedirect) {
    for (const bool noRedirect : {false, true}) {
        RawHttpServer comServer(RedirectOnce());
        ComRequest com{.url = comServer.Base() + "/start", .noRedirect = noRedirect};
        const std::string comBody = WebRequestCom(com);
        // With noRedirect, the 302 reply's own body and status come back and /final is never
        // requested.
        EXPECT_EQ(comBody, noRedirect ? "moved" : "final");
        EXPECT_EQ(com.status, noRedirect ? 302 : 200);
        EXPECT_EQ(comServer.Requests().size(), noRedirect ? 1u : 2u);

        RawHttpServer inetServer(RedirectOnce());
        CookieStore store;
        InetRequest inet{.url = inetServer.Base() + "/start", .noRedirect = noRedirect};
        EXPECT_EQ(WebRequestInet(inet, store), noRedirect ? "moved" : "final");
        EXPECT_EQ(inetServer.Requests().size(), noRedirect ? 1u : 2u);
        // The store keeps what the redirect set, even when the routine stops at it.
        EXPECT_EQ(store.CookieTextFor(inetServer.Base() + "/", true), "hop=1");
    }
}

TEST(WebRequestTimeouts, ComGivesUpOnASlowReplyOnlyWhenTheLimitIsShorter) {
    // The server is built to answer slowly, so a one-second limit runs out before its reply,
    // giving an empty body and status 0.
    RawHttpServer slow(Always(Reply("", "late")), 2500);
    ComRequest impatient{.url = slow.Base() + "/", .timeoutSeconds = 1};
    EXPECT_EQ(WebRequestCom(impatient), "");
    EXPECT_EQ(impatient.status, 0);

    ComRequest patient{.url = slow.Base() + "/", .timeoutSeconds = 0};  // 15 seconds
    EXPECT_EQ(WebRequestCom(patient), "late");
}

TEST(WebRequestTimeouts, ComTimeoutArgumentMapsToMilliseconds) {
    // -1 yields no value at all, 0 and other negative numbers take the 15000 ms default, and
    // positive values are seconds times 1000.
    EXPECT_EQ(ComTimeoutMilliseconds(-1), std::nullopt);
    for (const int seconds : {0, -5, -2}) {
        EXPECT_EQ(ComTimeoutMilliseconds(seconds), 15000) << seconds;
    }
    EXPECT_EQ(ComTimeoutMilliseconds(3), 3000);
}

TEST(WebRequestInetTarget, PortAndPathComeFromTheAddress) {
    struct Case {
        const char* url;
        bool secure;
        const char* host;
        long port;
        const char* path;
    };
    // The scheme is matched regardless of case and the host is lowered; an address without a
    // scheme is plain HTTP, default ports are 80 and 443, the path defaults to '/' and keeps its
    // query, and a port above 65535 gives -1.
    const Case cases[] = {
        {"https://Host.Example/x?y=1", true, "host.example", 443, "/x?y=1"},
        {"HTTPS://h.example", true, "h.example", 443, "/"},
        {"http://h.example:8080", false, "h.example", 8080, "/"},
        {"http://h.example:8080/a/b?c=d/e", false, "h.example", 8080, "/a/b?c=d/e"},
        {"https://h.example:8443/", true, "h.example", 8443, "/"},
        {"http://h.example", false, "h.example", 80, "/"},
        {"h.example/p", false, "h.example", 80, "/p"},
        {"http://h.example:99999/", false, "h.example", -1, "/"},
    };
    for (const Case& c : cases) {
        const InetTarget target = InetTargetOf(c.url);
        EXPECT_EQ(target.secure, c.secure) << c.url;
        EXPECT_EQ(target.host, c.host) << c.url;
        EXPECT_EQ(target.port, c.port) << c.url;
        EXPECT_EQ(target.path, c.path) << c.url;
    }
}

TEST(WebRequestInetTarget, ConnectsToThePortTheAddressGivesThroughAProxy) {
    // A proxy sees the port the routine connects to: in the absolute address of a plain
    // request, in the CONNECT line of a secure one.
    RawHttpServer proxy([](const std::string& request) {
        return RequestLine(request).starts_with("CONNECT")
                   ? std::string("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                   : Reply("", "via proxy");
    });
    CookieStore store;
    // A plain request through a proxy sends the absolute address with its explicit port; a secure
    // one sends CONNECT with the default 443, which this proxy refuses, so the body is empty.
    InetRequest plain{.url = "http://h.example:8080", .proxy = proxy.Base()};
    EXPECT_EQ(WebRequestInet(plain, store), "via proxy");
    InetRequest secure{.url = "https://h.example/x?y=1", .proxy = proxy.Base()};
    EXPECT_EQ(WebRequestInet(secure, store), "");
    ASSERT_EQ(proxy.Requests().size(), 2u);
    EXPECT_EQ(RequestLine(proxy.Requests()[0]), "GET http://h.example:8080/ HTTP/1.1");
    EXPECT_EQ(RequestLine(proxy.Requests()[1]), "CONNECT h.example:443 HTTP/1.1");

    ComRequest com{.url = "http://other.example/p",
                   .proxy = proxy.Base(),
                   .proxyUser = "user",
                   .proxyPassword = "secret"};
    EXPECT_EQ(WebRequestCom(com), "via proxy");
    const std::string sent = proxy.Requests().back();
    EXPECT_EQ(RequestLine(sent), "GET http://other.example/p HTTP/1.1");
    // The COM routine sends the proxy user and password to the proxy as a Basic
    // Proxy-Authorization header.
    EXPECT_NE(sent.find("\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos);
}

TEST(WebRequestInetTarget, AddressWithoutAUsablePortSendsNothingAndTouchesNoOutput) {
    RawHttpServer server(Always(Reply("", "")));
    CookieStore store;
    InetRequest request{.url = "http://127.0.0.1:99999/",
                        .cookies = "a = 1",
                        .returnedCookies = "before",
                        .headers = "X: 1"};
    // An unusable port stops the Inet routine before anything is sent, and every in-out field
    // keeps its caller value, the spaced cookie text included.
    EXPECT_EQ(WebRequestInet(request, store), "");
    EXPECT_EQ(request.headers, "X: 1");
    EXPECT_EQ(request.cookies, "a = 1");
    EXPECT_EQ(request.returnedCookies, "before");
}

TEST(WebRequestFailures, ComFailedExchangeStillRewritesTheCookieText) {
    // Nothing listens on port 1 of the loopback address.
    ComRequest request{
        .url = "http://127.0.0.1:1/", .cookies = "a = 1; b=2", .returnedCookies = "stale"};
    // Unlike the Inet routine, a failed COM exchange still clears the returned cookies and
    // rewrites the caller's cookie text without spaces.
    EXPECT_EQ(WebRequestCom(request), "");
    EXPECT_EQ(request.status, 0);
    EXPECT_EQ(request.returnedCookies, "");
    EXPECT_EQ(request.cookies, "a=1; b=2");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(PlainGet, WholeBodyOnSuccessNothingOnAnyFailure) {
    // The body holds a zero byte, so a copy cut at the first zero would not match.
    const std::string binary("\x89PNG\0\x01\x02", 7);
    RawHttpServer server([&](const std::string& request) {
        if (RequestLine(request).starts_with("GET /missing ")) {
            return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
        }
        if (RequestLine(request).starts_with("GET /short ")) {
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut");
        }
        return Reply("", binary);
    });
    EXPECT_EQ(HttpGetBytes(server.Base() + "/avatar"), binary);
    EXPECT_EQ(HttpGetBytes(server.Base() + "/missing"), std::nullopt);
    // Content-Length promises 100 bytes but only 3 arrive, so the short body is refused; a 404, a
    // closed port and a non-HTTP scheme likewise give no value.
    EXPECT_EQ(HttpGetBytes(server.Base() + "/short"), std::nullopt);
    EXPECT_EQ(HttpGetBytes("http://127.0.0.1:1/"), std::nullopt);
    EXPECT_EQ(HttpGetBytes("ftp://127.0.0.1/"), std::nullopt);
    // No header of the program's own goes with it.
    EXPECT_EQ(SentHeaderLines(server.Requests()[0]), std::vector<std::string>{});
}

}  // namespace
}  // namespace corvane
