#include "service/playlists.h"

#include "platform/code_page.h"
#include "service/reply_reader.h"
#include "service/service_urls.h"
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
    return UnwrapJsonp(Utf8ToGbk(body), callback);
}

}  // namespace

std::optional<std::vector<PlaylistEntry>> ReadPlaylists(std::string_view json) {
    ReplyReader reply;
    if (!reply.Parse(json)) {
        return std::nullopt;
    }
    std::vector<PlaylistEntry> entries;
    constexpr std::string_view kList = "data.disslist";
    if (!reply.Has(kList)) {
        return entries;
    }
    const int count = reply.MemberCount(kList);
    for (int i = 0; i < count; ++i) {
        const std::string p = std::string(kList) + "[" + std::to_string(i) + "]";
        entries.push_back(
            {reply.Text(p + ".diss_name"), reply.Text(p + ".tid"), reply.Text(p + ".song_cnt")});
    }
    return entries;
}

std::optional<std::vector<SongRecord>> ReadPlaylistSongs(std::string_view json) {
    ReplyReader reply;
    if (!reply.Parse(json)) {
        return std::nullopt;
    }
    std::vector<SongRecord> songs;
    constexpr std::string_view kList = "cdlist[0].songlist";
    if (!reply.Has(kList)) {
        return songs;
    }
    const int count = reply.MemberCount(kList);
    songs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string p = std::string(kList) + "[" + std::to_string(i) + "]";
        SongRecord song;
        song.title = reply.Text(p + ".songname");
        song.singer = reply.Text(p + ".singer[0].name");
        song.album = reply.Text(p + ".albumname");
        song.sizeApe = reply.Text(p + ".sizeape");
        song.sizeFlac = reply.Text(p + ".sizeflac");
        song.size320 = reply.Text(p + ".size320");
        song.mid = reply.Text(p + ".strMediaMid");
        SetQualityFlags(song);
        songs.push_back(std::move(song));
    }
    return songs;
}

std::optional<std::vector<PlaylistEntry>> FetchPlaylists(const ServiceHosts& hosts,
                                                         std::string& accountCookie,
                                                         std::string_view uin,
                                                         std::string_view g_tk) {
    ComRequest request;
    request.url = PlaylistsUrl(hosts.playlists, uin, g_tk);
    request.cookies = accountCookie;
    const auto text = UnwrappedReply(request, hosts, "GetCdlistCallback");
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
    request.url = PlaylistSongsUrl(hosts.playlistDetail, tid, uin);
    const auto text = UnwrappedReply(request, hosts, "playlistinfoCallback");
    if (!text) {
        return std::nullopt;
    }
    return ReadPlaylistSongs(*text);
}

}  // namespace corvane
