// The request routines and the shared cookie store against the simulated service: sign in, read
// the playlists with the account's cookie text, get a song key with the store's cookies, fetch
// the stream, sign out.
#include <gtest/gtest.h>

#include "platform/cookie_store.h"
#include "platform/http_transport.h"
#include "simulator.h"
#include "web/browser_cookies.h"
#include "web/text_search.h"
#include "web/web_request_com.h"
#include "web/web_request_inet.h"

namespace corvane {
namespace {

// Cookie value whose expiry lies in the past; setting it under an existing name removes that
// cookie from the store.
const std::string kDeletion = "deleted; expires=Fri, 1-Jan-1999 1:1:1 GMT; path=/;";
const std::string kUin = "12345678";

class SimFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // Each test gets a freshly started simulator, and its CA file is kept so the secure
        // routines accept the simulator's certificate.
        ASSERT_TRUE(simulator_.Start(error)) << error;
        caFile_ = simulator_.CaFile().string();
    }

    // Signs in as the login browser would, leaving the cookies in the store.
    void SignIn() {
        HttpRequest login;
        login.method = "POST";
        login.url = simulator_.HttpBase() + "/cgi-bin/login";
        login.headerLines = {"Content-Type: application/x-www-form-urlencoded"};
        login.body = "u=" + kUin + "&p=vesk";
        login.cookieStore = &store_;
        // The form goes through the transport with the shared store attached, so the sign-in
        // cookies the reply sets land in store_.
        ASSERT_EQ(SendHttpRequest(login).status, 200);
    }

    std::string SongKey(const std::string& mid, const std::string& guid) {
        InetRequest request{.url = simulator_.HttpBase() +
                                   "/base/fcgi-bin/fcg_music_express_mobile3.fcg?g_tk=1&loginUin=" +
                                   kUin + "&hostUin=0&format=json&uin=" + kUin + "&songmid=" + mid +
                                   "&filename=C400" + mid + ".m4a&guid=" + guid};
        // No cookie text is given, so WebRequestInet sends the store's cookies; the key is cut
        // from the JSON reply, and the tests read an empty result as no key.
        return TextBetween(WebRequestInet(request, store_, caFile_), ",\"vkey\":\"", "\"");
    }

    vesk_sim::Simulator simulator_;
    CookieStore store_;
    std::string caFile_;
};

TEST_F(SimFlowTest, SignedInCookiesCarryTheAccountThroughEveryRequest) {
    SignIn();
    const std::string cookieText = GetBrowserCookies(store_, "127.0.0.1");
    // The leading space in the search keeps p_skey from matching; the '@' consumed by the search
    // is put back in front.
    const std::string skey = "@" + TextBetween(cookieText, " skey=@", ";");
    ASSERT_EQ(skey.size(), 10u) << cookieText;
    EXPECT_NE(cookieText.find(" uin=o00" + kUin + ";"), std::string::npos);
    EXPECT_NE(cookieText.find("p_skey="), std::string::npos);  // HttpOnly ones included

    // The playlist request carries the account only through the cookie text, with g_tk derived
    // from the skey by the simulator's TokenOfSkey.
    ComRequest playlists{.url = simulator_.HttpsBase() +
                                "/rsc/fcgi-bin/fcg_user_created_diss?hostuin=" + kUin +
                                "&sin=0&size=32&g_tk=" + vesk_sim::TokenOfSkey(skey) +
                                "&jsonpCallback=GetCdlistCallback&loginUin=" + kUin,
                         .cookies = cookieText};
    const std::string reply = WebRequestCom(playlists, caFile_);
    EXPECT_TRUE(reply.starts_with("GetCdlistCallback({\"code\":0,")) << reply.substr(0, 80);
    // The reply's cookie was merged in front of the caller's text, and the sign-in cookies stayed
    // in it.
    EXPECT_TRUE(playlists.cookies.starts_with("vesk_last=")) << playlists.cookies;
    EXPECT_NE(playlists.cookies.find("; skey=" + skey), std::string::npos);

    const vesk_sim::Song& song = simulator_.GetCatalogue().Songs()[2];  // offers 128k
    ASSERT_NE(song.size128, 0u);
    // Only the song key request made after this point is counted below.
    simulator_.ClearRequests();
    const std::string vkey = SongKey(song.mid, "1700000000042");
    EXPECT_EQ(vkey, simulator_.VkeyFor(song.mid, "1700000000042", kUin));
    const std::vector<vesk_sim::RecordedRequest> sent = simulator_.Requests();
    ASSERT_EQ(sent.size(), 1u);
    // The Cookie header came from the store, since SongKey passes no cookie text.
    EXPECT_NE(sent[0].Header("Cookie").find("uin=o00" + kUin), std::string::npos);
    EXPECT_EQ(sent[0].Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");

    const std::string stream = "/M500" + song.mid + ".mp3?vkey=" + vkey +
                               "&guid=1700000000042&uin=" + kUin + "&fromtag=64";
    // The stream is fetched over plain HTTP with the key in the address, so neither cookies nor a
    // CA file are needed.
    const std::optional<std::string> bytes = HttpGetBytes(simulator_.HttpBase() + stream);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), simulator_.StreamSize());
    // Expected content is regenerated from the file name starting at offset zero and compared byte
    // for byte.
    std::string expected(bytes->size(), '\0');
    vesk_sim::FillServedBytes("M500" + song.mid + ".mp3", expected.size(), 0, expected.data(),
                              expected.size());
    EXPECT_TRUE(*bytes == expected);
}

TEST_F(SimFlowTest, DeletedSignInCookiesEndTheSongKeys) {
    SignIn();
    const std::string mid = simulator_.GetCatalogue().Songs()[0].mid;
    // Getting a key first shows that the empty key at the end comes from the deletions, not from a
    // failed sign-in.
    ASSERT_FALSE(SongKey(mid, "1").empty());
    const std::string url = "http://127.0.0.1";
    for (const std::string& item : SplitText(GetBrowserCookies(store_, "127.0.0.1"), ";")) {
        // Each item of the cookie text is set again under its trimmed name with the deletion
        // value.
        ASSERT_TRUE(store_.SetCookie(url, TrimSpaces(item.substr(0, item.find('='))), kDeletion));
    }
    EXPECT_EQ(GetBrowserCookies(store_, "127.0.0.1"), "");
    EXPECT_EQ(SongKey(mid, "1"), "");
}

}  // namespace
}  // namespace corvane
