// The shared cookie store: which cookies go where, how Set-Cookie values and the deletion value
// are read, and what survives a restart.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/cookie_store.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

// Every store in this file reads this fixed time, so Max-Age results are exact: Max-Age=60 gives
// kNow + 60.
constexpr int64_t kNow = 1700000000;  // 2023-11-14
// The value a server sends to remove a cookie. Its expiry lies in the past, so storing it drops
// the named cookie instead of adding one. ReplacingAndExpiring appends a domain attribute to it to
// reach a domain cookie.
const std::string kDeletion = "deleted; expires=Fri, 1-Jan-1999 1:1:1 GMT; path=/;";

// A clock that never advances, for tests where nothing should expire between calls.
CookieStore::Clock FixedClock() {
    return [] { return kNow; };
}

// ParseCookieDate gives seconds since 1970, or nothing. Single-digit fields, a two-digit year and
// the layout without commas all read. A day of 32 or an hour of 25 gives nullopt instead of
// rolling over into the next month or day.
TEST(CookieDate, LenientFormsAreRead) {
    struct Case {
        const char* text;
        std::optional<int64_t> seconds;
    };
    const Case cases[] = {
        {"Fri, 1-Jan-1999 1:1:1 GMT", 915152461},
        {"Wed, 21 Oct 2015 07:28:00 GMT", 1445412480},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"tomorrow", std::nullopt},
        {"Fri, 32-Jan-1999 1:1:1 GMT", std::nullopt},
        {"Fri, 1-Jan-1999 25:1:1 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCookieDate(c.text), c.seconds) << c.text;
    }
}

// The request URL supplies the defaults. Without Domain the cookie is host-only for a.b.example,
// and without a Path starting with '/' it takes the URL's directory, /dir from /dir/page. Domain
// loses its leading dot and case. Max-Age wins over Expires. A line without '=' becomes a value
// with an empty name. A Domain that is neither the host nor a parent of it is refused, as is a
// line with nothing before the first ';'.
TEST(SetCookieParsing, AttributesAndDefaults) {
    const CookieUrl url = *ParseCookieUrl("https://a.b.example:8443/dir/page?q=1");
    struct Case {
        const char* line;
        bool parsed;
        Cookie expected;
    };
    // Cookie fields in order: name, value, domain, hostOnly, path, expires, secure, httpOnly. An
    // expires of 0 is what a line without Max-Age or Expires yields.
    const Case cases[] = {
        {"n=v", true, {"n", "v", "a.b.example", true, "/dir", 0, false, false}},
        {" n = v ; Path=/x; Secure; HttpOnly",
         true,
         {"n", "v", "a.b.example", true, "/x", 0, true, true}},
        {"n=v; Domain=.B.example", true, {"n", "v", "b.example", false, "/dir", 0, false, false}},
        {"n=v; Max-Age=60; Expires=Fri, 1-Jan-1999 1:1:1 GMT",
         true,
         {"n", "v", "a.b.example", true, "/dir", kNow + 60, false, false}},
        {"n=v; path=relative", true, {"n", "v", "a.b.example", true, "/dir", 0, false, false}},
        {"bare", true, {"", "bare", "a.b.example", true, "/dir", 0, false, false}},
        {"n=v; Domain=other.example", false, {}},
        {"n=v; Domain=b.b.example", false, {}},
        {" ; Path=/", false, {}},
    };
    for (const Case& c : cases) {
        const std::optional<Cookie> cookie = ParseSetCookie(c.line, url, kNow);
        // ASSERT ends the test at the first case whose parse result differs, so the field checks
        // below never read an empty optional.
        ASSERT_EQ(cookie.has_value(), c.parsed) << c.line;
        if (!cookie) {
            continue;
        }
        EXPECT_EQ(cookie->name, c.expected.name) << c.line;
        EXPECT_EQ(cookie->value, c.expected.value) << c.line;
        EXPECT_EQ(cookie->domain, c.expected.domain) << c.line;
        EXPECT_EQ(cookie->hostOnly, c.expected.hostOnly) << c.line;
        EXPECT_EQ(cookie->path, c.expected.path) << c.line;
        EXPECT_EQ(cookie->expires, c.expected.expires) << c.line;
        EXPECT_EQ(cookie->secure, c.expected.secure) << c.line;
        EXPECT_EQ(cookie->httpOnly, c.expected.httpOnly) << c.line;
    }
}

