#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace corvane {

// The 13-character guid of one download: whole seconds since the local date-time
// 1970-01-01 08:00:00, then the milliseconds as three digits. utcOffsetSeconds is the local
// clock's offset from UTC at that moment.
[[nodiscard]] std::string MakeRequestGuid(std::chrono::system_clock::time_point now,
                                          long utcOffsetSeconds);
// The same for the current local time.
[[nodiscard]] std::string MakeRequestGuid();

// The song-key request address on keyHost (host[:port], plain HTTP). The values go in as they
// are; the file asked for is always "C400" + mid + ".m4a".
[[nodiscard]] std::string BuildSongKeyUrl(std::string_view keyHost, std::string_view g_tk,
                                          std::string_view uin, std::string_view guid,
                                          std::string_view mid);

// The key in a song-key reply: the text after `,"vkey":"` up to the next quote; empty when the
// reply holds none.
[[nodiscard]] std::string CutSongKey(std::string_view reply);

// The stream address on streamHost (host[:port], plain HTTP); empty for a quality outside 1 to 4.
[[nodiscard]] std::string BuildStreamUrl(std::string_view streamHost, int quality,
                                         std::string_view mid, std::string_view key,
                                         std::string_view guid, std::string_view uin);

}  // namespace corvane
