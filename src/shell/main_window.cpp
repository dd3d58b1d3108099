/*
 * Builds and runs the program's main window. The constructor sets up the form, the side labels,
 * the tab strip over 选择夹2, the four-part status bar and the four list views with their models.
 * RunCreatedHandler must run afterwards: it applies the skin, loads settings, fills the completed
 * list, loads the badges and creates the two pop-up windows, logging each step in the start-up
 * trace. One event filter serves the title bar (painting and dragging), the side bar, the side
 * labels, the avatar, the status bar and the search box. The close button, the main menu's exit
 * item and a window-manager close all go through ConfirmExit.
 */
#include "shell/main_window.h"

#include "app/settings_store.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QUrl>
#include <QWindow>

#include "app/search_hint.h"
#include "appearance/window_chrome.h"
#include "appearance/window_shadow.h"
#include "platform/paths.h"
#include "qt_common/qt_text.h"
#include "shell/hover_color.h"
#include "shell/main_menu_window.h"
#include "shell/notice_thread.h"
#include "shell/shell_resources.h"
#include "shell/song_menu_window.h"
#include "ui_main_window.h"

namespace corvane {
namespace {

// Windows colour values 0x00BBGGRR of the side navigation.
const QColor kSelectedBack(0x31, 0xC2, 0x7C);  // 0x7CC231
const QColor kNormalBack(0xED, 0xF5, 0xF6);    // 0xF6F5ED

// Pixel widths of the four status-bar parts, in the order SetUpStatusBar creates them; part 1 is
// the one ApplyNotice rewrites.
constexpr std::array<int, 4> kStatusWidths = {150, 170, 120, 200};

// Used for the two quality badges, which the search and playlist models and the song menu draw.
QPixmap Badge(const char* path) {
    // White is the badges' transparent colour.
    QPixmap badge{QString::fromLatin1(path)};
    badge.setMask(badge.createMaskFromColor(Qt::white));
    return badge;
}

}  // namespace

// Only builds widgets and connections. No settings are read and no pop-up exists yet, so the menu
// button does nothing until RunCreatedHandler has run LoadPopupWindows.
MainWindow::MainWindow(ShellServices services)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      services_(std::move(services)),
      form_(std::make_unique<Ui::MainWindowForm>()) {
    InitShellResources();
    form_->setupUi(this);
    // The window keeps the size the form gives it and cannot be resized.
    setFixedSize(size());
    Ui::MainWindowForm& f = *form_;

    f.图片框_标题栏->installEventFilter(this);  // painted and dragged here
    f.图片框_侧边栏->installEventFilter(this);  // painted here
    f.透明标签1->setAttribute(Qt::WA_TranslucentBackground);
    f.透明标签1->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    for (QLabel* icon : {f.图片框_侧边_音乐图标, f.图片框_侧边_我喜欢, f.图片框_侧边_本地}) {
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);  // only the label takes the mouse
    }
    for (QLabel* label : {f.标签_搜索歌曲, f.标签_我喜欢的音乐, f.标签_本地和下载}) {
        // Indents each label's text by 48 pixels; the label's left-button release picks its side
        // item in eventFilter.
        label->setIndent(48);
        label->installEventFilter(this);
    }
    f.编辑框_搜索歌曲->installEventFilter(this);
    // The window opens with the keyboard in the search box, not on the first title-bar button,
    // where Space would leave the program.
    f.编辑框_搜索歌曲->setFocus();
    // A left-button release on the avatar emits avatarClicked.
    f.图片框_头像->installEventFilter(this);

    // The tabs of 选择夹2; 选择夹1 switches through the side bar only. They sit beside the
    // stacked pages, not inside them: a page that becomes current is raised over its siblings,
    // and would cover tabs that were its sibling.
    auto* tabs = new QTabBar(f.选择夹2->parentWidget());
    tabs->setObjectName(QStringLiteral("选择夹2_标签"));
    tabs->addTab(QStringLiteral("下载列表"));
    tabs->addTab(QStringLiteral("已完成"));
    // The tabs keep their natural widths, with no base line, no scroll buttons and no shortened
    // titles.
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    // The tabs lie over the top of the pages, above their controls, which start 24 pixels down.
    tabs->setGeometry(f.选择夹2->x(), f.选择夹2->y(), f.选择夹2->width(), 22);
    tabs->raise();
    // Tab i shows page i of 选择夹2, so the tab order must follow the page order.
    connect(tabs, &QTabBar::currentChanged, f.选择夹2, &QStackedWidget::setCurrentIndex);

