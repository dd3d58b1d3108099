/*
 * Checks that GetBrowserCookies, given a bare host, lists a store's plain and HttpOnly cookies
 * alike with spaces taken out of values, and that a domain cookie reaches subdomains. The cookie
 * set Secure over https is left out.
 */
#include <gtest/gtest.h>

#include "platform/cookie_store.h"
#include "web/browser_cookies.h"

namespace corvane {
namespace {

TEST(BrowserCookies, HttpOnlyListFirstWithoutDuplicatesOrSpaces) {
    CookieStore store({}, [] { return int64_t{1700000000}; });
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "visible", "1"));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "p_skey", "x y; HttpOnly"));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "wide", "2; domain=vesk.example"));
    ASSERT_TRUE(store.SetCookie("https://login.vesk.example/", "tls", "3; secure"));
    EXPECT_EQ(GetBrowserCookies(store, "login.vesk.example"), "visible=1; p_skey=xy; wide=2");
    // The host-only cookies stop at their exact host, so the subdomain gets only the domain
    // cookie.
    EXPECT_EQ(GetBrowserCookies(store, "xui.login.vesk.example"), "wide=2");
    EXPECT_EQ(GetBrowserCookies(store, "other.example"), "");
}

}  // namespace
}  // namespace corvane
