/*
 * Builds the texts of a song download: a guid from the clock, the song-key request address, the
 * key cut out of its reply, and the stream address. The guid and uin are plain parameters of both
 * address builders, so callers pass them to each.
 */
#include "download/song_address.h"

#include <ctime>

#include "download/quality.h"
#include "web/text_search.h"

namespace corvane {

std::string MakeRequestGuid(std::chrono::system_clock::time_point now, long utcOffsetSeconds) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // Keeps the milliseconds in 0 to 999 before the epoch too: -1 ms gives 999 ms and -1 as
    // unixSeconds.
    const long long milliseconds = ((sinceEpoch % 1000) + 1000) % 1000;
    const long long unixSeconds = (sinceEpoch - milliseconds) / 1000;
    // Local seconds since local 1970-01-01 08:00:00: the Unix time on a clock at UTC+8.
    const long long seconds = unixSeconds + utcOffsetSeconds - 8 * 3600;
    std::string millisecondText = std::to_string(milliseconds);
    // Pads to three digits, so 100 seconds and 7 ms give "100007".
    millisecondText.insert(0, 3 - millisecondText.size(), '0');
    return std::to_string(seconds) + millisecondText;
}

std::string MakeRequestGuid() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r and tm_gmtoff are POSIX; the offset includes daylight saving in force at that
    // moment.
    localtime_r(&seconds, &local);
    return MakeRequestGuid(now, local.tm_gmtoff);
}

std::string BuildSongKeyUrl(std::string_view keyHost, std::string_view g_tk, std::string_view uin,
                            std::string_view guid, std::string_view mid) {
    return JoinTexts({"http://", keyHost,
                      "/base/fcgi-bin/fcg_music_express_mobile3.fcg?g_tk=", g_tk, "&loginUin=", uin,
                      "&hostUin=0&format=json&inCharset=utf8&outCharset=utf-8&notice=0"
                      "&platform=yvesk&needNewCode=0&cid=205361747&uin=",
                      uin, "&songmid=", mid, "&filename=C400", mid, ".m4a&guid=", guid});
}

std::string CutSongKey(std::string_view reply) {
    return TextBetween(reply, ",#引号vkey#引号:#引号", "#引号");
}

std::string BuildStreamUrl(std::string_view streamHost, int quality, std::string_view mid,
                           std::string_view key, std::string_view guid, std::string_view uin) {
    const QualityTraits traits = TraitsOf(quality);
    // An empty prefix marks a quality outside 1 to 4.
    if (traits.streamPrefix.empty()) {
        return {};
    }
    return JoinTexts({"http://", streamHost, "/", traits.streamPrefix, mid, traits.extensionPart,
                      key, "&guid=", guid, "&uin=", uin, "&fromtag=64"});
}

}  // namespace corvane
