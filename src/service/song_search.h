#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/service_hosts.h"
#include "service/song_record.h"

namespace corvane {

// What one search gave: the unwrapped reply text (put on the clipboard) and the songs.
struct SearchReply {
    std::string text;
    std::vector<SongRecord> songs;
};

// The songs of the list at listPath of a reply, each field read from its path within the element.
// Nothing when the reply does not parse; no songs without the list.
[[nodiscard]] std::optional<std::vector<SongRecord>> ReadSongList(std::string_view json,
                                                                  std::string_view listPath,
                                                                  const SongFieldPaths& fields);

// The songs of a search reply's JSON text (internal code page); nothing when it does not parse.
// A reply without the song list gives no songs.
[[nodiscard]] std::optional<std::vector<SongRecord>> ReadSearchSongs(std::string_view json);

// Sends the search for keyword and reads the first page of up to 40 songs. Nothing when the
// service could not be reached (an empty reply) or the reply does not parse, so that the list
// and the clipboard keep what they hold.
[[nodiscard]] std::optional<SearchReply> SearchSongs(const ServiceHosts& hosts,
                                                     std::string_view keyword);

}  // namespace corvane
