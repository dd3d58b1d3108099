// Every endpoint of the simulator answers in the format the program reads, and only to the
// requests the real service would answer.
#include <map>
#include <set>

#include "catalogue.h"
#include "platform/cookie_store.h"
#include "sim_fixture.h"

namespace vesk_sim::testing {
namespace {

// The account number that the simulator's login accepts, also used as the uin in later requests.
constexpr std::string_view kAccount = "12345678";
// The return address in s_url is percent-encoded; the login test expects it decoded and then
// JSON-escaped in the reply script.
const std::string kLoginForm =
    "u=12345678&p=vesk&s_url=https%3A%2F%2Fhome.example%3A1%2F%23stat%3Dy_new.top.pop.logout";

// Sends a form-encoded POST through corvane::SendHttpRequest, the same request function the GET
// helpers use.
corvane::HttpResponse Post(const std::string& url, const std::string& body) {
    corvane::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.headerLines = {"Content-Type: application/x-www-form-urlencoded"};
    return corvane::SendHttpRequest(request);
}

using EndpointTest = SimulatorTest;

TEST(SimCatalogue, HoldsEnoughSongsOfEveryKindAndMix) {
    const Catalogue catalogue;
    ASSERT_GE(catalogue.Songs().size(), 200u);
    std::set<int> mixes;
    std::set<std::string> mids;
    bool question = false, slash = false, quote = false, korean = false, kana = false;
    for (const Song& song : catalogue.Songs()) {
        // Each song's offered qualities are packed into four bits: 128 as bit 0, 320 as bit 1, ape
        // as bit 2 and flac as bit 3. A song with 128 and flac gives 1|8 = 9. Sixteen distinct
        // values means every combination, including none, appears at least once.
        mixes.insert((song.size128 != 0) | (song.size320 != 0) << 1 | (song.sizeApe != 0) << 2 |
                     (song.sizeFlac != 0) << 3);
        mids.insert(song.mid);
        // Titles with characters that need escaping in JSON or file names, plus two non-Latin
        // scripts, must all occur.
        question |= song.title.find('?') != std::string::npos;
        slash |= song.title.find('/') != std::string::npos;
        quote |= song.title.find('"') != std::string::npos;
        korean |= song.title.find("노래") != std::string::npos;
        kana |= song.title.find("さくら") != std::string::npos;
    }
    EXPECT_EQ(mixes.size(), 16u);
    EXPECT_EQ(mids.size(), catalogue.Songs().size());
    EXPECT_TRUE(question && slash && quote && korean && kana);
    size_t longest = 0;
    for (const Playlist& playlist : catalogue.Playlists()) {
        longest = std::max(longest, playlist.songs.size());
    }
    // At least one playlist must hold 1000 or more songs, so long lists get exercised.
    EXPECT_GE(longest, 1000u);
}

TEST(SimListeners, ATakenPortFailsOrFallsBackToAFreeOne) {
    Simulator first;
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    // The first simulator holds its port, so a second one that insists on that port fails, and its
    // error names the port.
    Simulator strict({.httpPort = first.HttpPort()});
    EXPECT_FALSE(strict.Start(error));
    EXPECT_NE(error.find(std::to_string(first.HttpPort())), std::string::npos);
    // With fallBackToAnyPort set, both listeners move to other free ports.
    Simulator lenient({.httpPort = first.HttpPort(), .fallBackToAnyPort = true});
    ASSERT_TRUE(lenient.Start(error)) << error;
    EXPECT_NE(lenient.HttpPort(), first.HttpPort());
    EXPECT_NE(lenient.HttpsPort(), first.HttpsPort());
}

TEST_F(EndpointTest, LoginSetsTheSignInCookiesAndReturnsToTheGivenAddress) {
    const corvane::HttpResponse form =
        Get(Http("/cgi-bin/login?daid=384&s_url=https%3A%2F%2Fh%2F%23stat"));
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("name=\"s_url\" value=\"https://h/#stat\""), std::string::npos);

    // A wrong password sets no cookies at all.
    const corvane::HttpResponse wrong = Post(Http("/cgi-bin/login"), "u=12345678&p=nope");
    EXPECT_EQ(wrong.headerBlock.find("Set-Cookie"), std::string::npos);

