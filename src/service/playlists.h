#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/service_hosts.h"
#include "service/song_record.h"

namespace corvane {

// One playlist the account created.
struct PlaylistEntry {
    std::string dissName;
    std::string tid;
    std::string songCount;
};

// The playlists of a reply's JSON text; nothing when it does not parse, none without the list.
[[nodiscard]] std::optional<std::vector<PlaylistEntry>> ReadPlaylists(std::string_view json);

// The songs of one playlist's reply; size128 is not given there and stays empty.
[[nodiscard]] std::optional<std::vector<SongRecord>> ReadPlaylistSongs(std::string_view json);

// Fetches the account's playlists, sending the account's cookie text, which the reply's cookies
// are merged into. Nothing when the service could not be reached or the reply does not parse.
[[nodiscard]] std::optional<std::vector<PlaylistEntry>> FetchPlaylists(const ServiceHosts& hosts,
                                                                       std::string& accountCookie,
                                                                       std::string_view uin,
                                                                       std::string_view g_tk);

// Fetches the songs of one playlist (no cookie is sent).
[[nodiscard]] std::optional<std::vector<SongRecord>> FetchPlaylistSongs(const ServiceHosts& hosts,
                                                                        std::string_view tid,
                                                                        std::string_view uin);

}  // namespace corvane
