// How the plain http client takes an address apart and where a redirect's Location leads.
#include <gtest/gtest.h>

#include <string>

#include "platform/plain_http_url.h"

namespace corvane {
namespace {

using namespace std::string_view_literals;

TEST(PlainHttpUrl, SplitsHostPortAndRequestTarget) {
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"http://www.corvane.example/notice.html", "www.corvane.example", 80, "/notice.html",
         "www.corvane.example"},
        {"HTTP://Host.Example", "Host.Example", 80, "/", "Host.Example"},
        {"http://h:80/a", "h", 80, "/a", "h"},
        {"http://h:/a", "h", 80, "/a", "h"},  // an empty port is the default one
        {"http://127.0.0.1:8080/a?b=c#part", "127.0.0.1", 8080, "/a?b=c", "127.0.0.1:8080"},
        {"http://h?q=1", "h", 80, "/?q=1", "h"},
        {"http://[::1]:8080/x", "::1", 8080, "/x", "[::1]:8080"},
        {"http://[2001:db8::7]/", "2001:db8::7", 80, "/", "[2001:db8::7]"},
        // Bytes that would split or end the request line are sent percent-encoded.
        {"http://h/a b\r\nX-Evil: 1", "h", 80, "/a%20b%0D%0AX-Evil:%201", "h"},
        {"http://h/\xC4\xE3", "h", 80, "/%C4%E3", "h"},
    };
    for (const Case& c : cases) {
        const std::optional<PlainHttpUrl> url = ParsePlainHttpUrl(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->target, c.target) << c.url;
        EXPECT_EQ(url->HostHeader(), c.hostHeader) << c.url;
    }
}

TEST(PlainHttpUrl, RefusesWhatItCannotRequestPlainly) {
    const std::string_view urls[] = {
        "",
        "https://h/",
        "ftp://h/",
        "http:/h/",
        "http://",
        "http:///path",
        "http://user@h/",  // user information is never sent in clear
        "http://user:pw@h:81/",
        "http://h:81@evil/",
        "http://h:0/",
        "http://h:65536/",
        "http://h:8o/",
        "http://h:-1/",
        "http://h:80:81/",
        "http://[::1/",
        "http://[zz::1]/",
        "http://[::1]x/",
        "http://[fe80::1%25eth0]/",  // zone identifiers are not supported
        "http://[::\0@evil]/"sv,     // inet_pton would stop at the NUL
        "http://h st/",
        "http://h\r\nX: y/",
        "http://\xC4\xE3.example/",
        "www.corvane.example/notice.html",
    };
    for (const std::string_view url : urls) {
        EXPECT_FALSE(ParsePlainHttpUrl(url)) << url;
    }
}

TEST(PlainHttpUrl, ResolvesLocationAgainstTheCurrentAddress) {
    const PlainHttpUrl base = *ParsePlainHttpUrl("http://h:81/a/b/c?q=1");
    struct Case {
        const char* location;
        const char* resolved;
    };
    const Case cases[] = {
        {"/x", "http://h:81/x"},
        {"x", "http://h:81/a/b/x"},
        {"x?y=2#frag", "http://h:81/a/b/x?y=2"},
        {"./", "http://h:81/a/b/"},
        {"../x", "http://h:81/a/x"},
        {"../../../../x", "http://h:81/x"},  // never above the root
        {"/a/./b/../x", "http://h:81/a/x"},
        {"?n", "http://h:81/a/b/c?n"},
        {"", "http://h:81/a/b/c?q=1"},
        {"#top", "http://h:81/a/b/c?q=1"},
        {"//other/y", "http://other/y"},
        {"http://other:82/z", "http://other:82/z"},
        {"HTTPS://secure/z#f", "HTTPS://secure/z"},
        {"ftp://files/z", "ftp://files/z"},
        {"a:b", "a:b"},                    // a scheme of its own, not a path
        {"1a:b", "http://h:81/a/b/1a:b"},  // a scheme starts with a letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveLocation(base, c.location), c.resolved) << c.location;
    }
}

}  // namespace
}  // namespace corvane
