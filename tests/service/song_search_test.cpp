/*
 * Tests the readers that turn JSON replies into SongRecord and PlaylistEntry values: first on
 * fixed strings, then against a simulated service reached over HTTPS. Text fields come back in the
 * program's internal encoding, which is why the simulator test compares titles through GbkToUtf8.
 * ReadSearchSongs returns no value when the reply does not parse. A parsed reply with no list
 * gives zero songs.
 */
#include "service/song_search.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "service/playlists.h"
#include "support/simulated_service.h"
#include "support/temp_folder.h"

namespace corvane {
namespace {

TEST(ReadSearchSongs, FieldsFlagsAndMissingParts) {
    const std::string reply =
        R"({"data":{"song":{"list":[)"
        R"({"title":"A\"b\u4e2d\/z","mid":"001","singer":[{"name":"S1"},{"name":"S2"}],)"
        R"("album":{"name":"Al"},"file":{"size_ape":0,"size_flac":"123","size_320":5,"size_128":4}},)"
        R"({"title":"t2","mid":"002"}]}}})";
    const auto songs = ReadSearchSongs(reply);
    ASSERT_TRUE(songs);
    ASSERT_EQ(songs->size(), 2u);
    const SongRecord& first = (*songs)[0];
    EXPECT_EQ(first.title, "A\"b中/z");
    EXPECT_EQ(first.singer, "S1");
    EXPECT_EQ(first.album, "Al");
    EXPECT_EQ(first.mid, "001");
    EXPECT_FALSE(first.hasApe);
    EXPECT_TRUE(first.hasFlac);
    EXPECT_TRUE(first.has320);
    EXPECT_EQ(first.size128, "4");
    // Missing members give empty sizes, which count as offered.
    const SongRecord& second = (*songs)[1];
    EXPECT_EQ(second.singer, "");
    EXPECT_TRUE(second.hasApe && second.hasFlac && second.has320);
}

TEST(ReadSearchSongs, ReplyShapes) {
    const struct {
        const char* what;
        const char* reply;
        bool parses;
        size_t songs;
    } cases[] = {
        {"empty list", R"({"data":{"song":{"list":[]}}})", true, 0},
        {"no list at all gives no rows", R"({"code":0,"data":{}})", true, 0},
        {"error reply", R"({"code":-1,"msg":"bad"})", true, 0},
        {"bytes after the document", R"({"data":{}} x)", false, 0},
        {"cut short is completed", R"({"data":{"song":{"list":[{"title":"a")", true, 1},
    };
    for (const auto& c : cases) {
        const auto songs = ReadSearchSongs(c.reply);
        EXPECT_EQ(songs.has_value(), c.parses) << c.what;
        if (songs) {
            EXPECT_EQ(songs->size(), c.songs) << c.what;
        }
    }
}

TEST(ReadPlaylists, EntriesAndSongs) {
    // tid may be a number or a string; either way it becomes text.
    const auto entries =
        ReadPlaylists(R"({"data":{"disslist":[{"diss_name":"one","tid":11,"song_cnt":3},)"
                      R"({"diss_name":"\u4e24","tid":"12","song_cnt":0}]}})");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].dissName, "one");
    EXPECT_EQ((*entries)[0].tid, "11");
    EXPECT_EQ((*entries)[1].dissName, "两");
    EXPECT_EQ(ReadPlaylists(R"({"data":{}})")->size(), 0u);

    const auto songs = ReadPlaylistSongs(
        R"({"cdlist":[{"songlist":[{"songname":"s","albumname":"a","singer":[{"name":"x"}],)"
        R"("sizeape":0,"sizeflac":0,"size320":0,"strMediaMid":"m1"}]}]})");
    ASSERT_TRUE(songs);
    ASSERT_EQ(songs->size(), 1u);
    // This reply has no size128, so the 128mp3 tag still shows while the badge stays -1.
    EXPECT_EQ(SongRow((*songs)[0]).cells[5], "128mp3");  // size128 is never given here
    EXPECT_EQ(SongRow((*songs)[0]).imageIndex, -1);
}

// The readers against the simulator's real replies, over HTTPS with its own authority.
class ServiceAgainstSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator serves from the temporary folder; its host names are copied for the
        // service calls.
        ASSERT_TRUE(service_.Start(folder_.Path()));
        hosts_ = service_.hosts;
    }

    testing::TempFolder folder_;
    testing::SimulatedService service_;
    ServiceHosts hosts_;

    vesk_sim::Simulator& Sim() { return *service_.sim; }
};

TEST_F(ServiceAgainstSimulator, SearchReadsAtMostFortySongs) {
    // An empty search term still returns a full page, capped at forty songs.
    const auto reply = SearchSongs(hosts_, "");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->songs.size(), 40u);
    // The wrapper is cut by the length of "callback" alone; the parser skips what is left of the
    // longer name the service really uses.
    EXPECT_TRUE(reply->text.starts_with("lbacksong2020({")) << reply->text.substr(0, 40);
    for (const SongRecord& song : reply->songs) {
        // Each song is matched to the simulator's catalogue by mid, and its title and flags are
        // checked against the catalogue entry.
        const vesk_sim::Song* known = Sim().GetCatalogue().FindSong(song.mid);
        ASSERT_NE(known, nullptr) << song.mid;
        EXPECT_EQ(GbkToUtf8(song.title), known->title);
        EXPECT_EQ(song.hasFlac, known->sizeFlac != 0);
        EXPECT_EQ(song.has320, known->size320 != 0);
    }
}

TEST_F(ServiceAgainstSimulator, UnreachableOrBrokenServiceChangesNothing) {
    vesk_sim::EndpointFaults faults;
    faults.emptyReply = true;
    Sim().SetEndpointFaults(vesk_sim::Endpoint::kSearch, faults);
    EXPECT_FALSE(SearchSongs(hosts_, "a"));
    // Faults are reset first, so emptyReply does not carry over into the status-500 case.
    faults = {};
    faults.errorStatus = 500;
    Sim().SetEndpointFaults(vesk_sim::Endpoint::kSearch, faults);
    const auto reply = SearchSongs(hosts_, "a");  // an error page is no list of songs
    EXPECT_TRUE(!reply || reply->songs.empty());
}

TEST_F(ServiceAgainstSimulator, PlaylistsWithTheAccountCookie) {
    const std::string uin(vesk_sim::kDemoAccount);
    std::string cookie = Sim().SignInCookies(uin);
    // 5 is the length of "skey="; g_tk is then computed from the text up to the next ';'.
    const std::string skey = cookie.substr(cookie.find("skey=") + 5);
    const std::string g_tk = vesk_sim::TokenOfSkey(skey.substr(0, skey.find(';')));
    const auto entries = FetchPlaylists(hosts_, cookie, uin, g_tk);
    ASSERT_TRUE(entries);
    ASSERT_FALSE(entries->empty());
    EXPECT_EQ(cookie.find("; ; "), std::string::npos);
    EXPECT_EQ(cookie.find("= "), std::string::npos);  // no spaces inside items after the merge

    // A largest playlist of at least 1000 songs shows that long playlists are read in full.
    size_t biggest = 0;
    for (const PlaylistEntry& entry : *entries) {
        const auto songs = FetchPlaylistSongs(hosts_, entry.tid, uin);
        ASSERT_TRUE(songs) << entry.tid;
        biggest = std::max(biggest, songs->size());
    }
    EXPECT_GE(biggest, 1000u);
}

}  // namespace
}  // namespace corvane
