#pragma once

#include <optional>
#include <string>

#include "app/list_model.h"

namespace corvane {

// Column indexes the program's routines read.
inline constexpr int kSongMidColumn = 4;
inline constexpr int kSongSizeColumn = 5;
inline constexpr int kDownloadStateColumn = 2;
inline constexpr int kDownloadIdColumn = 5;

// The four lists of the main window with their columns.
struct MainLists {
    MainLists();

    ListModel search;     // found songs
    ListModel playlist;   // songs of the shown playlist
    ListModel download;   // download tasks, one row each until it finishes
    ListModel completed;  // song files of the download folder
};

// The selected song of a song list as "title - singer - album"; nothing without a selection.
[[nodiscard]] std::optional<std::string> SelectedSongInfo(const ListModel& songs);

}  // namespace corvane
