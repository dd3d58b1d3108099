#pragma once

#include <atomic>
#include <string>

#include "app/account_record.h"
#include "app/guarded_value.h"
#include "app/main_lists.h"
#include "app/music_settings.h"
#include "app/notice.h"

namespace corvane {

// Which list the song menu was opened on.
// PlaylistAll: the menu was opened by "下载全部" for every song of the shown playlist.
enum class SongMenuList : int { None = 0, Search = 1, Playlist = 2, PlaylistAll = 3 };

// Everything the program shares during one run; nothing of it is saved. main creates one and
// hands references to the windows and routines that need it.
//
// Values that worker threads read or write (settings, notice, account, the sign-in flag) are
// guarded or atomic. The rest belongs to the UI thread: workers reach it by posting to the UI
// thread.
struct AppState {
    GuardedValue<MusicSettings> settings{MusicSettings{}};
    GuardedValue<NoticeInfo> notice;
    GuardedValue<AccountRecord> account;
    std::atomic<bool> loggedIn{false};

    // Sign-in in the login window (UI thread).
    bool loginCaptured = false;
    bool loginCaptureBusy = false;
    std::string cookieText;
    std::string uin;
    std::string g_tk;

    // The list the song menu belongs to (UI thread).
    SongMenuList SongMenuSource = SongMenuList::None;
    // The playlist table and the shown playlist's index live with the playlist page
    // (PlaylistController), the only code that reads them.

    // The rows of the main window's lists (UI thread).
    MainLists lists;
};

// Whether leaving must ask first: any row of the download list counts, whatever its state.
[[nodiscard]] inline bool ExitNeedsQuestion(const ListModel& downloadList) {
    return downloadList.RowCount() > 0;
}

}  // namespace corvane
