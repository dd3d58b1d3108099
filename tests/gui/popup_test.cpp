/*
 * Tests the two frameless popups (song menu and main menu) and the about dialog. It checks their
 * control layout through ExpectControls, the hover highlight, hiding on deactivation, the command
 * each item sends, and how the about dialog turns its stored link text into an opened address.
 * Each fixture test builds a fresh MainWindow through ShellFixture. The about tests build an
 * AboutDialog directly with their own ScriptedDesktop, whose Opener records addresses instead of
 * launching them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "form_check.h"
#include "shell/about_dialog.h"
#include "shell/hover_color.h"
#include "shell/main_menu_window.h"
#include "shell/song_menu_window.h"
#include "shell_fixture.h"
#include "ui_about_window.h"
#include "ui_main_menu_window.h"
#include "ui_song_menu_window.h"

namespace corvane::testing {
namespace {

using PopupTest = ShellFixture;

// The highlight colour under the cursor and the plain background that BackgroundColor results are
// compared against.
const QColor kHover(0xF7, 0xF7, 0xF7);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// Counts the palette changes a control goes through: each one repaints it.
class RepaintCounter : public QObject {
public:
    explicit RepaintCounter(QWidget* control) { control->installEventFilter(this); }
    int changes = 0;

protected:
    // Returns false so the event still reaches the control; only PaletteChange is counted, so a
    // hover that leaves the colour as it was adds nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            ++changes;
        }
        return false;
    }
};

// Sends the move straight to the control at local (5, 5), so hover handling runs without moving
// the real cursor.
void MoveMouseOver(QWidget* control) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), control->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
}

TEST_F(PopupTest, MenuFormsCarryTheirControls) {
    MakeWindow();
    SongMenuWindow* song = window_->SongMenu();
    EXPECT_EQ(song->size(), QSize(172, 173));
    EXPECT_TRUE(song->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(song->windowFlags() & Qt::WindowStaysOnTopHint);
    ExpectControls(song, {
                             {"外形框1", "QFrame", nullptr, {0, 0, 172, 173}},
                             {"标签1", "QLabel", "      立即下载APE", {5, 8, 162, 32}},
                             {"标签2", "QLabel", "      立即下载FLAC", {5, 48, 162, 32}},
                             {"标签3", "QLabel", "      立即下载320K mp3", {5, 88, 162, 32}},
                             {"标签4", "QLabel", "      立即下载128K mp3", {5, 120, 162, 32}},
                             {"标签5", "QLabel", "      复制歌曲信息", {4, 152, 162, 32}},
                             {"图片框1", "QLabel", nullptr, {10, 17, 25, 15}},
                             {"图片框2", "QLabel", nullptr, {11, 58, 25, 15}},
                             {"图片框3", "QLabel", nullptr, {11, 98, 25, 15}},
                         });
    // Pixmaps are compared as QImage because QPixmap has no equality operator; 图片框1 must show the
    // window's SqBadge and 图片框3 its HqBadge.
    EXPECT_EQ(song->Form().图片框1->pixmap().toImage(), window_->SqBadge().toImage());
    EXPECT_EQ(song->Form().图片框3->pixmap().toImage(), window_->HqBadge().toImage());

    MainMenuWindow* menu = window_->MainMenu();
    EXPECT_EQ(menu->size(), QSize(170, 261));
    ExpectControls(menu, {
                             {"外形框1", "QFrame", nullptr, {0, 0, 170, 261}},
                             {"图片框5", "QLabel", nullptr, {2, 7, 163, 48}},
                             {"标签5", "QLabel", "下载器V1.6", {96, 47, 64, 32}},
                             {"标签1", "QLabel", "         软件设置", {5, 80, 157, 32}},
                             {"标签2", "QLabel", "         关于软件", {5, 120, 157, 32}},
                             {"标签3", "QLabel", "         使用帮助", {5, 156, 157, 32}},
                             {"标签4", "QLabel", "         退出软件", {5, 192, 157, 32}},
                             {"图片框1", "QLabel", nullptr, {15, 89, 14, 15}},
                             {"图片框2", "QLabel", nullptr, {15, 130, 15, 15}},
                             {"图片框3", "QLabel", nullptr, {15, 166, 15, 15}},
                             {"图片框4", "QLabel", nullptr, {15, 202, 15, 15}},
                         });
    // Collects a menu's action texts in order, so both the content and the order are checked.
    const auto texts = [](QMenu* m) {
        QStringList result;
        for (QAction* action : m->actions()) {
            result << action->text();
        }
        return result;
    };
    EXPECT_EQ(menu->DownloadMenu()->objectName(), "下载菜单");
    EXPECT_EQ(texts(menu->DownloadMenu()), QStringList({"开始下载", "暂停下载", "删除任务"}));
    EXPECT_EQ(menu->CompletedMenu()->objectName(), "完成菜单");
    EXPECT_EQ(texts(menu->CompletedMenu()), QStringList({"删除文件"}));
}

TEST_F(PopupTest, HoverHighlightsOneItemAndRepaintsOnlyOnChange) {
    MakeWindow();
    Ui::SongMenuForm& s = window_->SongMenu()->Form();
    QLabel* const songLabels[] = {s.标签1, s.标签2, s.标签3, s.标签4, s.标签5};
    // The counters are attached before the first move so that every palette change is seen.
    RepaintCounter item4(s.标签4);
    RepaintCounter item5(s.标签5);

    MoveMouseOver(s.标签4);
    EXPECT_EQ(BackgroundColor(s.标签4), kHover);
    MoveMouseOver(s.标签5);
    // After moving from 标签4 to 标签5, only index 4 (标签5) is highlighted: the highlight moves rather
    // than piling up.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(BackgroundColor(songLabels[k]), k == 4 ? kHover : kWhite) << k;
    }
    const int before4 = item4.changes;
    const int before5 = item5.changes;
    // Two more moves over the item that is already highlighted must leave both counters at their
    // baselines.
    MoveMouseOver(s.标签5);
    MoveMouseOver(s.标签5);
    EXPECT_EQ(item5.changes, before5) << "same item again: no repaint";
    EXPECT_EQ(item4.changes, before4);
    // Over the frame itself, no label is highlighted.
    MoveMouseOver(s.外形框1);
    for (QLabel* label : songLabels) {
        EXPECT_EQ(BackgroundColor(label), kWhite);
    }

    // In the main menu an item's icon follows its label; the logo keeps its colour.
    Ui::MainMenuForm& m = window_->MainMenu()->Form();
    // Read from the form rather than from a constant, since the test only checks that it does not
    // change.
    const QColor logoBefore = BackgroundColor(m.图片框5);
    MoveMouseOver(m.标签4);
    EXPECT_EQ(BackgroundColor(m.图片框4), kHover);
    MoveMouseOver(m.标签1);
    EXPECT_EQ(BackgroundColor(m.标签1), kHover);
    EXPECT_EQ(BackgroundColor(m.图片框1), kHover);
    EXPECT_EQ(BackgroundColor(m.标签4), kWhite);
    EXPECT_EQ(BackgroundColor(m.图片框4), kWhite);
    EXPECT_EQ(BackgroundColor(m.图片框5), logoBefore);
}

TEST_F(PopupTest, MenusHideWhenTheyLoseTheActivation) {
    MakeWindow();
    window_->show();
    for (QWidget* popup :
         {static_cast<QWidget*>(window_->SongMenu()), static_cast<QWidget*>(window_->MainMenu())}) {
        ShowPopupAtCursor(popup);
        QApplication::setActiveWindow(popup);
        // Waiting for activation first makes sure the later hide comes from losing activation, not
        // from never having had it.
        ASSERT_TRUE(WaitFor([&] { return popup->isActiveWindow(); }));
        EXPECT_TRUE(popup->isVisible());
        QApplication::setActiveWindow(window_.get());
        EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); }));
    }
}

TEST_F(PopupTest, MenuItemsRunTheirCommands) {
    MakeWindow();
    QList<int> qualities;
    QObject::connect(window_->SongMenu(), &SongMenuWindow::qualityChosen,
                     [&](int quality) { qualities << quality; });
    Ui::SongMenuForm& s = window_->SongMenu()->Form();
    for (QLabel* label : {s.标签1, s.标签2, s.标签3, s.标签4}) {
        QTest::mouseClick(label, Qt::LeftButton);
    }
    // A right click sends no quality, so the list holds only the four left clicks.
    QTest::mouseClick(s.标签2, Qt::RightButton);
    EXPECT_EQ(qualities, QList<int>({SongMenuWindow::kApe, SongMenuWindow::kFlac,
                                     SongMenuWindow::kMp3_320, SongMenuWindow::kMp3_128}));

    // Help shows the text with the default caption; exit goes through the exit question.
    Ui::MainMenuForm& m = window_->MainMenu()->Form();
    QTest::mouseClick(m.标签3, Qt::LeftButton);
    // told holds "title|text" records; an empty title gives the leading "|".
    ASSERT_EQ(desktop_.told.size(), 1);
    EXPECT_EQ(desktop_.told.front(), "|" + QString::fromUtf8(kHelpText));
    EXPECT_TRUE(desktop_.told.front().contains("\r\nHQ说明有320K音乐质量"));
    QTest::mouseClick(m.标签4, Qt::LeftButton);
    // ended counts calls to endProgram, which reaches 1 with no answer scripted.
    EXPECT_EQ(desktop_.ended, 1);
}

TEST_F(PopupTest, MainMenuOpensSettingsAndAboutAsModalDialogs) {
    MakeWindow();
    window_->show();
    MainMenuWindow* menu = window_->MainMenu();
    Ui::MainMenuForm& m = menu->Form();
    const std::pair<QLabel*, QString> items[] = {{m.标签1, "设置"}, {m.标签2, "关于软件"}};
    for (const auto& [label, title] : items) {
        ShowPopupAtCursor(menu);
        QString opened;
        bool menuShown = true;
        // Set before the click, because the click runs the dialog's modal loop and returns only
        // when the dialog closes. The timer fires inside that loop, records the active modal
        // widget's title and whether the menu is still visible, then closes the dialog so the
        // click can return.
        QTimer::singleShot(50, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            opened = dialog != nullptr ? dialog->windowTitle() : QString();
            menuShown = menu->isVisible();
            if (dialog != nullptr) {
                dialog->close();
            }
        });
        QTest::mouseClick(label, Qt::LeftButton);  // returns once the dialog has closed
        EXPECT_EQ(opened, title);
        EXPECT_FALSE(menuShown) << title.toStdString();
    }
    // The window leaves a downsong folder in the program folder, while no data folder appears even
    // though the settings dialog was opened.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "downsong"));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "data")) << "closing stores nothing";
}

TEST_F(PopupTest, AboutLinkDecodesEveryPadding) {
    ScriptedDesktop desktop;
    struct Case {
        const char* stored;
        const char* opened;  // nullptr: nothing opened
    };
    // Each case pairs stored text with the address a press should open, or with none; the fourth
    // case expects the same address as the unbroken third, so the "\r\n" and the space inside it
    // are skipped.
    const Case cases[] = {
        {"aHR0cHM6Ly9jb3J2YW5lLmRldi8=", "https://corvane.dev/"},   // one "="
        {"aHR0cDovL2EuZXhhbXBsZS8xMg==", "http://a.example/12"},    // two "="
        {"aHR0cDovL2IuZXhhbXBsZS8xMjM0", "http://b.example/1234"},  // none
        {"aHR0cDov\r\nL2IuZXhh bXBsZS8xMjM0", "http://b.example/1234"},
        {"aHR0cDovL2MuZXhhbXBsZS8AZXZpbA==", "http://c.example/"},  // ends at a zero byte
        {"ZmhlSEilWf2hdLBrlYGuu6jb", nullptr},                      // file:///etc/passwd
    };
    for (const Case& c : cases) {
        AboutDialog about(c.stored, desktop.Opener(), nullptr);
        // One desktop serves all cases, so its record is emptied each time.
        desktop.opened.clear();
        // Only a press is sent; the expected counts show that the link acts on the press alone.
        QTest::mousePress(about.Form().透明标签_打开官网, Qt::LeftButton);
        if (c.opened == nullptr) {
            EXPECT_TRUE(desktop.opened.isEmpty()) << c.stored;
        } else {
            ASSERT_EQ(desktop.opened.size(), 1) << c.stored;
            EXPECT_EQ(desktop.opened.front(), QUrl(QString::fromLatin1(c.opened))) << c.stored;
        }
    }
    // Pins the length of the built-in link text held in kWebsiteLinkBase64.
    EXPECT_EQ(std::string_view(kWebsiteLinkBase64).size(), 28u);
}

TEST_F(PopupTest, AboutFormAndItsButton) {
    ScriptedDesktop desktop;
    AboutDialog about(kWebsiteLinkBase64, desktop.Opener(), nullptr);
    EXPECT_EQ(about.windowTitle(), "关于软件");
    EXPECT_EQ(about.size(), QSize(452, 269));
    ExpectControls(&about, {
                               {"图片框1", "QLabel", nullptr, {-2, 0, 440, 64}},
                               {"标签1", "QLabel", "下载器", {306, 30, 64, 32}},
                               {"标签2", "QLabel", nullptr, {11, 64, 384, 168}},
                               {"按钮_确定", "QPushButton", "确定", {360, 200, 80, 32}},
                           });
    // The link area lies over the link's words wherever the font puts them (the real-input
    // tests click it there), not at a fixed place.
    EXPECT_EQ(about.Form().透明标签_打开官网->text(), "");
    // The info label's text is split on newlines; at least four lines must exist, and the first
    // two are compared.
    const QStringList lines = about.Form().标签2->text().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Corvane");
    EXPECT_EQ(lines[1], "当前版本：1.7");
    about.show();
    // The 确定 button closes the dialog with Accepted as its result.
    QTest::mouseClick(about.Form().按钮_确定, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace corvane::testing
