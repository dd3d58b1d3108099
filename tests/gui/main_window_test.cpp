/*
 * Drives the main window, built by the fixture's MakeWindow over the fixture's state, skin and
 * scripted desktop, through what a user sees and does. The first tests check the form as laid out:
 * control places, list columns, start-up order and the initial status texts. The rest click, type
 * and send events, then read the effects back from the shared state and from desktop_, which
 * records what was opened, asked and told and how often the program ended.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWebEngineView>

#include "form_check.h"
#include "qt_common/qt_text.h"
#include "shell/hover_color.h"
#include "shell/main_menu_window.h"
#include "shell/song_menu_window.h"
#include "shell_fixture.h"
#include "ui_login_window.h"
#include "ui_main_window.h"

namespace corvane::testing {
namespace {

using MainWindowTest = ShellFixture;

// Backgrounds of the selected side item and of the others, as
// SideLabelsSwitchPagesAndPaintTheItems checks; the avatar frame is pale too.
const QColor kGreen(0x31, 0xC2, 0x7C);
const QColor kPale(0xED, 0xF5, 0xF6);

TEST_F(MainWindowTest, FormCarriesTheControlsInTheirPlaces) {
    MakeWindow();
    EXPECT_EQ(window_->windowTitle(), "Corvane");
    EXPECT_EQ(window_->size(), QSize(645, 521));
    EXPECT_TRUE(window_->windowFlags() & Qt::FramelessWindowHint);
    // Each place is geometry in the direct parent, so controls on the side bar or title strip
    // count from that strip's corner; the title strip starts at x = -8 and overhangs both window
    // edges.
    ExpectControls(
        window_.get(),
        {
            {"状态条1", "QStatusBar", nullptr, {0, 501, 645, 20}},
            {"选择夹1", "QStackedWidget", nullptr, {176, 40, 480, 464}},
            {"编辑框_搜索歌曲", "QLineEdit", "点击头像登录Vesk账号后使用哟", {9, 24, 359, 32}},
            {"按钮_搜索", "QPushButton", "搜索", {376, 23, 88, 32}},
            {"超级列表框_搜索列表", "QTreeView", nullptr, {9, 72, 455, 360}},
            {"组合框_歌单列表", "QComboBox", nullptr, {6, 16, 456, 20}},
            {"超级列表框_歌单列表", "QTreeView", nullptr, {6, 48, 456, 360}},
            {"按钮_获取歌单列表", "QPushButton", "获取歌单列表", {376, 414, 88, 32}},
            {"选择夹2", "QStackedWidget", nullptr, {3, 24, 472, 408}},
            {"按钮_下载_全部开始", "QPushButton", "全部开始", {8, 32, 80, 32}},
            {"按钮_下载_全部暂停", "QPushButton", "全部暂停", {96, 32, 80, 32}},
            {"超级列表框_下载列表", "QTreeView", nullptr, {8, 72, 456, 328}},
            {"超级列表框_已完成列表", "QTreeView", nullptr, {8, 26, 456, 342}},
            {"按钮_打开下载目录", "QPushButton", "打开下载目录", {365, 373, 96, 29}},
            {"图片框_侧边栏", "QLabel", nullptr, {0, 0, 176, 592}},
            {"透明标签1", "QLabel", "Corvane 1.6", {8, 8, 168, 24}},
            {"图片框_头像", "QLabel", nullptr, {40, 56, 96, 96}},
            {"图片框_侧边_音乐图标", "QLabel", nullptr, {24, 175, 24, 24}},
            {"标签_搜索歌曲", "QLabel", "歌曲搜索", {16, 168, 144, 32}},
            {"图片框_侧边_我喜欢", "QLabel", nullptr, {24, 223, 24, 24}},
            {"标签_我喜欢的音乐", "QLabel", "我的歌单", {16, 216, 144, 32}},
            {"图片框_侧边_本地", "QLabel", nullptr, {24, 271, 24, 24}},
            {"标签_本地和下载", "QLabel", "本地和下载", {16, 264, 144, 32}},
            {"图形按钮_菜单", "QToolButton", nullptr, {520, 8, 31, 27}},
            {"图形按钮_最小化", "QToolButton", nullptr, {560, 8, 32, 22}},
            {"图片框_标题栏", "QLabel", nullptr, {-8, 0, 664, 40}},
            {"图形按钮_关闭", "QToolButton", nullptr, {608, 8, 34, 23}},
        });
    // Parents as the form nests them.
    Ui::MainWindowForm& f = window_->Form();
    EXPECT_EQ(f.图形按钮_关闭->parentWidget(), f.图片框_标题栏);
    EXPECT_EQ(f.标签_搜索歌曲->parentWidget(), f.图片框_侧边栏);
    EXPECT_EQ(f.标签_本地和下载->parentWidget(), window_.get());
    // The download list sits on a page of 选择夹2, so its grandparent is the stack.
    EXPECT_EQ(f.超级列表框_下载列表->parentWidget()->parentWidget(), f.选择夹2);
}

TEST_F(MainWindowTest, ListsShowTheirColumnsAndHideDataColumns) {
    MakeWindow();
    Ui::MainWindowForm& f = window_->Form();
    struct ListFact {
        QTreeView* view;
        QStringList headers;
        QList<int> widths;
    };
    const QStringList song = {"质量", "歌曲名", "歌手", "专辑", "mid", "size"};
    // Width 0 is how data columns are hidden: mid and size in the song lists, 下载ID and 文件路径 in the
    // others, while the header still counts them.
    const ListFact facts[] = {
        {f.超级列表框_搜索列表, song, {50, 150, 120, 130, 0, 0}},
        {f.超级列表框_歌单列表, song, {50, 150, 120, 130, 0, 0}},
        {f.超级列表框_下载列表,
         {"编号", "文件名", "状态", "大小", "下载进度", "下载ID"},
         {50, 170, 80, 50, 100, 0}},
        {f.超级列表框_已完成列表,
         {"编号", "歌曲名", "文件大小", "文件格式", "是否有歌词", "文件路径"},
         {50, 120, 100, 100, 100, 0}},
    };
    for (const ListFact& fact : facts) {
        QHeaderView* header = fact.view->header();
        // With no stretching of the last section, every width reads back exactly as set, zero
        // included.
        EXPECT_FALSE(header->stretchLastSection()) << fact.view->objectName().toStdString();
        ASSERT_EQ(header->count(), fact.headers.size());
        for (int column = 0; column < header->count(); ++column) {
            EXPECT_EQ(fact.view->model()->headerData(column, Qt::Horizontal).toString(),
                      fact.headers[column]);
            EXPECT_EQ(header->sectionSize(column), fact.widths[column])
                << fact.view->objectName().toStdString() << " column " << column;
        }
    }
}

TEST_F(MainWindowTest, StartUpRunsItsStepsInOrder) {
    MakeWindow();
    // StartupTrace records each start-up step by name, so any reordering of the steps fails here
    // even if each step still works.
    EXPECT_EQ(window_->StartupTrace(),
              QStringList({"skin", "shadow", "avatar", "navigation", "settings", "library",
                           "badges", "popups", "notice"}));
    Ui::MainWindowForm& f = window_->Form();
    EXPECT_TRUE(skin_.Applied());
    // The default download folder is the program folder plus \downsong, and start-up creates it on
    // disk under the test folder.
    EXPECT_EQ(state_.settings.Get().setdir, program_ + "\\downsong");
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "downsong"));
    EXPECT_EQ(f.选择夹1->currentIndex(), 0);
    EXPECT_EQ(BackgroundColor(f.标签_搜索歌曲), kGreen);
    EXPECT_EQ(BackgroundColor(f.标签_我喜欢的音乐), kPale);
    EXPECT_EQ(BackgroundColor(f.图片框_头像), kPale);
    EXPECT_FALSE(f.图片框_头像->pixmap().isNull());
    ASSERT_NE(window_->SongMenu(), nullptr);
    ASSERT_NE(window_->MainMenu(), nullptr);
    EXPECT_FALSE(window_->SongMenu()->isVisible());
    EXPECT_FALSE(window_->MainMenu()->isVisible());
    // Badges are 25 x 13 with white made transparent.
    const QImage hq = window_->HqBadge().toImage();
    // Size is checked in device-independent pixels, and the sample point is scaled from the
    // 25-wide badge to the image's real width so it hits the same spot at any screen ratio.
    EXPECT_EQ(window_->HqBadge().deviceIndependentSize().toSize(), QSize(25, 13));
    EXPECT_EQ(qAlpha(hq.pixel(3 * hq.width() / 25, hq.height() / 2)), 0);  // white inside
    const QStringList initial = {"欢迎使用Corvane", "版本：1.6 最新：检查中", "状态：未登录Vesk",
                                 "下载状态：当前下载任务 0"};
    // Each status bar part is a child label named 状态条1_0 to 状态条1_3 with a fixed width.
    const int widths[] = {150, 170, 120, 200};
    for (int part = 0; part < 4; ++part) {
        EXPECT_EQ(window_->StatusText(part), initial[part]);
        auto* label = f.状态条1->findChild<QLabel*>(QStringLiteral("状态条1_%1").arg(part));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->width(), widths[part]);
    }
}

TEST_F(MainWindowTest, SideLabelsSwitchPagesAndPaintTheItems) {
    MakeWindow();
    Ui::MainWindowForm& f = window_->Form();
    window_->show();
    // The inner tab is set to 1 first, so the last check can show that leaving 本地和下载 and coming
    // back keeps that tab.
    window_->findChild<QTabBar*>(QStringLiteral("选择夹2_标签"))->setCurrentIndex(1);
    struct Case {
        QLabel* label;
        int page;
    };
    // The order 2, 1, 0, 2 makes every item both gain and lose the selection; page numbers double
    // as indexes into labels and icons.
    const Case cases[] = {{f.标签_本地和下载, 2},
                          {f.标签_我喜欢的音乐, 1},
                          {f.标签_搜索歌曲, 0},
                          {f.标签_本地和下载, 2}};
    QLabel* const labels[] = {f.标签_搜索歌曲, f.标签_我喜欢的音乐, f.标签_本地和下载};
    QLabel* const icons[] = {f.图片框_侧边_音乐图标, f.图片框_侧边_我喜欢, f.图片框_侧边_本地};
    for (const Case& c : cases) {
        QTest::mouseClick(c.label, Qt::LeftButton);
        EXPECT_EQ(f.选择夹1->currentIndex(), c.page);
        for (int item = 0; item < 3; ++item) {
            const bool selected = item == c.page;
            EXPECT_EQ(BackgroundColor(labels[item]), selected ? kGreen : kPale) << item;
            EXPECT_EQ(BackgroundColor(icons[item]), selected ? kGreen : kPale) << item;
            EXPECT_EQ(labels[item]->palette().color(QPalette::WindowText),
                      selected ? QColor(Qt::white) : QColor(Qt::black));
        }
    }
    // 本地和下载 comes back on the inner page last shown.
    EXPECT_EQ(f.选择夹2->currentIndex(), 1);
    // The icon is not a target: a click on it reaches no handler of its own, the page stays.
    QTest::mouseClick(f.图片框_侧边_我喜欢, Qt::LeftButton);
    // Still page 2, the last case's page.
    EXPECT_EQ(f.选择夹1->currentIndex(), 2);
}

TEST_F(MainWindowTest, SearchHintFollowsClicksFocusAndSignIn) {
    MakeWindow();
    window_->show();
    QLineEdit* box = window_->Form().编辑框_搜索歌曲;
    QLineEdit* other = new QLineEdit(window_.get());
    const QString hint = QStringLiteral("点击头像登录Vesk账号后使用哟");
    struct Case {
        bool loggedIn;
        QString before;  // text in the box before the click
        QString typed;   // what the user leaves in it
        QString afterClick;
        QString afterLeaving;
    };
    // Traced for the first case: signed out, the hint is in the box, the click clears it, nothing
    // is typed, and leaving puts the hint back. Signed in, an empty box stays empty. The last case
    // holds the hint plus a space, which is not the hint, so neither the click nor leaving touches
    // it.
    const Case cases[] = {
        {false, hint, "", "", hint},
        {false, hint, "周杰伦", "", "周杰伦"},
        {true, hint, "", "", ""},
        {true, "晴天", "晴天", "晴天", "晴天"},
        {false, hint + " ", hint + " ", hint + " ", hint + " "},
    };
    for (const Case& c : cases) {
        state_.loggedIn = c.loggedIn;
        box->setText(c.before);
        window_->activateWindow();
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->text(), c.afterClick) << c.before.toStdString();
        box->setText(c.typed);
        // Focus-out is sent straight to the box, so the leave handler runs whatever the platform
        // does with focus.
        QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &leaving);
        EXPECT_EQ(box->text(), c.afterLeaving) << c.typed.toStdString() << c.loggedIn;
    }
    delete other;
}

TEST_F(MainWindowTest, RightClickOpensMenusOnlyOnASelectedRow) {
    MakeWindow();
    window_->show();
    Ui::MainWindowForm& f = window_->Form();
    // Converts UTF-8 literals with ToInternal, as the lists store their text.
    const auto in = [](const char* text) { return ToInternal(QString::fromUtf8(text)); };
    ListRow song{{"", in("晴天"), in("周杰伦"), in("叶惠美"), "mid", "flac"}, 1};
    state_.lists.search.AddRow(song);
    state_.lists.playlist.AddRow(song);

    // With no selected row in the search list the right click sets no menu source and shows
    // nothing.
    window_->SearchListRightClicked();
    EXPECT_EQ(state_.SongMenuSource, SongMenuList::None);
    EXPECT_FALSE(window_->SongMenu()->isVisible());

    // A right press selects the row under the mouse, as the list control does.
    QTreeView* view = f.超级列表框_歌单列表;
    f.选择夹1->setCurrentIndex(1);
    const QRect firstRow = view->visualRect(view->model()->index(0, 1));
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, firstRow.center());
    EXPECT_EQ(state_.lists.playlist.SelectedRow(), 0);
    window_->PlaylistListRightClicked();
    EXPECT_EQ(state_.SongMenuSource, SongMenuList::Playlist);
    EXPECT_TRUE(window_->SongMenu()->isVisible());
    window_->SongMenu()->hide();

    state_.lists.search.SelectRow(0);
    QCursor::setPos(QPoint(210, 170));
    window_->SearchListRightClicked();
    EXPECT_EQ(state_.SongMenuSource, SongMenuList::Search);
    EXPECT_TRUE(window_->SongMenu()->isVisible());
    // The menu opens at the cursor position with a fixed 172 x 173 size.
    EXPECT_EQ(window_->SongMenu()->pos(), QCursor::pos());
    EXPECT_EQ(window_->SongMenu()->size(), QSize(172, 173));

    // Copying the song's details from the song menu.
    QApplication::clipboard()->clear();
    emit window_->SongMenu()->copyInfoChosen();
    // Copy info joins song name, singer and album of the source list's selected row with ' - '.
    EXPECT_EQ(QApplication::clipboard()->text(), "晴天 - 周杰伦 - 叶惠美");
}

TEST_F(MainWindowTest, ExitAsksOnlyWhileDownloadRowsRemain) {
    MakeWindow();
    window_->show();
    Ui::MainWindowForm& f = window_->Form();
    // Empty title before the '|', then the question; desktop_.asked records it once per ask.
    const QString question = "|还有下载任务没有完成，是否要继续退出？";

    // Empty list: the close button ends at once.
    QTest::mouseClick(f.图形按钮_关闭, Qt::LeftButton);
    EXPECT_EQ(desktop_.ended, 1);
    EXPECT_TRUE(desktop_.asked.isEmpty());

    // A paused row: asked; No changes nothing, through the button and through the menu.
    state_.lists.download.AddRow(
        {{"1", ToInternal("晴天.flac"), ToInternal("已暂停"), "30MB", "40%", "7"}});
    // Answers are used in order: No for the close button, No for the menu exit, No for the
    // window-manager close, and Yes for the final exit, which is why ended goes from 1 to 2.
    desktop_.answers = {false, false, false, true};
    QTest::mouseClick(f.图形按钮_关闭, Qt::LeftButton);
    emit window_->MainMenu()->exitChosen();
    EXPECT_EQ(desktop_.ended, 1);
    EXPECT_EQ(desktop_.asked, QStringList({question, question}));
    // Refusing to exit keeps the row and the window.
    EXPECT_EQ(state_.lists.download.RowCount(), 1);
    EXPECT_TRUE(window_->isVisible());

    // Closing from the window manager takes the same way out.
    window_->close();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(desktop_.asked.size(), 3);

    // Yes ends the program.
    emit window_->MainMenu()->exitChosen();
    EXPECT_EQ(desktop_.ended, 2);
}

TEST_F(MainWindowTest, StatusBarClickOpensOnlyTheWebAddressRead) {
    MakeWindow();
    window_->show();
    QStatusBar* bar = window_->Form().状态条1;
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_TRUE(desktop_.opened.isEmpty());  // nothing read yet

    window_->ApplyNotice({{"1.8", "file:///etc/passwd"}, "版本：1.7 最新：点击更新"});
    QTest::mouseClick(bar, Qt::LeftButton);
    // A file: link is not opened by a click; only the https link of the second notice is, and a
    // click on the last status part is enough.
    EXPECT_TRUE(desktop_.opened.isEmpty());

    window_->ApplyNotice({{"1.8", "https://get.example/c.zip"}, std::nullopt});
    QTest::mouseClick(bar->findChild<QLabel*>(QStringLiteral("状态条1_3")), Qt::LeftButton);
    ASSERT_EQ(desktop_.opened.size(), 1);
    EXPECT_EQ(desktop_.opened.front(), QUrl("https://get.example/c.zip"));
}

TEST_F(MainWindowTest, DownloadFolderButtonOpensTheFolder) {
    MakeWindow();
    QTest::mouseClick(window_->Form().按钮_打开下载目录, Qt::LeftButton);
    ASSERT_EQ(desktop_.opened.size(), 1);
    // The URL is the local-file form of the default download folder made at start-up.
    EXPECT_EQ(desktop_.opened.front(),
              QUrl::fromLocalFile(QString::fromStdString((folder_.Path() / "downsong").string())));
}

// The completed list shows the download folder: a new folder from the settings is listed at
// once, the same folder is not scanned again.
TEST_F(MainWindowTest, NewDownloadFolderFromTheSettingsRescans) {
    MakeWindow();
    int scans = 0;
    window_->SetLibraryScan([&] { ++scans; });
    for (const QString& folder : {QString::fromStdString((folder_.Path() / "other").string()),
                                  QString::fromStdString((folder_.Path() / "other").string())}) {
        // OpenSettings blocks in the dialog's own loop, so this zero-delay timer runs inside it,
        // types the folder and clicks OK; an ASSERT here returns from the lambda only. The same
        // folder given twice gives one scan.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("编辑框_歌曲保存目录"));
            ASSERT_NE(edit, nullptr);
            edit->setText(folder);
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("按钮_确定"));
            ASSERT_NE(ok, nullptr);
            ok->click();
        });
        window_->OpenSettings();
    }
    EXPECT_EQ(scans, 1);
}

TEST_F(MainWindowTest, WindowPaintsItsTitleStripAndPages) {
    MakeWindow();
    window_->show();
    const QImage picture = window_->grab().toImage();
    // CORVANE_SCREENSHOT names a file for a picture of the window (the README's screenshot).
    if (const QByteArray file = qgetenv("CORVANE_SCREENSHOT"); !file.isEmpty()) {
        picture.save(QString::fromLocal8Bit(file));
    }
    const qreal ratio = picture.devicePixelRatio();
    // Pixels are read in device pixels, so window coordinates are scaled by the picture's ratio.
    const auto at = [&](int x, int y) { return picture.pixelColor(QPoint(x, y) * ratio); };
    const QColor title = at(300, 20);
    // The title strip is checked as a range of green with low red, not one exact colour, while the
    // side bar must match exactly.
    EXPECT_TRUE(title.green() >= 0xA8 && title.green() <= 0xC2 && title.red() < 0x40)
        << "title strip " << title.name().toStdString();
    EXPECT_EQ(at(5, 400), QColor(0xED, 0xF5, 0xF6)) << "side bar";
}

TEST_F(MainWindowTest, OnlyTheTitleStripDragsTheWindow) {
    MakeWindow();
    window_->move(100, 100);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    Ui::MainWindowForm& f = window_->Form();
    struct Case {
        QWidget* pressed;
        QPoint moved;
    };
    // Only a press on the title strip moves the window, by the full 40, 30 of the drag; the side
    // bar and the current page leave it where it was.
    const Case cases[] = {{f.图片框_标题栏, {40, 30}},
                          {f.图片框_侧边栏, {0, 0}},
                          {f.选择夹1->currentWidget(), {0, 0}}};
    for (const Case& c : cases) {
        const QPoint before = window_->pos();
        const QPoint start(300, 20);
        QTest::mousePress(c.pressed, Qt::LeftButton, {}, start);
        // The move event is built by hand so it carries the held left button and a global position
        // mapped from the pressed widget.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 30)),
                         c.pressed->mapToGlobal(QPointF(start + QPoint(40, 30))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(c.pressed, &move);
        QTest::mouseRelease(c.pressed, Qt::LeftButton, {}, start + QPoint(40, 30));
        EXPECT_EQ(window_->pos() - before, c.moved) << c.pressed->objectName().toStdString();
    }
    QTest::mouseClick(f.图形按钮_最小化, Qt::LeftButton);
    EXPECT_TRUE(window_->isMinimized());
}

TEST(LoginForm, CarriesTheBrowser) {
    QDialog dialog;
    Ui::LoginForm form;
    form.setupUi(&dialog);
    EXPECT_EQ(dialog.windowTitle(), "请登录Vesk");
    EXPECT_EQ(dialog.size(), QSize(466, 413));
    ExpectControls(&dialog, {{"超文本浏览框1", "QWebEngineView", nullptr, {8, 16, 448, 360}}});
    // The browser starts on a blank page.
    EXPECT_EQ(form.超文本浏览框1->url(), QUrl("about:blank"));
}

TEST_F(MainWindowTest, DestroyingTheWindowTakesThePopupsWithIt) {
    MakeWindow();
    QPointer<QWidget> songMenu = window_->SongMenu();
    QPointer<QWidget> mainMenu = window_->MainMenu();
    // QPointer turns null when its widget is destroyed, so both popups must be destroyed along
    // with the window.
    window_.reset();
    EXPECT_TRUE(songMenu.isNull());
    EXPECT_TRUE(mainMenu.isNull());
}

}  // namespace
}  // namespace corvane::testing
