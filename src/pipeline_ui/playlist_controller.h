#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "app/service_hosts.h"
#include "service/playlists.h"

class QComboBox;
class QPushButton;

namespace corvane {

struct AppState;

// The playlist page: the button fetches the account's playlists into the choice box; choosing
// another entry fetches that playlist's songs into the playlist list.
class PlaylistController : public QObject {
    Q_OBJECT
public:
    using StatusSetter = std::function<void(int part, const QString& text)>;

    PlaylistController(AppState& state, ServiceHosts hosts, QPushButton* fetchButton,
                       QComboBox* playlistBox, StatusSetter setStatus, QObject* parent);

    // Clicked handler of 按钮_获取歌单列表.
    void FetchPlaylists();
    // Item-selected handler of 组合框_歌单列表.
    void PlaylistChosen(int position);

    [[nodiscard]] const std::vector<PlaylistEntry>& PlaylistTable() const { return table_; }
    [[nodiscard]] int ShownPlaylistIndex() const { return shownPlaylistIndex_; }

signals:
    void playlistsFetched(bool ok);
    void songsFetched(bool ok);

private:
    AppState& state_;
    ServiceHosts hosts_;
    QPointer<QPushButton> fetchButton_;
    QPointer<QComboBox> playlistBox_;
    StatusSetter setStatus_;
    std::vector<PlaylistEntry> table_;
    // No playlist is shown at first, so the first entry of the box can be chosen too.
    int shownPlaylistIndex_ = -1;
};

}  // namespace corvane
