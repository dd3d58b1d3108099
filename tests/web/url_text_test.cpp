/*
 * Checks the URL text helpers against fixed inputs and expected outputs. The helpers cover taking
 * a host out of a URL, with an optional port and trimming to the main domain, percent-encoding
 * every byte after converting the text to UTF-8, and cutting a JSONP wrapper.
 */
#include "web/url_text.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The host comes back lowercased. Asking for the main domain keeps only the last two labels, and
// the port is kept only when keepPort is set.
TEST(HostOfUrl, TakesHostPortAndMainDomain) {
    const struct {
        const char* url;
        bool mainDomain;
        bool keepPort;
        const char* host;
    } cases[] = {
        {"https://Y.Vesk.COM/n/yqq/song", false, false, "y.vesk.com"},
        {"http://a.b.c.vesk.com:8080/x", false, false, "a.b.c.vesk.com"},
        {"http://a.b.c.vesk.com:8080/x", false, true, "a.b.c.vesk.com:8080"},
        {"http://a.b.c.vesk.com:8080/x", true, true, "vesk.com:8080"},
        {"https://c.y.vesk.com", true, false, "vesk.com"},
        {"y.vesk.com/path", false, false, "y.vesk.com"},  // no scheme: http assumed
        {"localhost", true, false, "localhost"},          // one label stays as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostOfUrl(c.url, c.mainDomain, c.keepPort), c.host) << c.url;
    }
}

TEST(UrlEncodeUtf8, EncodesEveryByte) {
    EXPECT_EQ(UrlEncodeUtf8("ab"), "%61%62");
    EXPECT_EQ(UrlEncodeUtf8(" "), "%20");
    EXPECT_EQ(UrlEncodeUtf8(""), "");
    EXPECT_EQ(UrlEncodeUtf8("\xD6\xD0\xCE\xC4"), "%E4%B8%AD%E6%96%87");  // 中文 in GBK
}

// Only the callback's length counts. With the ten-letter "callbackXY", the cut starts eleven
// characters in, so the body loses its first two characters. The last character is always dropped,
// so "cb(" and "cb()" both give empty.
TEST(UnwrapJsonp, CutsByLengthAlone) {
    EXPECT_EQ(UnwrapJsonp("callback({\"a\":1})", "callback"), "{\"a\":1}");
    EXPECT_EQ(UnwrapJsonp("callback({\"a\":1})", "callbackXY"), "a\":1}");
    EXPECT_EQ(UnwrapJsonp("cb()", "cb"), "");
    EXPECT_EQ(UnwrapJsonp("cb(", "cb"), "");
    EXPECT_EQ(UnwrapJsonp("", "callback"), "");
}

}  // namespace
}  // namespace corvane
