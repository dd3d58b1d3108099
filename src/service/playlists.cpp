/*
 * Fetches the account's playlists and one playlist's songs: each fetch builds an address, sends it
 * with WebRequestCom, converts the UTF-8 body to internal text and removes the JSONP wrapper named
 * in the address, then the Read functions take fields out of the JSON. An empty body and a reply
 * that does not parse both give nothing, while a reply lacking the list gives an empty list.
 */
#include "service/playlists.h"

#include "platform/code_page.h"
#include "service/reply_reader.h"
#include "service/service_urls.h"
#include "service/song_search.h"
#include "web/url_text.h"
#include "web/web_request_com.h"

namespace corvane {
namespace {

// The reply body as an internal text without its JSONP wrapper; nothing for an empty body.
std::optional<std::string> UnwrappedReply(ComRequest& request, const ServiceHosts& hosts,
                                          std::string_view callback) {
    const std::string body = WebRequestCom(request, hosts.extraCaFile);
    if (body.empty()) {
        return std::nullopt;
    }
    // Converting before unwrapping hands the readers internal text, the form ReplyReader::Parse
    // takes.
    return UnwrapJsonp(Utf8ToGbk(body), callback);
}

}  // namespace

std::optional<std::vector<PlaylistEntry>> ReadPlaylists(std::string_view json) {
    std::vector<PlaylistEntry> entries;
    const bool parsed =
        ReadReplyList(json, "data.disslist", [&](ReplyReader& reply, const std::string& element) {
            // Each element gives name, tid and song count as texts; a field the element lacks
            // reads as empty.
            entries.push_back({reply.Text(element + ".diss_name"), reply.Text(element + ".tid"),
                               reply.Text(element + ".song_cnt")});
        });
    if (!parsed) {
        return std::nullopt;
    }
    return entries;
}

std::optional<std::vector<SongRecord>> ReadPlaylistSongs(std::string_view json) {
    // The size of the 128k mp3 is not given here; it stays empty, which counts as offered.
    static constexpr SongFieldPaths kPlaylistFields{"songname", "singer[0].name", "albumname",
                                                    "sizeape",  "sizeflac",       "size320",
                                                    "",         "strMediaMid"};
    // Only the first entry of cdlist is read.
    return ReadSongList(json, "cdlist[0].songlist", kPlaylistFields);
}

std::optional<std::vector<PlaylistEntry>> FetchPlaylists(const ServiceHosts& hosts,
                                                         std::string& accountCookie,
                                                         std::string_view uin,
                                                         std::string_view g_tk) {
    ComRequest request;
    request.url = PlaylistsUrl(hosts.playlists, uin, g_tk);
    request.cookies = accountCookie;
    const auto text = UnwrappedReply(request, hosts, "GetCdlistCallback");
    // Copied back before the result is checked, so the caller's cookie text follows the request's
    // even when nothing is returned.
    accountCookie = request.cookies;  // merged with the reply's cookies
    if (!text) {
        return std::nullopt;
    }
    return ReadPlaylists(*text);
}

std::optional<std::vector<SongRecord>> FetchPlaylistSongs(const ServiceHosts& hosts,
                                                          std::string_view tid,
                                                          std::string_view uin) {
    ComRequest request;
    // No cookie is set on this request; uin goes into the address where PlaylistSongsUrl places
    // it.
    request.url = PlaylistSongsUrl(hosts.playlistDetail, tid, uin);
    const auto text = UnwrappedReply(request, hosts, "playlistinfoCallback");
    if (!text) {
        return std::nullopt;
    }
    return ReadPlaylistSongs(*text);
}

}  // namespace corvane
