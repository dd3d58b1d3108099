// Edges of the sign-in values, cookie expiry and JSON decoding that a one-character slip in the
// code would move, and the node limit that bounds what a reply can cost.
#include <gtest/gtest.h>

#include <string>

#include "platform/cookie_store.h"
#include "service/login_values.h"
#include "service/song_search.h"
#include "web/json/json_document.h"
#include "web/json/json_escape.h"

namespace corvane {
namespace {

TEST(HardenEdges, GtkReadsBytesAboveAsciiAsTheirOwnCharacters) {
    // 0x80 alone is the euro sign (0x20AC); a lead byte without its trail counts as "?".
    EXPECT_EQ(ComputeGtk("\x80"), "185937");
    EXPECT_EQ(ComputeGtk("\x81"), "177636");
    EXPECT_EQ(ComputeGtk("@\x81"), "5862084");
    EXPECT_EQ(ComputeGtk("@a\x80"
                         "b"),
              "2089155316");
}

TEST(HardenEdges, GtkComesFromSkeyEvenWhenPSkeyComesFirst) {
    const LoginValues values = ParseLoginCookie("x=1; uin=o0123; p_skey=@PPPP; skey=@abc; y=2");
    EXPECT_EQ(values.uin, "123");
    EXPECT_EQ(values.g_tk, ComputeGtk("@abc"));
    EXPECT_EQ(values.g_tk, "2088882539");
}

TEST(HardenEdges, MaxAgeTenIsGoneAtExactlyTenSecondsLater) {
    int64_t now = 1'700'000'000;
    CookieStore store({}, [&] { return now; });
    ASSERT_TRUE(store.SetCookie("http://a.example/", "k", "v; max-age=10"));
    now += 9;
    EXPECT_EQ(store.CookieTextFor("http://a.example/", true), "k=v");
    now += 1;
    EXPECT_EQ(store.CookieTextFor("http://a.example/", true), "");
}

TEST(HardenEdges, HighestSurrogatePairDecodesToTheLastCharacter) {
    // U+10FFFF in GB18030.
    EXPECT_EQ(JSON_解码转义("\\uDBFF\\uDFFF"), "\xE3\x32\x9A\x35");
    EXPECT_EQ(JSON_解码转义("a\\uDBFF\\uDFFFb"),
              "a\xE3\x32\x9A\x35"
              "b");
}

// A search reply whose song list holds count bare numbers.
std::string ListOf(size_t count) {
    std::string text = R"({"data":{"song":{"list":[)";
    text.reserve(text.size() + count * 2 + 8);
    for (size_t i = 0; i < count; ++i) {
        text += i == 0 ? "0" : ",0";
    }
    return text + "]}}}";
}

TEST(HardenEdges, ReplyPastTheNodeLimitIsAFailureNotATruncation) {
    // The root, data, song and list take four nodes.
    JSON文档 within;
    EXPECT_EQ(within.解析(ListOf(kMostJsonNodes - 4)), 0);
    EXPECT_EQ(static_cast<size_t>(within.取节点数()), kMostJsonNodes);
    EXPECT_EQ(ReadSearchSongs(ListOf(kMostJsonNodes - 3)), std::nullopt);

    for (const bool strict : {false, true}) {
        JSON文档 document;
        EXPECT_EQ(document.解析(ListOf(kMostJsonNodes), strict), 91);
        std::string message;
        document.取错误信息(&message);
        EXPECT_NE(message.find(std::to_string(kMostJsonNodes)), std::string::npos);
        EXPECT_LE(static_cast<size_t>(document.取节点数()), kMostJsonNodes + 1);
    }
}

}  // namespace
}  // namespace corvane
