#pragma once

#include "app/app_state.h"
#include "catalogue.h"
#include "service/song_record.h"

namespace corvane::testing {

// Shows one song of the simulator as the only, selected row of the search list, offering 128K
// alone, named "Singer-Title" once downloaded: the row a song-menu choice then acts on.
inline void ShowOne128Song(AppState& state, const vesk_sim::Song& song) {
    SongRecord record;
    record.title = "Title";
    record.singer = "Singer";
    record.mid = song.mid;
    record.size128 = "1";
    record.size320 = record.sizeApe = record.sizeFlac = "0";
    SetQualityFlags(record);
    FillSongList(state.lists.search, {record});
    state.lists.search.SelectRow(0);
    state.SongMenuSource = SongMenuList::Search;
}

}  // namespace corvane::testing
