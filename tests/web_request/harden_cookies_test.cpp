// The cookie store's defences: plain HTTP cannot replace, delete or plant Secure cookies, no
// cookie is stored for a public suffix, and the store is bounded in size and number.
#include <gtest/gtest.h>

#include <string>

#include "platform/cookie_store.h"
#include "platform/public_suffix.h"
#include "support/raw_http_server.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

using testing::RawHttpServer;

int64_t Now() {
    return 1'700'000'000;
}

TEST(HardenCookies, SecureCookieSurvivesSetCookieFromAPlainReply) {
    RawHttpServer plain([](const std::string&) {
        return std::string(
            "HTTP/1.1 200 OK\r\n"
            "Set-Cookie: skey=@evil; path=/\r\n"
            "Set-Cookie: uin=o0; expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n"
            "Set-Cookie: planted=1; Secure\r\n"
            "Set-Cookie: plain=1\r\n"
            "Content-Length: 2\r\nConnection: close\r\n\r\nok");
    });
    CookieStore store({}, Now);
    const std::string secure = "https://127.0.0.1/";
    ASSERT_TRUE(store.SetCookie(secure, "skey", "@real; Secure; path=/; max-age=600"));
    ASSERT_TRUE(store.SetCookie(secure, "uin", "o123; Secure; max-age=600"));

    InetRequest request{.url = plain.Base() + "/"};
    EXPECT_EQ(WebRequestInet(request, store), "ok");
    EXPECT_EQ(store.CookieTextFor(secure, true), "skey=@real; uin=o123; plain=1");
    EXPECT_EQ(store.CookieTextFor(plain.Base() + "/", true), "plain=1");

    // A secure reply still may.
    ASSERT_TRUE(store.SetCookie(secure, "skey", "@renewed; Secure; path=/"));
    EXPECT_EQ(store.CookieTextFor(secure, true), "skey=@renewed; uin=o123; plain=1");
    // Nor may it set the name on a path below the Secure cookie's; another host may.
    EXPECT_FALSE(store.SetCookie("http://127.0.0.1/", "skey", "x; path=/other"));
    EXPECT_EQ(store.CookieTextFor("https://127.0.0.1/other", true),
              "skey=@renewed; uin=o123; plain=1");
    ASSERT_TRUE(store.SetCookie("http://localhost/", "skey", "x"));
    EXPECT_EQ(store.CookieTextFor("http://localhost/", true), "skey=x");
}

TEST(HardenCookies, PublicSuffixDomainsAreRefused) {
    struct Case {
        const char* url;
        const char* setCookie;
        const char* sentTo;  // where the cookie then goes, empty when refused
        const char* notTo;
    };
    const Case cases[] = {
        {"http://a.vesk.com/", "x=1; Domain=com", "", ""},
        {"http://a.vesk.com/", "x=1; Domain=.COM", "", ""},
        {"http://a.b.co.uk/", "x=1; Domain=co.uk", "", ""},
        {"http://user.github.io/", "x=1; Domain=github.io", "", ""},  // a private suffix
        {"http://a.vesk.com/", "x=1; Domain=vesk.com", "http://other.vesk.com/", ""},
        // The host may name itself; the cookie then stays with it alone.
        {"http://github.io/", "x=1; Domain=github.io", "http://github.io/",
         "http://user.github.io/"},
    };
    for (const Case& c : cases) {
        CookieStore store({}, Now);
        store.StoreFromHeaders(c.url, std::string("Set-Cookie: ") + c.setCookie + "\r\n");
        if (*c.sentTo == '\0') {
            EXPECT_TRUE(store.AllCookies().empty()) << c.url << " " << c.setCookie;
            continue;
        }
        EXPECT_EQ(store.CookieTextFor(c.sentTo, true), "x=1") << c.url << " " << c.setCookie;
        if (*c.notTo != '\0') {
            EXPECT_EQ(store.CookieTextFor(c.notTo, true), "") << c.url << " " << c.setCookie;
        }
    }
    for (const char* suffix : {"com", "co.uk", "github.io", "example"}) {
        EXPECT_TRUE(IsPublicSuffix(suffix)) << suffix;
    }
    for (const char* domain : {"vesk.com", "b.co.uk", "user.github.io", "vesk.example"}) {
        EXPECT_FALSE(IsPublicSuffix(domain)) << domain;
    }
}

TEST(HardenCookies, StoreIsBoundedInSizeAndNumber) {
    CookieStore store({}, Now);
    // Too large a cookie is refused whole, from a reply and from the browser alike.
    EXPECT_FALSE(
        store.SetCookie("http://a.example/", "big", std::string(kLargestCookieBytes, 'v')));
    Cookie large{
        .name = "big", .value = std::string(kLargestCookieBytes, 'v'), .domain = "a.example"};
    EXPECT_FALSE(store.Insert(large));
    EXPECT_TRUE(
        store.SetCookie("http://a.example/", "fits", std::string(kLargestCookieBytes - 4, 'v')));

    // One site's flood pushes out its own oldest cookies, not another site's.
    ASSERT_TRUE(store.SetCookie("http://keep.example/", "skey", "@k"));
    for (size_t i = 0; i < kMostCookiesPerDomain + 20; ++i) {
        ASSERT_TRUE(store.SetCookie("http://flood.example/", "c" + std::to_string(i), "1"));
    }
    const auto flood = store.CookieTextFor("http://flood.example/", true);
    EXPECT_EQ(flood.find("c0=1"), std::string::npos);
    EXPECT_EQ(flood.find("c19=1;"), std::string::npos);
    EXPECT_NE(flood.find("c20=1"), std::string::npos);
    EXPECT_EQ(store.CookieTextFor("http://keep.example/", true), "skey=@k");

    // Many sites together stay within the whole store's bound, the oldest going first.
    for (int site = 0; site < 20; ++site) {
        for (size_t i = 0; i < kMostCookiesPerDomain; ++i) {
            ASSERT_TRUE(store.SetCookie("http://s" + std::to_string(site) + ".example/",
                                        "c" + std::to_string(i), "1"));
        }
    }
    EXPECT_EQ(store.AllCookies().size(), kMostCookies);
    EXPECT_EQ(store.CookieTextFor("http://keep.example/", true), "");
    EXPECT_NE(store.CookieTextFor("http://s19.example/", true), "");
}

}  // namespace
}  // namespace corvane