// A control character in the name or value refuses the whole line, since a CR LF there would add a
// header when the cookie is sent. In an attribute it voids only that attribute. Max-Age is clamped
// to 400 days, and zero or negative gives 1, a time already past. An unreadable Max-Age or an
// out-of-range Expires is ignored, leaving 0. A Path with a tab falls back to the default "/".
TEST(SetCookieParsing, HostileValuesAreRefusedOrBounded) {
    const CookieUrl url = *ParseCookieUrl("http://h.example/");
    struct Case {
        std::string line;
        bool parsed;
        int64_t expires;
        std::string path;
    };
    const Case cases[] = {
        {"a=1\r\nX-Injected: 1", false, 0, ""},
        {"a=1\tb", false, 0, ""},
        {std::string("a=\0", 3), false, 0, ""},
        {"a=1; Max-Age=99999999999999999999999", true, kNow + 400LL * 86400, "/"},
        {"a=1; Max-Age=-5", true, 1, "/"},
        {"a=1; Max-Age=0", true, 1, "/"},
        {"a=1; Max-Age=5-", true, 0, "/"},
        {"a=1; Path=/x\ty", true, 0, "/"},
        {"a=1; Expires=Fri, 1-Jan-99999 1:1:1 GMT", true, 0, "/"},
        {"a=1; Domain=h.example\t", true, 0, "/"},
    };
    for (const Case& c : cases) {
        const std::optional<Cookie> cookie = ParseSetCookie(c.line, url, kNow);
        ASSERT_EQ(cookie.has_value(), c.parsed) << c.line;
        if (cookie) {
            EXPECT_EQ(cookie->expires, c.expires) << c.line;
            EXPECT_EQ(cookie->path, c.path) << c.line;
        }
    }
}

// Insert takes a ready-made Cookie instead of a header line, so it repeats the checks. A control
// character in the value, an empty domain or a relative path each make it return false. SetCookie
// refuses the same injected value, so only the first good cookie is ever sent.
TEST(CookieStoreMatching, CookiesFromElsewhereAreCheckedBeforeStoring) {
    CookieStore store({}, FixedClock());
    const Cookie good{"n", "v", "h.example", true, "/", 0, false, false};
    EXPECT_TRUE(store.Insert(good));
    Cookie broken = good;
    broken.value = "v\r\nX: 1";
    EXPECT_FALSE(store.Insert(broken));
    broken = good;
    broken.domain = "";
    EXPECT_FALSE(store.Insert(broken));
    broken = good;
    broken.path = "relative";
    EXPECT_FALSE(store.Insert(broken));
    EXPECT_FALSE(store.SetCookie("http://h.example/", "a", "1\r\nX: 1"));
    EXPECT_EQ(store.CookieTextFor("http://h.example/", true), "n=v");
}

// Longer paths come first, so deep=3 leads for /cgi-bin/login. Host matching ignores case and
// port. /cgi-binary does not match path /cgi-bin, because a path matches only at a '/' boundary. A
// domain cookie reaches the domain and its subdomains but not a name that merely ends in the same
// letters. Secure cookies go only to https, HttpOnly ones only when includeHttpOnly is set, and an
// address that cannot be parsed gets nothing.
TEST(CookieStoreMatching, DomainPathSecureAndHttpOnlyDecideWhatIsSent) {
    CookieStore store({}, FixedClock());
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "host", "1"));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "wide", "2; domain=vesk.example"));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "deep", "3; path=/cgi-bin"));
    ASSERT_TRUE(store.SetCookie("https://login.vesk.example/", "tls", "4; secure"));
    ASSERT_TRUE(store.SetCookie("http://login.vesk.example/", "hidden", "5; HttpOnly"));
    struct Case {
        const char* url;
        bool includeHttpOnly;
        const char* text;
    };
    const Case cases[] = {
        {"http://login.vesk.example/", true, "host=1; wide=2; hidden=5"},
        {"http://login.vesk.example/", false, "host=1; wide=2"},
        {"http://LOGIN.vesk.example:81/cgi-bin/login?x", true, "deep=3; host=1; wide=2; hidden=5"},
        {"http://login.vesk.example/cgi-binary", true, "host=1; wide=2; hidden=5"},
        {"https://login.vesk.example/", false, "host=1; wide=2; tls=4"},
        {"http://xui.login.vesk.example/", true, "wide=2"},
        {"http://vesk.example/", true, "wide=2"},
        {"http://othervesk.example/", true, ""},
        {"not an address", true, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.CookieTextFor(c.url, c.includeHttpOnly), c.text) << c.url;
    }
}

