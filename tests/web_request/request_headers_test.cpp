// The header texts both request routines build and read: default completion, the agent, and the
// cookies collected from a reply.
#include <gtest/gtest.h>

#include <string>

#include "web/request_headers.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

// The page address; the defaults put it in the Referer line.
const std::string kUrl = "http://h.example/p";
// The agent the default headers add when the caller gives none.
const std::string kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

TEST(DefaultHeaders, CompletionKeepsCallerLinesAndAppendsWhatIsMissing) {
    struct Case {
        const char* name;
        std::string headers;
        std::string cookies;
        HeaderDefaults routine;
        std::string completed;
    };
    const Case cases[] = {
        {"com empty", "", "", HeaderDefaults::kCom,
         "Accept: */*\r\nReferer: " + kUrl + "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kAgent +
             "\r\nContent-Type: application/x-www-form-urlencoded"},
        {"inet empty with cookies", "", "a=1", HeaderDefaults::kInet,
         "Accept: */*\r\nReferer: " + kUrl +
             "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"
             "\r\nCookie: a=1"},
        {"com ignores cookies", "", "a=1", HeaderDefaults::kCom,
         "Accept: */*\r\nReferer: " + kUrl + "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kAgent +
             "\r\nContent-Type: application/x-www-form-urlencoded"},
        {"lower-case names are not recognised",
         "accept: a\r\nreferer: r\r\nuser-agent: u\r\ncontent-type: c", "", HeaderDefaults::kCom,
         "accept: a\r\nreferer: r\r\nuser-agent: u\r\ncontent-type: c\r\nAccept: */*\r\nReferer: " +
             kUrl + "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kAgent +
             "\r\nContent-Type: application/x-www-form-urlencoded"},
        {"a name found anywhere counts", "X-Note: Accept:Referer:Accept-Language:Content-Type:", "",
         HeaderDefaults::kInet, "X-Note: Accept:Referer:Accept-Language:Content-Type:"},
        {"all given",
         "Content-Type: t\r\nUser-Agent: u\r\nReferer: r\r\nAccept: a\r\n"
         "Accept-Language: l",
         "", HeaderDefaults::kCom,
         "Content-Type: t\r\nUser-Agent: u\r\nReferer: r\r\nAccept: a\r\nAccept-Language: l"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompleteDefaultHeaders(c.headers, kUrl, c.cookies, c.routine), c.completed)
            << c.name;
    }
}

TEST(DefaultHeaders, LinesToSendAreTrimmedAndNamelessLinesDropped) {
    // Blank lines, lines without a colon and lines with an empty name are dropped. Name and value
    // are trimmed and rejoined with ": ".
    EXPECT_EQ(HeaderLinesToSend("  A :  1 \r\n\r\nno colon\r\n: empty name\r\nB:2\r\n"),
              (std::vector<std::string>{"A: 1", "B: 2"}));
    // The split is at the first colon, so the value keeps any later colons.
    EXPECT_EQ(HeaderName(" X-A : b:c "), "X-A");
    EXPECT_EQ(HeaderValue(" X-A : b:c "), "b:c");
    // Without a colon, both the name and the value are empty.
    EXPECT_EQ(HeaderName("none"), "");
    EXPECT_EQ(HeaderValue("none"), "");
}

TEST(InetAgent, TakenFromTheCallersUserAgentLine) {
    struct Case {
        const char* headers;
        std::string agent;
    };
    // Without a User-Agent line, the default agent is returned.
    const Case cases[] = {
        {"", kAgent},
        {"Accept: */*", kAgent},
        {"User-Agent: Custom/1.0\r\nAccept: */*", "Custom/1.0"},
        // Found without regard to case, but cut out with case: the value after the first colon.
        {"user-agent: lower/1.0\r\nAccept: */*", "lower/1.0\r\nAccept: */*"},
        // The last line has no line break after it, so the value after the text's first colon
        // is taken: here the Accept line's.
        {"Accept: */*\r\nUser-Agent: Last/1.0", "*/*\r\nUser-Agent: Last/1.0"},
        {"User-Agent: Only/1.0", "Only/1.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InetUserAgent(c.headers), c.agent) << c.headers;
    }
}

TEST(ReturnedCookies, CollectedFromSetCookieLinesInAnyCase) {
    struct Case {
        const char* headers;
        const char* normalised;
        const char* returned;
    };
    // Any casing of "set-cookie" is rewritten as "Set-Cookie". Each such line's value is trimmed
    // and joined with "; ", so "  c=3  " gives "c=3".
    const Case cases[] = {
        {"Set-Cookie: a=1; path=/\r\nset-cookie: b=2\r\n",
         "Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", "a=1; b=2"},
        {"SET-COOKIE:  c=3  \r\nX: y\r\n", "Set-Cookie:  c=3  \r\nX: y\r\n", "c=3"},
        {"Content-Type: text/html\r\n", "Content-Type: text/html\r\n", ""},
        {"", "", ""},
        // A line that names Set-Cookie without its colon gives an empty item.
        {"X-Set-Cookie-Note; y\r\nSet-Cookie: d=4\r\n",
         "X-Set-Cookie-Note; y\r\nSet-Cookie: d=4\r\n", "; d=4"},
    };
    for (const Case& c : cases) {
        // Collection reads the normalised text, so normalising must come first.
        const std::string normalised = NormaliseSetCookie(c.headers);
        EXPECT_EQ(normalised, c.normalised) << c.headers;
        EXPECT_EQ(CollectReturnedCookies(normalised), c.returned) << c.headers;
    }
}

}  // namespace
}  // namespace corvane
