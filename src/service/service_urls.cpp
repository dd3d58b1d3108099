/*
 * Builds each service address by joining the configured host with fixed path and query text. Only
 * the search keyword is percent-encoded as UTF-8, and the home host inside the login page's return
 * address has its colons escaped; uin, g_tk and tid go in unchanged.
 */
#include "service/service_urls.h"

#include "web/text_search.h"
#include "web/url_text.h"

namespace corvane {
std::string SearchUrl(std::string_view searchHost, std::string_view keyword) {
    return JoinTexts(
        {"https://", searchHost,
         "/soso/fcgi-bin/client_search_cp?ct=24&veskmusic_ver=1298&new_json=1"
         "&remoteplace=txt.yvesk.center&t=0&aggr=1&cr=1&catZhida=1&lossless=0&flag_qc=0"
         "&p=1&n=40&w=",
         UrlEncodeUtf8(keyword),
         "&&jsonpCallback=searchCallbacksong2020&format=jsonp&inCharset=utf8"
         "&outCharset=utf-8&notice=0&platform=yvesk&needNewCode=0"});
}

std::string PlaylistsUrl(std::string_view playlistHost, std::string_view uin,
                         std::string_view g_tk) {
    // uin appears twice, as hostuin and loginUin, and the callback name is the one FetchPlaylists
    // unwraps.
    return JoinTexts({"https://", playlistHost, "/rsc/fcgi-bin/fcg_user_created_diss?hostuin=", uin,
                      "&sin=0&size=32&callback=GetCdlistCallback&r=1503903898909&g_tk=", g_tk,
                      "&jsonpCallback=GetCdlistCallback&loginUin=", uin,
                      "&hostUin=0&format=jsonp&inCharset=utf8&outCharset=utf-8&notice=0"
                      "&platform=yvesk&needNewCode=0"});
}

std::string PlaylistSongsUrl(std::string_view detailHost, std::string_view tid,
                             std::string_view uin) {
    // uin is sent under g_tk here, and the wrapper requested is playlistinfoCallback, the name
    // FetchPlaylistSongs removes.
    return JoinTexts(
        {"https://", detailHost,
         "/plaza/fcg-bin/fcg_ucc_getcdinfo_byids_cp.fcg?type=1&json=1&utf8=1&onlysong=0"
         "&disstid=",
         tid, "&format=jsonp&g_tk=", uin,
         "&jsonpCallback=playlistinfoCallback&loginUin=0&hostUin=0&format=jsonp"
         "&inCharset=utf8&outCharset=utf-8&notice=0&platform=yvesk&needNewCode=0"});
}

std::string AvatarUrl(std::string_view avatarHost, std::string_view uin) {
    // Plain http; uin is repeated in bs and three dst_uin entries, one of them written after "&;".
    return JoinTexts({"http://", avatarHost, "/headimg_dl?bs=", uin, "&dst_uin=", uin,
                      "&dst_uin=", uin, "&;dst_uin=", uin,
                      "&spec=100&url_enc=0&referer=bu_interface&term_type=PC"});
}

std::string LoginPageUrl(std::string_view loginUiHost, std::string_view homeHost) {
    // s_url carries the home address already percent-encoded, followed by the encoded sign-in
    // marker, so only ":" in homeHost is escaped; for "home:8080" the address holds "home%3A8080".
    return JoinTexts({"http://", loginUiHost,
                      "/cgi-bin/login?daid=384&pt_no_auth=1&style=11&appid=1006102"
                      "&s_url=https%3A%2F%2F",
                      ReplaceAll(homeHost, ":", "%3A"),
                      "%2F%23stat%3Dy_new.top.pop.logout&low_login=1&hln_css=&hln_title=&hln_acc="
                      "&hln_pwd=&hln_u_tips=&hln_p_tips=&hln_autologin=&hln_login=&hln_otheracc="
                      "&hide_close_icon=1&hln_qloginacc=&hln_reg=&hln_vctitle=&hln_verifycode="
                      "&hln_vclogin=&hln_feedback="});
}

}  // namespace corvane
