/*
 * Adds the batch-download controls to the main window when constructed. Both song lists get
 * extended selection, and a 下载全部 button is made beside 获取歌单列表. The download list gets a progress
 * delegate, and a hidden total-speed label goes into the side bar. DownloadController's
 * totalSpeedChanged and listEmptied signals drive that label and a tray message. BatchControls is
 * parented to the window, so Qt deletes it with the window.
 */
#include "shell/batch_controls.h"

#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTreeView>

#include "app/app_state.h"
#include "pipeline_ui/download_controller.h"
#include "pipeline_ui/progress_delegate.h"
#include "shell/main_window.h"
#include "shell/popup_window.h"
#include "shell/song_menu_window.h"
#include "ui_main_window.h"

namespace corvane {

BatchControls::BatchControls(MainWindow& window, AppState& state, DownloadController& downloads)
    : QObject(&window), window_(window), state_(state) {
    Ui::MainWindowForm& f = window.Form();
    for (QTreeView* songs : {f.超级列表框_搜索列表, f.超级列表框_歌单列表}) {
        songs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }

    // Beside 获取歌单列表, on the same line.
    QPushButton* fetch = f.按钮_获取歌单列表;
    downloadAll_ = new QPushButton(QStringLiteral("下载全部"), fetch->parentWidget());
    downloadAll_->setObjectName(QStringLiteral("按钮_下载全部"));
    // The button goes 96 pixels left of the fetch button, with the same size and on the same row.
    downloadAll_->setGeometry(fetch->x() - 96, fetch->y(), fetch->width(), fetch->height());
    downloadAll_->setAutoDefault(false);
    connect(downloadAll_, &QPushButton::clicked, this, &BatchControls::DownloadAllClicked);

    QTreeView* list = f.超级列表框_下载列表;
    // Rows of one height: a list of a thousand rows lays out without measuring each.
    list->setUniformRowHeights(true);
    // The delegate asks the controller for each task's rate and failure text. The lambdas hold
    // downloads by reference, so the controller must outlive the list.
    list->setItemDelegate(new ProgressDelegate(
        [&downloads](int task) { return downloads.RateTextOfTask(task); },
        [&downloads](int task) { return downloads.FailureTextOfTask(task); }, list));

    // Low in the side bar, under the navigation, seen from every page.
    totalSpeed_ = new QLabel(f.图片框_侧边栏);
    totalSpeed_->setObjectName(QStringLiteral("标签_下载速度"));
    totalSpeed_->setGeometry(16, 440, 144, 24);
    totalSpeed_->setAlignment(Qt::AlignCenter);
    // Clicks pass through the label to the side bar beneath.
    totalSpeed_->setAttribute(Qt::WA_TransparentForMouseEvents);
    totalSpeed_->hide();
    connect(&downloads, &DownloadController::totalSpeedChanged, this,
            &BatchControls::ShowTotalSpeed);
    connect(&downloads, &DownloadController::listEmptied, this, &BatchControls::Notify);
}

void BatchControls::DownloadAllClicked() {
    SongMenuWindow* menu = window_.SongMenu();
    // Nothing happens without a song menu window or with an empty playlist.
    if (menu == nullptr || state_.lists.playlist.RowCount() == 0) {
        return;
    }
    // The source is set before the menu shows, so the menu's choice applies to PlaylistAll.
    state_.SongMenuSource = SongMenuList::PlaylistAll;
    ShowPopupAtCursor(menu);
}

void BatchControls::ShowTotalSpeed(const QString& speed) {
    // An empty speed text hides the label instead of showing a bare prefix.
    if (speed.isEmpty()) {
        totalSpeed_->hide();
        return;
    }
    totalSpeed_->setText(QStringLiteral("下载速度：%1").arg(speed));
    totalSpeed_->show();
}

void BatchControls::Notify(const QString& text) {
    // Without a system tray the notice is dropped.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return;
    }
    // The tray icon is made on the first notice and kept for later ones, parented to this object.
    if (tray_ == nullptr) {
        tray_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/images/logo.png")), this);
        tray_->setToolTip(QStringLiteral("Corvane"));
    }
    tray_->show();
    tray_->showMessage(QStringLiteral("Corvane"), text, QSystemTrayIcon::Information);
}

}  // namespace corvane