    const corvane::HttpResponse done = Post(Http("/cgi-bin/login"), kLoginForm);
    ASSERT_EQ(done.status, 200);
    EXPECT_NE(done.body.find(
                  "location.replace(\"https:\\/\\/home.example:1\\/#stat=y_new.top.pop.logout\")"),
              std::string::npos);
    corvane::CookieStore store;
    // Cookies are stored from the plain-http reply and then read for the https base. With the
    // second argument false, p_skey is left out; with true, it is included.
    store.StoreFromHeaders(Http("/"), done.headerBlock);
    // As a script reads it: uin is not the first item, skey is "@" and nine characters.
    const std::string visible = store.CookieTextFor(Https("/"), false);
    EXPECT_TRUE(visible.starts_with("ptvisit="));
    EXPECT_NE(visible.find("; uin=o0012345678; skey=@"), std::string::npos);
    // Points just past "@", so the distance to the next ';' is the rest of the skey. This relies
    // on skey not being the last item.
    const size_t skey = visible.find("skey=@") + 6;
    EXPECT_EQ(visible.find(';', skey) - skey, 9u);
    EXPECT_EQ(visible.find("p_skey"), std::string::npos);
    EXPECT_NE(store.CookieTextFor(Https("/"), true).find("p_skey="), std::string::npos);
}

TEST_F(EndpointTest, LoginIgnoresAReturnAddressThatIsNotAWebAddress) {
    const corvane::HttpResponse done =
        Post(Http("/cgi-bin/login"), "u=12345678&p=vesk&s_url=javascript%3Aalert(1)");
    EXPECT_EQ(done.body.find("javascript"), std::string::npos);
    // A return address that is not a web address is replaced with the simulator's https base plus
    // the fixed fragment.
    EXPECT_NE(done.body.find(simulator_->HttpsBase() + "/#stat=y_new.top.pop.logout"),
              std::string::npos);
}

TEST_F(EndpointTest, SearchRepliesWithTheNamedCallbackAndEscapedUtf8) {
    const corvane::HttpResponse reply =
        Get(Https("/soso/fcgi-bin/client_search_cp?ct=24&p=1&n=40&w=%E6%98%9F&&jsonpCallback="
                  "searchCallbacksong2020&format=jsonp&inCharset=utf8&outCharset=utf-8"));
    ASSERT_EQ(reply.status, 200);
    // The reply is wrapped in the function named by jsonpCallback, and curnum follows n=40.
    EXPECT_TRUE(reply.body.starts_with("searchCallbacksong2020({\"code\":0"));
    EXPECT_TRUE(reply.body.ends_with("})"));
    EXPECT_NE(reply.body.find("\"curnum\":40,"), std::string::npos);
    // Titles with the keyword written as \u escapes and as raw UTF-8 both occur.
    EXPECT_NE(reply.body.find("\"title\":\"\\u661f"), std::string::npos);
    EXPECT_NE(reply.body.find("\"title\":\"星"), std::string::npos);
    EXPECT_NE(reply.body.find("\"file\":{\"size_128\":"), std::string::npos);

    // A "/" in a result is escaped as "\/", a quote as "\"", and a request without jsonpCallback
    // is wrapped in "callback(". An unmatched keyword yields an empty list.
    const std::string special =
        Get(Https("/soso/fcgi-bin/client_search_cp?p=1&n=40&w=%2F&jsonpCallback=cb")).body;
    EXPECT_TRUE(special.starts_with("cb("));
    EXPECT_NE(special.find("\\/"), std::string::npos);
    const std::string quoted = Get(Https("/soso/fcgi-bin/client_search_cp?w=%22")).body;
    EXPECT_TRUE(quoted.starts_with("callback("));
    EXPECT_NE(quoted.find("\\\""), std::string::npos);
    const std::string none = Get(Https("/soso/fcgi-bin/client_search_cp?w=zzzz")).body;
    EXPECT_NE(none.find("\"list\":[]"), std::string::npos);
}

TEST_F(EndpointTest, PlaylistsNeedTheSignInCookieAndItsToken) {
    const std::string cookies = simulator_->SignInCookies(kAccount);
    // Takes ten characters after "skey=", which is "@" plus nine, matching the format checked in
    // the login test.
    const std::string skey = cookies.substr(cookies.find("skey=") + 5, 10);
    const std::string token = TokenOfSkey(skey);
    const std::string path =
        "/rsc/fcgi-bin/fcg_user_created_diss?sin=0&size=32&jsonpCallback="
        "GetCdlistCallback&hostuin=";
    struct Case {
        const char* name;
        std::string target;
        std::string cookie;
        bool allowed;
    };
    // Refused requests still get the callback wrapper but lack the playlist entry and the
    // vesk_last cookie. Causes of refusal: no cookie, a token with "1" prepended, a hostuin other
    // than the signed-in account, and a well-formed skey that the simulator never issued.
    const Case cases[] = {
        {"signed in", path + std::string(kAccount) + "&g_tk=" + token, cookies, true},
        {"no cookie", path + std::string(kAccount) + "&g_tk=" + token, "", false},
        {"wrong token", path + std::string(kAccount) + "&g_tk=1" + token, cookies, false},
        {"someone else's", path + "99999&g_tk=" + token, cookies, false},
        {"unknown skey", path + std::string(kAccount) + "&g_tk=" + TokenOfSkey("@AAAAAAAAA"),
         "uin=o0012345678; skey=@AAAAAAAAA", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> headers;
        if (!c.cookie.empty()) {
            headers.push_back("Cookie: " + c.cookie);
        }
        const corvane::HttpResponse reply = Get(Https(c.target), headers);
        EXPECT_TRUE(reply.body.starts_with("GetCdlistCallback({")) << c.name;
        EXPECT_EQ(reply.body.find("\"disslist\":[{\"diss_name\":\"我的最爱\",\"tid\":7000001,"
                                  "\"song_cnt\":1100") != std::string::npos,
                  c.allowed)
            << c.name;
        EXPECT_EQ(reply.headerBlock.find("\r\nSet-Cookie: vesk_last=") != std::string::npos,
                  c.allowed)
            << c.name;
    }
}

TEST_F(EndpointTest, PlaylistSongsListEverySongOfThePlaylist) {
    const std::string path =
        "/plaza/fcg-bin/fcg_ucc_getcdinfo_byids_cp.fcg?type=1&json=1&utf8=1&onlysong=0&disstid=";
    const std::string big = Get(Https(path + "7000001&jsonpCallback=playlistinfoCallback")).body;
    EXPECT_TRUE(big.starts_with("playlistinfoCallback({\"code\":0"));
    EXPECT_TRUE(big.ends_with("]}]})"));
    size_t songs = 0;
    // Counts occurrences of "strMediaMid", one per song, stepping one character past each match.
    for (size_t at = big.find("\"strMediaMid\":"); at != std::string::npos;
         at = big.find("\"strMediaMid\":", at + 1)) {
        ++songs;
    }
    EXPECT_EQ(songs, 1100u);
    EXPECT_NE(big.find("\"songname\":"), std::string::npos);
    EXPECT_NE(big.find("\"singer\":[{\"name\":"), std::string::npos);
    EXPECT_NE(big.find("\"sizeflac\":"), std::string::npos);

    // Playlist 7000005 exists but is empty, and the unknown id 123 gets code 1.
    EXPECT_NE(Get(Https(path + "7000005")).body.find("\"songlist\":[]"), std::string::npos);
    EXPECT_NE(Get(Https(path + "123")).body.find("\"code\":1"), std::string::npos);
}

TEST_F(EndpointTest, SongKeyOnlyForTheSignedInAccount) {
    const Song& song = simulator_->GetCatalogue().Songs()[3];
    const std::string cookies = simulator_->SignInCookies(kAccount);
    auto keyRequest = [&](std::string_view uin, const std::string& cookie) {
        const std::string target =
            "/base/fcgi-bin/fcg_music_express_mobile3.fcg?g_tk=1&loginUin=" + std::string(uin) +
            "&hostUin=0&format=json&cid=205361747&uin=" + std::string(uin) +
            "&songmid=" + song.mid + "&filename=C400" + song.mid + ".m4a&guid=1700000000123";
        return Get(Http(target), cookie.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"Cookie: " + cookie})
            .body;
    };
    // The vkey is granted only when the cookie belongs to the uin asked about; the expected value
    // comes from VkeyFor with the same mid, guid and account.
    const std::string granted = keyRequest(kAccount, cookies);
    EXPECT_NE(granted.find(",\"vkey\":\"" +
                           simulator_->VkeyFor(song.mid, "1700000000123", kAccount) + "\""),
              std::string::npos);
    EXPECT_NE(granted.find("\"filename\":\"C400" + song.mid + ".m4a\""), std::string::npos);
    // Without a cookie, or for another uin, the reply still has the vkey field but it is empty.
    EXPECT_NE(keyRequest(kAccount, "").find(",\"vkey\":\"\""), std::string::npos);
    EXPECT_NE(keyRequest("87654321", cookies).find(",\"vkey\":\"\""), std::string::npos);
}

TEST_F(EndpointTest, StreamsNeedAValidKeyAndAnOfferedQuality) {
    const Catalogue& catalogue = simulator_->GetCatalogue();
    const Song* flacSong = nullptr;
    const Song* noApeSong = nullptr;
    for (const Song& song : catalogue.Songs()) {
        // Keeps the first song offering flac and the first lacking ape.
        flacSong = flacSong == nullptr && song.sizeFlac != 0 ? &song : flacSong;
        noApeSong = noApeSong == nullptr && song.sizeApe == 0 ? &song : noApeSong;
    }
    ASSERT_TRUE(flacSong != nullptr && noApeSong != nullptr);
    const std::string guid = "1700000000005";
    const std::string target = simulator_->StreamTarget(4, flacSong->mid, guid, "1");
    ASSERT_TRUE(target.starts_with("/F000" + flacSong->mid + ".flac?vkey="));

    const corvane::HttpResponse whole = Get(Http(target));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body.size(), simulator_->StreamSize());
    std::string expected(whole.body.size(), '\0');
    // The served bytes depend only on the file name and offset, so FillServedBytes rebuilds the
    // expected body locally.
    FillServedBytes("F000" + flacSong->mid + ".flac", expected.size(), 0, expected.data(),
                    expected.size());
    EXPECT_TRUE(whole.body == expected);

