#pragma once

#include <string>

namespace corvane::bench {

// A search reply in the service's shape: data.song.list with `songs` songs of about thirty
// members each (title, singer[], album{}, file{} sizes, mid, and the usual extras). UTF-8.
[[nodiscard]] std::string SearchReply(int songs);

// A playlist reply in the service's shape: cdlist[0].songlist with `songs` songs (songname,
// singer[], albumname, sizeape, sizeflac, size320, strMediaMid, and the usual extras). UTF-8.
[[nodiscard]] std::string PlaylistReply(int songs);

}  // namespace corvane::bench
