/*
 * Builds the main window's four lists with their column titles and widths. Both song lists share
 * one column set, whose zero-width columns carry the mid and size that other routines read by
 * index.
 */
#include "app/main_lists.h"

#include <vector>

namespace corvane {
namespace {

std::vector<ListColumn> SongColumns() {
    return {{"质量", 50}, {"歌曲名", 150}, {"歌手", 120}, {"专辑", 130}, {"mid", 0}, {"size", 0}};
}

}  // namespace

MainLists::MainLists()
    : search(SongColumns()),
      playlist(SongColumns()),
      download({{"编号", 50},
                {"文件名", 170},
                {"状态", 80},
                {"大小", 50},
                {"下载进度", 100},
                {"下载ID", 0}}),
      completed({{"编号", 50},
                 {"歌曲名", 120},
                 {"文件大小", 100},
                 {"文件格式", 100},
                 {"是否有歌词", 100},
                 {"文件路径", 0}}) {}

std::optional<std::string> SelectedSongInfo(const ListModel& songs) {
    const int row = songs.SelectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    // Columns 1 to 3 are song name, singer and album.
    return songs.Cell(row, 1) + " - " + songs.Cell(row, 2) + " - " + songs.Cell(row, 3);
}

}  // namespace corvane