    // A range of 1000 bytes starting at offset 1000 gets status 206 and exactly that slice; the
    // total in Content-Range equals StreamSize.
    const corvane::HttpResponse part = Get(Http(target), {"Range: bytes=1000-1999"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(HeaderOf(part, "Content-Range"), "bytes 1000-1999/300000");
    EXPECT_TRUE(part.body == expected.substr(1000, 1000));

    struct Refusal {
        const char* name;
        std::string target;
        int status;
    };
    // The key is bound to guid and uin, so changing either, or leaving guid empty, gets 403. A
    // quality the song lacks, an unknown mid or an extension of another quality gets 404.
    const Refusal refusals[] = {
        {"key of another guid",
         "/F000" + flacSong->mid + ".flac?vkey=" +
             simulator_->VkeyFor(flacSong->mid, "1700000000006", "1") + "&guid=" + guid + "&uin=1",
         403},
        {"another uin", target.substr(0, target.find("&uin=")) + "&uin=2&fromtag=64", 403},
        {"quality not offered", simulator_->StreamTarget(3, noApeSong->mid, guid, "1"), 404},
        {"unknown song", simulator_->StreamTarget(1, "00nosuchsong00", guid, "1"), 404},
        {"no guid",
         "/F000" + flacSong->mid + ".flac?vkey=" + simulator_->VkeyFor(flacSong->mid, "", "1") +
             "&guid=&uin=1",
         403},
        {"extension of another quality",
         "/F000" + flacSong->mid + ".mp3" + target.substr(target.find('?')), 404},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(Get(Http(r.target)).status, r.status) << r.name;
    }
}

TEST_F(EndpointTest, AvatarIsAPngOfTheAskedSize) {
    for (const int side : {100, 64}) {
        const corvane::HttpResponse reply =
            Get(Http("/headimg_dl?bs=12345&dst_uin=12345&dst_uin=12345&;dst_uin=12345&spec=" +
                     std::to_string(side) + "&url_enc=0&referer=bu_interface&term_type=PC"));
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(HeaderOf(reply, "Content-Type"), "image/png");
        ASSERT_GT(reply.body.size(), 24u);
        // The first eight bytes are the standard PNG signature.
        EXPECT_EQ(reply.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // IHDR stores width and height as four-byte big-endian values at offsets 16 and 20. Both
        // sides are below 256, so the last byte of each field equals the side.
        EXPECT_EQ(static_cast<unsigned char>(reply.body[19]), side);  // IHDR width, low byte
        EXPECT_EQ(static_cast<unsigned char>(reply.body[23]), side);  // IHDR height
    }
}

TEST_F(EndpointTest, NoticePageCarriesTheTaggedFields) {
    const std::string page = Get(Http("/notice.html")).body;
    EXPECT_NE(page.find("[软件版本]1.7[/软件版本]"), std::string::npos);
    // The download address in the notice points back at this simulator's own /download.html, which
    // itself answers 200.
    EXPECT_NE(
        page.find("[软件下载地址1]" + simulator_->HttpBase() + "/download.html[/软件下载地址1]"),
        std::string::npos);
    EXPECT_EQ(Get(Http("/download.html")).status, 200);
}

TEST_F(EndpointTest, HostsPointEachRoleAtTheListenerOfItsScheme) {
    const std::string plain = "127.0.0.1:" + std::to_string(simulator_->HttpPort());
    const std::string secure = "127.0.0.1:" + std::to_string(simulator_->HttpsPort());
    std::map<std::string, std::string> hosts;
    // HostsEntries is a list of pairs, copied into a map so roles can be looked up by name.
    for (const auto& [key, value] : simulator_->HostsEntries()) {
        hosts[key] = value;
    }
    // Roles served over plain http point at HttpPort, and the secure ones at HttpsPort.
    for (const char* role : {"login", "songkey", "stream", "avatar"}) {
        EXPECT_EQ(hosts[role], plain) << role;
    }
    for (const char* role : {"home", "search", "playlists", "playlistdetail"}) {
        EXPECT_EQ(hosts[role], secure) << role;
    }
    EXPECT_EQ(hosts["cafile"], simulator_->CaFile().string());
    EXPECT_EQ(Get(Https("/")).status, 200);
    // The notice entry is a full URL starting with HttpBase, so the base is stripped to get the
    // path for Http().
    EXPECT_EQ(Get(Http(hosts["notice"].substr(simulator_->HttpBase().size()))).status, 200);
}

}  // namespace
}  // namespace vesk_sim::testing