    SetUpStatusBar();
    // The models are created here, before RunCreatedHandler hands the badges to two of them.
    SetUpLists();

    connect(f.图形按钮_最小化, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(f.图形按钮_菜单, &QToolButton::clicked, this, [this] {
        if (mainMenu_ != nullptr) {
            ShowPopupAtCursor(mainMenu_);
        }
    });
    // The result is dropped: when the user declines, the window simply stays open.
    connect(f.图形按钮_关闭, &QToolButton::clicked, this, [this] { (void)ConfirmExit(); });
    connect(f.按钮_打开下载目录, &QPushButton::clicked, this, &MainWindow::OpenDownloadFolder);
}

MainWindow::~MainWindow() {
    // The pop-up windows go first, before anything they might reach.
    delete songMenu_;
    // Deleting a child removes it from this window's children, so Qt's later cleanup of the
    // children does not delete it a second time.
    delete mainMenu_;
}

void MainWindow::SetUpStatusBar() {
    QStatusBar* bar = form_->状态条1;
    bar->setSizeGripEnabled(false);
    // The filter receives the bar's left-button releases and passes them to StatusBarClicked.
    bar->installEventFilter(this);
    const QString initial[] = {
        QStringLiteral("欢迎使用Corvane"), QStringLiteral("版本：1.6 最新：检查中"),
        QStringLiteral("状态：未登录Vesk"), QStringLiteral("下载状态：当前下载任务 0")};
    // The four slots match the four texts and kStatusWidths; SetStatusText and StatusText accept
    // only parts 0 to 3.
    for (size_t part = 0; part < statusParts_.size(); ++part) {
        auto* label = new QLabel(initial[part], bar);
        label->setObjectName(QStringLiteral("状态条1_%1").arg(part));
        label->setFixedWidth(kStatusWidths[part]);
        bar->addWidget(label);  // a click on a part reaches the bar
        statusParts_[part] = label;
    }
}

void MainWindow::SetUpLists() {
    Ui::MainWindowForm& f = *form_;
    MainLists& lists = services_.state.lists;
    // Each model wraps one list of the shared AppState and is parented to this window.
    searchModel_ = new ListViewModel(lists.search, this);
    playlistModel_ = new ListViewModel(lists.playlist, this);
    downloadModel_ = new ListViewModel(lists.download, this);
    completedModel_ = new ListViewModel(lists.completed, this);
    const std::pair<ListViewModel*, QTreeView*> views[] = {
        {searchModel_, f.超级列表框_搜索列表},
        {playlistModel_, f.超级列表框_歌单列表},
        {downloadModel_, f.超级列表框_下载列表},
        {completedModel_, f.超级列表框_已完成列表}};
    for (const auto& [model, view] : views) {
        model->AttachTo(view);
        // With a custom policy, a right click emits customContextMenuRequested with the click
        // position instead of showing a default menu.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    const std::pair<QTreeView*, void (MainWindow::*)()> handlers[] = {
        {f.超级列表框_搜索列表, &MainWindow::SearchListRightClicked},
        {f.超级列表框_歌单列表, &MainWindow::PlaylistListRightClicked},
        {f.超级列表框_下载列表, &MainWindow::DownloadListRightClicked},
        {f.超级列表框_已完成列表, &MainWindow::CompletedListRightClicked}};
    for (const auto& [view, handler] : handlers) {
        // The init-captures copy the view pointer and the member-function pointer out of the local
        // array, which no longer exists once SetUpLists returns.
        connect(view, &QTreeView::customContextMenuRequested, this,
                [this, view = view, handler = handler](const QPoint& at) {
                    // A right click that hits no row points at nothing: as in any list, it
                    // clears the selection and opens no menu that would act on another row.
                    if (!view->indexAt(at).isValid()) {
                        view->clearSelection();
                        return;
                    }
                    (this->*handler)();
                });
    }
}

// Each step appends its name once it has returned, so StartupTrace shows how far start-up got.
void MainWindow::RunCreatedHandler() {
    Ui::MainWindowForm& f = *form_;
    AttachSkin(services_.skin);
    Trace("skin");
    (void)AttachShadow(this, 0x000002, 5);  // without a shadow the program runs on
    Trace("shadow");
    f.图片框_头像->setPixmap(QPixmap(QStringLiteral(":/images/avatar_default.png")));
    SetControlColors(f.图片框_头像, kNormalBack, Qt::black);
    Trace("avatar");
    HighlightSideItem(SideItem::Search, true);
    HighlightSideItem(SideItem::Playlists, false);
    HighlightSideItem(SideItem::Local, false);
    Trace("navigation");
    // Settings come before the library scan: the scan lists the download folder, and OpenSettings
    // rescans when setdir changes.
    services_.state.settings.Set(services_.store.LoadSettings());
    Trace("settings");
    // No scan runs if SetLibraryScan was not called before this.
    if (scanLibrary_) {
        scanLibrary_();
    }
    Trace("library");
    hqBadge_ = Badge(":/images/badge_hq.png");
    sqBadge_ = Badge(":/images/badge_sq.png");
    // The badges must exist before LoadPopupWindows, which passes them to the song menu.
    searchModel_->SetImages({hqBadge_, sqBadge_});
    playlistModel_->SetImages({hqBadge_, sqBadge_});
    Trace("badges");
    LoadPopupWindows();
    Trace("popups");
    // Last step. When httpGet is empty, StartNoticeCheck returns at once and the version text
    // stays as it was first written.
    StartNoticeCheck(services_.httpGet, services_.noticeUrl, this);
    Trace("notice");
}

void MainWindow::LoadPopupWindows() {
    // Both pop-ups are parented to this window but are separate tool windows; the destructor
    // deletes them.
    songMenu_ = new SongMenuWindow(hqBadge_, sqBadge_, this);
    connect(songMenu_, &SongMenuWindow::copyInfoChosen, this, &MainWindow::CopySongInfo);
    mainMenu_ = new MainMenuWindow(this);
    connect(mainMenu_, &MainMenuWindow::settingsChosen, this, &MainWindow::OpenSettings);
    connect(mainMenu_, &MainMenuWindow::aboutChosen, this, &MainWindow::OpenAbout);
    connect(mainMenu_, &MainMenuWindow::helpChosen, this, &MainWindow::ShowHelpText);
    connect(mainMenu_, &MainMenuWindow::exitChosen, this, [this] { (void)ConfirmExit(); });
}

// Part numbers outside 0 to 3 are ignored; for example, part 4 writes nothing.
void MainWindow::SetStatusText(int part, const QString& text) {
    if (part >= 0 && part < static_cast<int>(statusParts_.size())) {
        statusParts_[static_cast<size_t>(part)]->setText(text);
    }
}

// Returns an empty string for a part outside 0 to 3, the same range rule SetStatusText uses.
QString MainWindow::StatusText(int part) const {
    if (part < 0 || part >= static_cast<int>(statusParts_.size())) {
        return {};
    }
    return statusParts_[static_cast<size_t>(part)]->text();
}

// Colours the label and icon of one side item and swaps the icon's picture; it changes no other
// item and no page. The SideItem value, 0 to 2, indexes parts, so the array must follow the enum's
// order.
void MainWindow::HighlightSideItem(SideItem item, bool selected) {
    Ui::MainWindowForm& f = *form_;
    struct Parts {
        QLabel* label;
        QLabel* icon;
        const char* normal;
        const char* chosen;
    };
    const Parts parts[] = {
        {f.标签_搜索歌曲, f.图片框_侧边_音乐图标, ":/images/side_search.png",
         ":/images/side_search_selected.png"},
        {f.标签_我喜欢的音乐, f.图片框_侧边_我喜欢, ":/images/side_playlist.png",
         ":/images/side_playlist_selected.png"},
        {f.标签_本地和下载, f.图片框_侧边_本地, ":/images/side_local.png",
         ":/images/side_local_selected.png"},
    };
    const Parts& p = parts[static_cast<int>(item)];
    const QColor back = selected ? kSelectedBack : kNormalBack;
    SetControlColors(p.label, back, selected ? Qt::white : Qt::black);
    SetControlColors(p.icon, back, Qt::black);
    p.icon->setPixmap(QPixmap(QString::fromLatin1(selected ? p.chosen : p.normal)));
    // repaint draws the new picture at once instead of queuing an update.
    p.icon->repaint();
}

// All three items are repainted, so exactly one ends up selected. The enum value is also the page
// index of 选择夹1: Search 0, Playlists 1, Local 2.
void MainWindow::ChooseSideItem(SideItem item) {
    for (SideItem each : {SideItem::Search, SideItem::Playlists, SideItem::Local}) {
        HighlightSideItem(each, each == item);
    }
    form_->选择夹1->setCurrentIndex(static_cast<int>(item));
}

// The question comes only when ExitNeedsQuestion says so for the download list. A decline returns
// false with nothing changed. With the endProgram that main passes, the process ends inside this
// call.
bool MainWindow::ConfirmExit() {
    if (ExitNeedsQuestion(services_.state.lists.download) &&
        !services_.prompts.ask(QString(),
                               QStringLiteral("还有下载任务没有完成，是否要继续退出？"))) {
        return false;
    }
    services_.endProgram();
    return true;
}

// Compares setdir before and after the modal dialog. Choosing another folder rescans the completed
// list; closing with the same folder does not.
void MainWindow::OpenSettings() {
    const std::string folderBefore = services_.state.settings.Get().setdir;
    SettingsDialog dialog(services_.state, services_.store, services_.prompts,
                          services_.chooseFolder, this);
    dialog.exec();
    // The completed list shows the download folder: a new one is listed at once.
    if (scanLibrary_ && services_.state.settings.Get().setdir != folderBefore) {
        scanLibrary_();
    }
}

void MainWindow::OpenAbout() {
    AboutDialog dialog(services_.websiteLinkBase64, services_.openUrl, this,
                       DataPlacesLine(services_.store.Places()));
    // The dialog is modal; the call returns when it closes.
    dialog.exec();
}

void MainWindow::ShowHelpText() {
    ShowHelp(services_.prompts);
}

// The source is the list recorded by the right-click handler that opened the song menu. Any other
// source copies nothing, and nothing is copied when SelectedSongInfo finds no song.
void MainWindow::CopySongInfo() {
    const AppState& state = services_.state;
    const ListModel* songs = nullptr;
    if (state.SongMenuSource == SongMenuList::Search) {
        songs = &state.lists.search;
    } else if (state.SongMenuSource == SongMenuList::Playlist) {
        songs = &state.lists.playlist;
    }
    if (songs == nullptr) {
        return;
    }
    if (const auto info = SelectedSongInfo(*songs)) {
        QApplication::clipboard()->setText(ToQString(*info));
    }
}

// Runs on the UI thread, posted by StartNoticeCheck. The notice is stored before status part 1
// changes, so a click on the bar already uses the new update address. The status text stays
// unchanged when the result carries none, and the signal is emitted either way.
void MainWindow::ApplyNotice(const NoticeResult& result) {
    services_.state.notice.Set(result.notice);
    if (result.statusText) {
        SetStatusText(1, ToQString(*result.statusText));
    }
    emit noticeApplied();
}

// Records which list the song menu belongs to before showing it, so that CopySongInfo reads that
// list. No menu opens without a selected row or before the pop-ups exist.
void MainWindow::SearchListRightClicked() {
    if (services_.state.lists.search.SelectedRow() == -1 || songMenu_ == nullptr) {
        return;
    }
    services_.state.SongMenuSource = SongMenuList::Search;
    ShowPopupAtCursor(songMenu_);
}

void MainWindow::PlaylistListRightClicked() {
    if (services_.state.lists.playlist.SelectedRow() == -1 || songMenu_ == nullptr) {
        return;
    }
    services_.state.SongMenuSource = SongMenuList::Playlist;
    ShowPopupAtCursor(songMenu_);
}

void MainWindow::DownloadListRightClicked() {
    // The download and completed lists use plain QMenu context menus owned by the main menu, not a
    // PopupWindow.
    if (services_.state.lists.download.SelectedRow() != -1 && mainMenu_ != nullptr) {
        mainMenu_->DownloadMenu()->popup(QCursor::pos());
    }
}

void MainWindow::CompletedListRightClicked() {
    if (services_.state.lists.completed.SelectedRow() != -1 && mainMenu_ != nullptr) {
        mainMenu_->CompletedMenu()->popup(QCursor::pos());
    }
}

void MainWindow::StatusBarClicked() {
    // Only web addresses: the notice page must not make the program open a file or a program.
    const std::string address = services_.state.notice.Get().updateUrl;
    if (IsWebAddress(address)) {
        services_.openUrl(QUrl(ToQString(address)));
    }
}

void MainWindow::OpenDownloadFolder() {
    const std::string folder = services_.state.settings.Get().setdir;
    // The folder from the settings is handed to openUrl as a local-file URL.
    services_.openUrl(QUrl::fromLocalFile(QString::fromStdString(NativePath(folder).string())));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    Ui::MainWindowForm& f = *form_;
    const QEvent::Type type = event->type();
    // mouse is non-null only for press, release and move events; every mouse access below relies
    // on that.
    auto* mouse = (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                   type == QEvent::MouseMove)
                      ? static_cast<QMouseEvent*>(event)
                      : nullptr;

    if (type == QEvent::Paint && (watched == f.图片框_标题栏 || watched == f.图片框_侧边栏)) {
        auto* picture = static_cast<QWidget*>(watched);
        QPainter painter(picture);
        (watched == f.图片框_标题栏 ? PaintTitleBar : PaintSideBar)(painter, picture->size());
        // Returning true skips the widget's own painting, so only the drawn title bar or side bar
        // shows.
        return true;
    }
    if (watched == f.图片框_标题栏 && mouse != nullptr) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The window manager moves the window where it can; elsewhere we follow the mouse.
            dragging_ = windowHandle() == nullptr || !windowHandle()->startSystemMove();
            dragOffset_ = mouse->globalPosition().toPoint() - pos();
        } else if (type == QEvent::MouseMove && dragging_ && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
        } else if (type == QEvent::MouseButtonRelease) {
            dragging_ = false;
        }
        // Returns false so the title bar's own controls still receive their mouse events.
        return false;
    }
    // The side labels, avatar, status bar and search box act on release of the left button, not on
    // press.
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        if (watched == f.标签_搜索歌曲) {
            ChooseSideItem(SideItem::Search);
        } else if (watched == f.标签_我喜欢的音乐) {
            ChooseSideItem(SideItem::Playlists);
        } else if (watched == f.标签_本地和下载) {
            ChooseSideItem(SideItem::Local);
        } else if (watched == f.图片框_头像) {
            emit avatarClicked();
        } else if (watched == f.状态条1) {
            StatusBarClicked();
        } else if (watched == f.编辑框_搜索歌曲) {
            // SearchTextAfterClick decides whether the click empties the box.
            if (SearchTextAfterClick(ToInternal(f.编辑框_搜索歌曲->text()))) {
                f.编辑框_搜索歌曲->clear();
            }
        }
    } else if (type == QEvent::FocusOut && watched == f.编辑框_搜索歌曲) {
        // When the search box loses focus, SearchTextAfterLeaving may return a text to put back,
        // based on the current text and the sign-in state. No result leaves the box unchanged.
        if (const auto text = SearchTextAfterLeaving(ToInternal(f.编辑框_搜索歌曲->text()),
                                                     services_.state.loggedIn.load())) {
            f.编辑框_搜索歌曲->setText(ToQString(*text));
        }
    }
    // Every event, including the ones handled above, still goes on to the default handling.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close from the window manager takes the same way out as the close button.
    if (!ConfirmExit()) {
        // Ignoring the event keeps the window open when the user declines.
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace corvane
