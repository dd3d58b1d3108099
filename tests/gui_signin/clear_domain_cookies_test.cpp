/*
 * Checks that ClearDomainCookies removes from a CookieStore every cookie the given host would
 * receive, its host-only cookies and domain cookies of its parent domains, HttpOnly ones included,
 * and leaves the rest, both in memory and in the store's file.
 */
#include "service/clear_domain_cookies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cookie_store.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

// One fixed clock for every store, so cookies given a later expiry count as persistent and none
// expire during a test.
constexpr int64_t kNow = 1'800'000'000;

std::vector<std::string> CookieIds(const CookieStore& store) {
    std::vector<std::string> ids;
    for (const Cookie& cookie : store.AllCookies()) {
        // Domain cookies get a leading dot and host-only ones none, e.g. uin set with
        // domain=vesk.example shows as uin@.vesk.example.
        ids.push_back(cookie.name + "@" + (cookie.hostOnly ? "" : ".") + cookie.domain);
    }
    // Sorted so comparisons ignore the store's order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct ClearCase {
    const char* what;
    const char* domain;
    std::vector<std::string> left;
};

class ClearDomainCookiesTest : public ::testing::TestWithParam<ClearCase> {};

// One store with cookies on the login hosts, their main domain, a sibling and a stranger; each
// case clears one domain and names what must survive.
TEST_P(ClearDomainCookiesTest, LeavesOnlyCookiesTheDomainDoesNotReceive) {
    CookieStore store({}, [] { return kNow; });
    const std::string persistent = "; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/";
    ASSERT_TRUE(store.SetCookie("http://xui.login.vesk.example", "xhost", "1" + persistent));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example", "lhost", "2; HttpOnly"));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example", "uin",
                                "o0012345; domain=vesk.example" + persistent));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example", "p_skey",
                                "secret; HttpOnly; domain=.vesk.example"));
    ASSERT_TRUE(store.SetCookie("http://y.vesk.example", "sibling", "3"));
    ASSERT_TRUE(store.SetCookie("http://other.example", "uin", "o999" + persistent));

    // For login.vesk.example, lhost and both .vesk.example cookies go; xhost stays because a
    // sub-host's host-only cookie is not sent to its parent, and sibling because y is another
    // host.
    ClearDomainCookies(store, GetParam().domain);

    EXPECT_EQ(CookieIds(store), GetParam().left) << GetParam().what;
}

// The port case expects the same survivors as the plain host, so a port is ignored when matching.
INSTANTIATE_TEST_SUITE_P(
    Domains, ClearDomainCookiesTest,
    ::testing::Values(
        ClearCase{"the host's own and the main domain's cookies go, HttpOnly ones too",
                  "login.vesk.example",
                  {"sibling@y.vesk.example", "uin@other.example", "xhost@xui.login.vesk.example"}},
        ClearCase{"a sub-domain clears itself and the shared main-domain cookies",
                  "xui.login.vesk.example",
                  {"lhost@login.vesk.example", "sibling@y.vesk.example", "uin@other.example"}},
        ClearCase{"a port in the configured host changes nothing",
                  "login.vesk.example:8080",
                  {"sibling@y.vesk.example", "uin@other.example", "xhost@xui.login.vesk.example"}},
        ClearCase{"a domain with no cookies leaves the store as it was",
                  "space.vesk2.example",
                  {"lhost@login.vesk.example", "p_skey@.vesk.example", "sibling@y.vesk.example",
                   "uin@.vesk.example", "uin@other.example", "xhost@xui.login.vesk.example"}}));

TEST(ClearDomainCookies, RemovesClearedCookiesFromTheCookieFileToo) {
    const testing::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "cookies.txt";
    {
        // Both cookies carry an expiry, so they belong in the file; the block ends the store
        // before reread loads that same file.
        CookieStore store(file, [] { return kNow; });
        ASSERT_TRUE(store.SetCookie("http://login.vesk.example", "skey",
                                    "@abc; expires=Wed, 01 Jan 2031 00:00:00 GMT"));
        ASSERT_TRUE(store.SetCookie("http://y.vesk.example", "keep",
                                    "1; expires=Wed, 01 Jan 2031 00:00:00 GMT"));
        ClearDomainCookies(store, "login.vesk.example");
    }
    const CookieStore reread(file, [] { return kNow; });
    EXPECT_EQ(CookieIds(reread), std::vector<std::string>{"keep@y.vesk.example"});
}

// An address as a host has no main domain to speak of: the host cookies still go.
TEST(ClearDomainCookies, LoopbackAddressWithPortClearsItsHostCookies) {
    CookieStore store({}, [] { return kNow; });
    ASSERT_TRUE(store.SetCookie("http://127.0.0.1:4000/cgi-bin/login", "uin", "o1; path=/"));
    ASSERT_TRUE(store.SetCookie("http://127.0.0.1:4000", "skey", "@k; HttpOnly"));
    ClearDomainCookies(store, "127.0.0.1:4000");
    EXPECT_TRUE(store.AllCookies().empty());
}

}  // namespace
}  // namespace corvane
