#include "service/song_search.h"

#include "platform/code_page.h"
#include "service/reply_reader.h"
#include "service/service_urls.h"
#include "web/url_text.h"
#include "web/web_request_com.h"

namespace corvane {

std::optional<std::vector<SongRecord>> ReadSearchSongs(std::string_view json) {
    ReplyReader reply;
    if (!reply.Parse(json)) {
        return std::nullopt;
    }
    std::vector<SongRecord> songs;
    constexpr std::string_view kList = "data.song.list";
    if (!reply.Has(kList)) {
        return songs;
    }
    const int count = reply.MemberCount(kList);
    songs.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string p = std::string(kList) + "[" + std::to_string(i) + "]";
        SongRecord song;
        song.title = reply.Text(p + ".title");
        song.singer = reply.Text(p + ".singer[0].name");
        song.album = reply.Text(p + ".album.name");
        song.sizeApe = reply.Text(p + ".file.size_ape");
        song.sizeFlac = reply.Text(p + ".file.size_flac");
        song.size320 = reply.Text(p + ".file.size_320");
        song.size128 = reply.Text(p + ".file.size_128");
        song.mid = reply.Text(p + ".mid");
        SetQualityFlags(song);
        songs.push_back(std::move(song));
    }
    return songs;
}

std::optional<SearchReply> SearchSongs(const ServiceHosts& hosts, std::string_view keyword) {
    ComRequest request;
    request.url = SearchUrl(hosts.search, keyword);
    const std::string body = WebRequestCom(request, hosts.extraCaFile);
    if (body.empty()) {
        return std::nullopt;
    }
    SearchReply reply;
    reply.text = UnwrapJsonp(Utf8ToGbk(body), "callback");
    auto songs = ReadSearchSongs(reply.text);
    if (!songs) {
        return std::nullopt;
    }
    reply.songs = std::move(*songs);
    return reply;
}

}  // namespace corvane