// now is captured by reference, so raising it moves the store's clock between calls.
TEST(CookieStoreMatching, ReplacingAndExpiring) {
    int64_t now = kNow;
    CookieStore store({}, [&] { return now; });
    const std::string url = "http://y.vesk.example/";
    ASSERT_TRUE(store.SetCookie(url, "a", "1"));
    // Setting the same name for the same host and path replaces the value; it does not add a
    // second cookie.
    ASSERT_TRUE(store.SetCookie(url, "a", "2"));
    ASSERT_TRUE(store.SetCookie(url, "b", "1; max-age=10"));
    EXPECT_EQ(store.CookieTextFor(url, true), "a=2; b=1");
    // 11 seconds is past b's max-age of 10, so b drops out of the text while a, which has no
    // expiry, stays.
    now += 11;
    EXPECT_EQ(store.CookieTextFor(url, true), "a=2");
    // The deletion value removes host cookies; with a domain it removes the domain's cookies.
    ASSERT_TRUE(store.SetCookie(url, "w", "1; domain=vesk.example"));
    // Without a domain attribute the deletion matches only the host-only cookie a, and the domain
    // cookie w survives.
    ASSERT_TRUE(store.SetCookie(url, "a", kDeletion));
    EXPECT_EQ(store.CookieTextFor(url, true), "w=1");
    // With the domain added the deletion reaches w. The empty AllCookies shows that deleted
    // cookies leave the store and are not just hidden from the text.
    ASSERT_TRUE(store.SetCookie(url, "w", kDeletion + " domain=vesk.example"));
    EXPECT_EQ(store.CookieTextFor(url, true), "");
    EXPECT_TRUE(store.AllCookies().empty());
}

// Header names match without regard to case, and only a line whose name is exactly Set-Cookie
// counts, so X-Set-Cookie is ignored. Without Path, b and c take /a, the directory of /a/b, and so
// reach /a/x but not /. a=1, with path "/", reaches both and is listed last at /a/x because its
// path is shorter.
TEST(CookieStoreMatching, StoresEverySetCookieLineOfAHeaderBlock) {
    CookieStore store({}, FixedClock());
    store.StoreFromHeaders("http://h.example/a/b",
                           "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nset-cookie: b=2\r\n"
                           "X-Set-Cookie: no=1\r\nSET-COOKIE:c=3; HttpOnly\r\n\r\n");
    EXPECT_EQ(store.CookieTextFor("http://h.example/a/x", true), "b=2; c=3; a=1");
    EXPECT_EQ(store.CookieTextFor("http://h.example/", false), "a=1");
}

