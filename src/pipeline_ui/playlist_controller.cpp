/*
 * Runs the playlist page's two fetches off the UI thread. FetchPlaylists copies the account,
 * fetches on a worker and, back on the UI thread, saves the returned cookie text, refills table_
 * and the box, and resets shownPlaylistIndex_. PlaylistChosen uses table_ to pick a playlist's
 * tid, fetches its songs on a worker and fills the shared playlist list. Both report through
 * setStatus_ and a signal, and a reply is dropped if the controller is gone by then.
 */
#include "pipeline_ui/playlist_controller.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/app_state.h"
#include "pipeline_ui/ui_thread.h"
#include "qt_common/qt_text.h"

namespace corvane {

PlaylistController::PlaylistController(AppState& state, ServiceHosts hosts,
                                       QPushButton* fetchButton, QComboBox* playlistBox,
                                       StatusSetter setStatus, QObject* parent)
    : QObject(parent),
      state_(state),
      hosts_(std::move(hosts)),
      fetchButton_(fetchButton),
      playlistBox_(playlistBox),
      setStatus_(std::move(setStatus)) {}

// The button stays disabled until the UI-side reply runs, so only one list fetch runs from it at a
// time.
void PlaylistController::FetchPlaylists() {
    if (fetchButton_) {
        fetchButton_->setEnabled(false);
    }
    setStatus_(0, QStringLiteral("正在获取歌单列表中ing"));
    // The account is copied now, on the UI thread, so the worker never reads shared state.
    const AccountRecord account = state_.account.Get();
    // The worker uses this only inside the PostToUi work, which self keeps from running once the
    // controller is destroyed.
    StartWorker([this, self = QPointer<PlaylistController>(this), hosts = hosts_, account] {
        std::string cookie = account.cookie;
        auto entries = corvane::FetchPlaylists(hosts, cookie, account.uin, account.g_tk);
        PostToUi(self, [this, entries = std::move(entries), cookie = std::move(cookie)] {
            // The reply's cookies are merged into the account's cookie text.
            AccountRecord updated = state_.account.Get();
            // The cookie is written back whether or not the fetch returned entries.
            updated.cookie = cookie;
            state_.account.Set(updated);
            // On failure table_ and the box keep their earlier contents.
            if (entries && playlistBox_) {
                table_ = *entries;
                // Blocking the box's signals keeps clear, addItem and setCurrentIndex from
                // reaching PlaylistChosen.
                const QSignalBlocker quiet(playlistBox_);  // filling the box chooses nothing
                playlistBox_->clear();
                for (const PlaylistEntry& entry : table_) {
                    playlistBox_->addItem(ToQString(entry.dissName));
                }
                // An empty table leaves no selection (-1), otherwise the first entry is shown as
                // selected.
                playlistBox_->setCurrentIndex(table_.empty() ? -1 : 0);
                // After a refill no playlist counts as shown, so choosing entry 0 again still
                // fetches its songs.
                shownPlaylistIndex_ = -1;
            }
            setStatus_(0, QStringLiteral("获取歌单列表完成"));
            if (fetchButton_) {
                fetchButton_->setEnabled(true);
            }
            emit playlistsFetched(entries.has_value());
        });
    });
}

// Ignores the playlist already shown, the -1 of an emptied box and any position past table_.
void PlaylistController::PlaylistChosen(int position) {
    if (position == shownPlaylistIndex_ || position < 0 ||
        position >= static_cast<int>(table_.size())) {
        return;
    }
    setStatus_(0, QStringLiteral("正在获取歌单中ing"));
    // The tid is copied now because a later FetchPlaylists may replace table_ before the worker
    // runs.
    const std::string tid = table_[static_cast<size_t>(position)].tid;
    const std::string uin = state_.account.Get().uin;
    StartWorker([this, self = QPointer<PlaylistController>(this), hosts = hosts_, tid, uin] {
        auto songs = FetchPlaylistSongs(hosts, tid, uin);
        PostToUi(self, [this, songs = std::move(songs)] {
            if (songs) {
                // The shown index comes from the box's selection when the reply arrives, not from
                // position.
                shownPlaylistIndex_ = playlistBox_ ? playlistBox_->currentIndex() : -1;
                FillSongList(state_.lists.playlist, *songs);
            }
            setStatus_(0, QStringLiteral("获取歌单完毕"));
            emit songsFetched(songs.has_value());
        });
    });
}

}  // namespace corvane
