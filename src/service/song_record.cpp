/*
 * Turns parsed song records into list rows. The quality flags come from the size texts, and
 * display text loses its one-byte "?" characters. Each record becomes one row that holds a badge
 * picture index and a run of format tags. FillSongList clears the list model first, then adds one
 * row per record in the vector's order.
 */
#include "service/song_record.h"

#include "platform/code_page.h"

namespace corvane {

void SetQualityFlags(SongRecord& song) {
    song.hasApe = song.sizeApe != "0";
    song.hasFlac = song.sizeFlac != "0";
    song.has320 = song.size320 != "0";
}

std::string RemoveQuestionMarks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A double-byte character keeps its trail byte, even one that reads as "?".
        const size_t length = GbCharacterLength(text, i);
        // GbCharacterLength steps i from one character start to the next, so only a lone one-byte
        // "?" is dropped; for example, "a?b" gives "ab".
        if (length > 1 || text[i] != '?') {
            result.append(text.substr(i, length));
        }
        i += length;
    }
    return result;
}

ListRow SongRow(const SongRecord& song) {
    ListRow row;
    // Lossless wins over 320, so a song with both flac and 320 gets the SQ badge. With neither,
    // imageIndex keeps ListRow's default.
    if (song.hasApe || song.hasFlac) {
        row.imageIndex = kBadgeSq;
    } else if (song.has320) {
        row.imageIndex = kBadgeHq;
    }
    std::string tags;
    // The tags are joined with no separator, so a song offering 128 and 320 shows "128mp3320mp3".
    if (song.size128 != "0")
        tags += "128mp3";
    if (song.size320 != "0")
        tags += "320mp3";
    if (song.sizeApe != "0")
        tags += "ape";
    if (song.sizeFlac != "0")
        tags += "flac";
    row.cells = {"",
                 RemoveQuestionMarks(song.title),
                 RemoveQuestionMarks(song.singer),
                 RemoveQuestionMarks(song.album),
                 RemoveQuestionMarks(song.mid),
                 tags};
    return row;
}

void FillSongList(ListModel& list, const std::vector<SongRecord>& songs) {
    list.Clear();
    for (const SongRecord& song : songs) {
        list.AddRow(SongRow(song));
    }
}

}  // namespace corvane