// The file holds one tab-separated line per cookie: domain, subdomain flag, path, secure flag,
// expiry, name and value. An HttpOnly domain cookie is written with a "#HttpOnly_" prefix and a
// leading dot. Only cookies with an expiry are written, so "session" is gone after reopening, and
// reopened cookies keep their Secure and HttpOnly rules.
TEST(CookieStorePersistence, PersistentCookiesSurviveARestartSessionOnesDoNot) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "data" / "cookies.txt";
    {
        CookieStore store(file, FixedClock());
        ASSERT_TRUE(store.SetCookie("http://h.example/", "uin", "o0012345; max-age=3600"));
        ASSERT_TRUE(store.SetCookie("https://h.example/", "skey",
                                    "@k; max-age=3600; HttpOnly; secure; domain=h.example"));
        ASSERT_TRUE(store.SetCookie("http://h.example/", "session", "1"));
        // The save is already known here, before the store is destroyed: after this SetCookie,
        // LastSaveSucceeded reports a save.
        EXPECT_TRUE(store.LastSaveSucceeded());
    }
    CookieStore reopened(file, FixedClock());
    EXPECT_EQ(reopened.CookieTextFor("https://h.example/", true), "uin=o0012345; skey=@k");
    // skey is a domain cookie and reaches the subdomain, but it is HttpOnly, so it appears only
    // when HttpOnly cookies are asked for.
    EXPECT_EQ(reopened.CookieTextFor("https://sub.h.example/", false), "");
    EXPECT_EQ(reopened.CookieTextFor("https://sub.h.example/", true), "skey=@k");
    const std::string text = *ReadWholeFile(file);
    EXPECT_NE(text.find("h.example\tFALSE\t/\tFALSE\t1700003600\tuin\to0012345\n"),
              std::string::npos);
    EXPECT_NE(text.find("#HttpOnly_.h.example\tTRUE\t/\tTRUE\t1700003600\tskey\t@k\n"),
              std::string::npos);
    // Nothing but the file itself is left behind in its folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// Loading skips comment and blank lines, lines without exactly seven fields, an unreadable expiry,
// a path without a leading '/' and cookies already expired by the clock. CR LF line ends read like
// LF, and a last line without a newline still loads.
TEST(CookieStorePersistence, DamagedAndExpiredLinesAreSkipped) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "cookies.txt";
    // The file is written directly here so that loading can be tested without a store having saved
    // it.
    ASSERT_TRUE(WriteFileAtomically(file,
                                    "# comment\r\n"
                                    "h.example\tFALSE\t/\tFALSE\t1800000000\tgood\t1\r\n"
                                    "h.example\tFALSE\t/\tFALSE\t1600000000\texpired\t1\n"
                                    "h.example\tFALSE\t/\tFALSE\tsoon\tbadtime\t1\n"
                                    "h.example\tFALSE\t/\tFALSE\t1800000000\ttoo\tmany\tfields\n"
                                    "only one field\n"
                                    "\n"
                                    "h.example\tFALSE\tnoslash\tFALSE\t1800000000\tbadpath\t1\n"
                                    "h.example\tFALSE\t/\tFALSE\t1800000000\ttail\tlast"));
    CookieStore store(file, FixedClock());
    EXPECT_EQ(store.CookieTextFor("http://h.example/", true), "good=1; tail=last");
}

TEST(CookieStorePersistence, UnwritableFileIsReportedAndTheStoreKeepsWorking) {
    testing::TempFolder folder;
    // A folder stands where the file should be, so the rename over it fails.
    const std::filesystem::path file = folder.Path() / "cookies.txt";
    std::filesystem::create_directories(file / "inside");
    CookieStore store(file, FixedClock());
    ASSERT_TRUE(store.SetCookie("http://h.example/", "a", "1; max-age=60"));
    // A failed save shows only in LastSaveSucceeded; the cookie kept in memory is still sent.
    EXPECT_FALSE(store.LastSaveSucceeded());
    EXPECT_EQ(store.CookieTextFor("http://h.example/", true), "a=1");
}

// Four threads each set 25 distinct cookies and read the text after every set. Afterwards the
// store and a copy reopened from the file must each hold all 100, so no concurrent change was lost
// from memory or from the saved file.
TEST(CookieStoreThreads, ConcurrentWritersAndReadersLoseNothing) {
    testing::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "cookies.txt";
    CookieStore store(file, FixedClock());
    constexpr int kThreads = 4;
    constexpr int kCookiesEach = 25;
    std::atomic<bool> readerSawGarbage{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCookiesEach; ++i) {
                const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                (void)store.SetCookie("http://h.example/", name, "v; max-age=600");
                const std::string text = store.CookieTextFor("http://h.example/", true);
                // Every cookie name here starts with 't', so any non-empty text that does not has
                // been torn or mixed up.
                if (!text.empty() && !text.starts_with("t")) {
                    readerSawGarbage = true;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(readerSawGarbage);
    EXPECT_EQ(store.AllCookies().size(), size_t{kThreads * kCookiesEach});
    CookieStore reopened(file, FixedClock());
    EXPECT_EQ(reopened.AllCookies().size(), size_t{kThreads * kCookiesEach});
}

}  // namespace
}  // namespace corvane
