/*
 * Fetches a keyword search from the service and reads the songs out of its reply. SearchSongs
 * sends the request through WebRequestCom and passes the UTF-8 body through Utf8ToGbk. It then
 * strips the "callback" JSONP wrapper and hands the text to ReadSearchSongs. ReadSearchSongs
 * supplies the search reply's field paths to the generic ReadSongList, which builds one SongRecord
 * per list element.
 */
#include "service/song_search.h"

#include "platform/code_page.h"
#include "service/reply_reader.h"
#include "service/service_urls.h"
#include "web/url_text.h"
#include "web/web_request_com.h"

namespace corvane {

std::optional<std::vector<SongRecord>> ReadSongList(std::string_view json,
                                                    std::string_view listPath,
                                                    const SongFieldPaths& fields) {
    std::vector<SongRecord> songs;
    const bool parsed =
        ReadReplyList(json, listPath, [&](ReplyReader& reply, const std::string& element) {
            // An empty path gives an empty string without asking the reader. Any other path is
            // appended after a dot to the element's path before it is read.
            const auto read = [&](std::string_view field) {
                return field.empty() ? std::string()
                                     : reply.Text(element + "." + std::string(field));
            };
            SongRecord song;
            song.title = read(fields.title);
            song.singer = read(fields.singer);
            song.album = read(fields.album);
            song.sizeApe = read(fields.sizeApe);
            song.sizeFlac = read(fields.sizeFlac);
            song.size320 = read(fields.size320);
            song.size128 = read(fields.size128);
            song.mid = read(fields.mid);
            // The flags are derived from the sizes just read, so they must be set after every size
            // field is filled.
            SetQualityFlags(song);
            songs.push_back(std::move(song));
        });
    // When the reply does not parse, any songs gathered before the failure are thrown away along
    // with the vector.
    if (!parsed) {
        return std::nullopt;
    }
    return songs;
}

std::optional<std::vector<SongRecord>> ReadSearchSongs(std::string_view json) {
    static constexpr SongFieldPaths kSearchFields{
        "title",          "singer[0].name", "album.name",    "file.size_ape",
        "file.size_flac", "file.size_320",  "file.size_128", "mid"};
    return ReadSongList(json, "data.song.list", kSearchFields);
}

std::optional<SearchReply> SearchSongs(const ServiceHosts& hosts, std::string_view keyword) {
    ComRequest request;
    request.url = SearchUrl(hosts.search, keyword);
    const std::string body = WebRequestCom(request, hosts.extraCaFile);
    // The empty body is checked before conversion, so no unwrapping or parsing is tried on
    // nothing.
    if (body.empty()) {
        return std::nullopt;
    }
    SearchReply reply;
    // The unwrapped text is kept in reply.text beside the songs, so the caller gets both from one
    // request.
    reply.text = UnwrapJsonp(Utf8ToGbk(body), "callback");
    auto songs = ReadSearchSongs(reply.text);
    if (!songs) {
        return std::nullopt;
    }
    reply.songs = std::move(*songs);
    return reply;
}

}  // namespace corvane
