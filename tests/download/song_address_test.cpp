/*
 * Checks the pure helpers that build a song's request guid, key request address and stream
 * address, and that cut the key out of a reply, each against the exact string expected.
 */
#include "download/song_address.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

TEST(MakeRequestGuid, SecondsFromLocalEpochThenThreeDigits) {
    const system_clock::time_point at(milliseconds(1700000000005LL));
    // The guid shifts the time by the offset's difference from eight hours: at offset 0,
    // 1700000000005 - 28800000 gives 1699971200005, and the last three digits stay the
    // milliseconds.
    EXPECT_EQ(MakeRequestGuid(at, 8 * 3600), "1700000000005");  // UTC+8: the Unix time
    EXPECT_EQ(MakeRequestGuid(at, 0), "1699971200005");         // UTC: eight hours less
    EXPECT_EQ(MakeRequestGuid(system_clock::time_point(milliseconds(1700000000999LL)), 28800),
              "1700000000999");
    EXPECT_EQ(MakeRequestGuid().size(), 13u);
}

TEST(SongKey, RequestAddressAndReply) {
    EXPECT_EQ(BuildSongKeyUrl("key.example:8080", "177637", "12345", "1700000000005", "003abc"),
              "http://key.example:8080/base/fcgi-bin/fcg_music_express_mobile3.fcg?g_tk=177637"
              "&loginUin=12345&hostUin=0&format=json&inCharset=utf8&outCharset=utf-8&notice=0"
              "&platform=yvesk&needNewCode=0&cid=205361747&uin=12345&songmid=003abc"
              "&filename=C400003abc.m4a&guid=1700000000005");
    // No account: the values are empty and the request is still made.
    EXPECT_NE(BuildSongKeyUrl("h", "", "", "g", "m").find("g_tk=&loginUin=&"), std::string::npos);

    EXPECT_EQ(
        CutSongKey(R"({"code":0,"data":{"items":[{"filename":"C400x.m4a","vkey":"ABC123"}]}})"),
        "ABC123");
    // A reply whose only field is vkey yields an empty key, as an empty reply does.
    EXPECT_EQ(CutSongKey(R"({"vkey":"first-without-comma"})"), "");
    EXPECT_EQ(CutSongKey(""), "");
}

TEST(BuildStreamUrl, PrefixAndExtensionPerQuality) {
    const struct {
        int quality;
        const char* url;
    } cases[] = {
        {1, "http://s.example/M500mid.mp3?vkey=K&guid=G&uin=U&fromtag=64"},
        {2, "http://s.example/M800mid.mp3?vkey=K&guid=G&uin=U&fromtag=64"},
        {3, "http://s.example/A000mid.ape?vkey=K&guid=G&uin=U&fromtag=64"},
        {4, "http://s.example/F000mid.flac?vkey=K&guid=G&uin=U&fromtag=64"},
        {0, ""},
        {5, ""},
    };
    // Qualities 1 to 4 each pick their own prefix and extension (M500 and M800 for mp3, A000 ape,
    // F000 flac), while 0 and 5 give an empty address.
    for (const auto& c : cases) {
        EXPECT_EQ(BuildStreamUrl("s.example", c.quality, "mid", "K", "G", "U"), c.url);
    }
    EXPECT_EQ(BuildStreamUrl("s", 1, "m", "", "G", "U"),
              "http://s/M500m.mp3?vkey=&guid=G&uin=U&fromtag=64");
}

}  // namespace
}  // namespace corvane
