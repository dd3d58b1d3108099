#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/list_model.h"

namespace corvane {

// One song of a search or playlist reply.
struct SongRecord {
    std::string title;
    std::string mid;
    std::string singer;
    std::string album;
    bool hasApe = false;
    bool hasFlac = false;
    bool has320 = false;
    std::string sizeApe;
    std::string sizeFlac;
    std::string size320;
    std::string size128;
};

// Where each field of a song lies inside one list element of a reply; an empty path leaves the
// field empty.
struct SongFieldPaths {
    std::string_view title;
    std::string_view singer;
    std::string_view album;
    std::string_view sizeApe;
    std::string_view sizeFlac;
    std::string_view size320;
    std::string_view size128;
    std::string_view mid;
};

// Sets the three flags from the size texts: a size other than "0" (an empty one included) means
// the format is offered.
void SetQualityFlags(SongRecord& song);

// The text with every "?" removed.
[[nodiscard]] std::string RemoveQuestionMarks(std::string_view text);

// Picture indexes of the quality badge in column 0.
inline constexpr int kBadgeHq = 0;
inline constexpr int kBadgeSq = 1;

// The row of one song: badge, title, singer, album, mid, and the format tags "128mp3", "320mp3",
// "ape", "flac" in that order for the formats offered.
[[nodiscard]] ListRow SongRow(const SongRecord& song);

// Replaces the list's rows by one row per song.
void FillSongList(ListModel& list, const std::vector<SongRecord>& songs);

}  // namespace corvane
