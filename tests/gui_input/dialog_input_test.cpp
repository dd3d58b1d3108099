// The windows the main menu opens, reached and used with the mouse and the keyboard: the exit
// question, the About window and the settings window, with the program's real message boxes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTranslator>

#include <fstream>
#include <sstream>

#include "gui/shell_fixture.h"
#include "platform/code_page.h"
#include "qt_common/qt_text.h"
#include "real_input.h"
#include "settings_ui/settings_dialog.h"
#include "shell/about_dialog.h"
#include "shell/main_menu_window.h"
#include "shell/qt_translations.h"
#include "shell/shell_prompts.h"
#include "ui_about_window.h"
#include "ui_main_menu_window.h"
#include "ui_main_window.h"
#include "ui_settings_window.h"

namespace corvane::testing {
namespace {

class DialogInput : public ShellFixture {
protected:
    // Installs the Chinese Qt translator before the window is built, so Qt's own button texts in
    // the dialogs opened later come out translated. A failed load ends SetUp, and gtest then skips
    // the test body.
    void SetUp() override {
        ASSERT_TRUE(LoadQtChineseTexts(qtTexts_));
        QApplication::installTranslator(&qtTexts_);
        // Prompts are the real ShellPrompts, so questions are genuine message boxes. Opening
        // links, choosing folders and ending the program go to desktop_, whose lists and counters
        // the tests read afterwards. Ending only increments a counter, so answering a question
        // never stops the test process.
        ShellServices services{.state = state_,
                               .store = store_,
                               .skin = skin_,
                               .prompts = ShellPrompts(),
                               .openUrl = desktop_.Opener(),
                               .chooseFolder = desktop_.Chooser(),
                               .httpGet = {},
                               .noticeUrl = {},
                               .websiteLinkBase64 = "aHR0cDovL3NpdGUuZXhhbXBsZS8=",
                               .endProgram = [this] { ++desktop_.ended; }};
        window_ = std::make_unique<MainWindow>(std::move(services));
        window_->RunCreatedHandler();
        // A fixed place on screen keeps the centre comparisons and screen clicks of every test
        // predictable.
        window_->move(60, 50);
        window_->show();
        // Real mouse and key events reach only an exposed, active window, so both are waited for
        // before any test input.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
    }

    // QApplication keeps only a pointer to qtTexts_, so the translator must be removed before the
    // fixture, and qtTexts_ with it, is destroyed.
    void TearDown() override { QApplication::removeTranslator(&qtTexts_); }

    Ui::MainMenuForm& Menu() { return window_->MainMenu()->Form(); }

    // Opens the main menu with its button and clicks an item; returns once whatever the item
    // opened has closed.
    void ChooseFromTheMainMenu(QLabel* item) {
        // An ASSERT here returns only from this helper, so a failed step leaves the calling test
        // to run on into its own checks.
        ASSERT_TRUE(Click(window_->Form().图形按钮_菜单));
        // The menu is a separate window shown after the click, so WaitUntil polls for it before
        // the item is aimed at.
        ASSERT_TRUE(WaitUntil([&] { return window_->MainMenu()->isVisible(); }));
        // The pointer passes over the item before pressing it, as a user's would.
        ASSERT_TRUE(Hover(item));
        ASSERT_TRUE(Click(item));
    }

    // Passed to WhenShown as the way to find the window a menu item opens; it returns null while
    // no modal window is open.
    static QWidget* Modal() { return QApplication::activeModalWidget(); }

    QTranslator qtTexts_;
};

// A question asked from the main menu opens over the middle of the main window, in Chinese,
// and its No button is reached with the mouse.
TEST_F(DialogInput, ExitQuestionOpensOverTheMainWindowInChinese) {
    // A download row is added so that choosing 标签4 asks a question instead of ending at once.
    state_.lists.download.AddRow({{"1", "a.flac", "x", "1MB", "1%", "7"}});
    QPoint boxCentre;
    QStringList buttons;
    // The callback runs while the box is open, inside the menu click further down. That is why it
    // is registered first, and why the values it captures are only read once ChooseFromTheMainMenu
    // has returned.
    WhenShown(Modal, [&](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        ASSERT_NE(box, nullptr);
        boxCentre = box->frameGeometry().center();
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
        }
        // Answering No closes the box and lets the menu click return, and the program must not
        // end.
        EXPECT_TRUE(Click(box->button(QMessageBox::No)));
    });
    ChooseFromTheMainMenu(Menu().标签4);
    // The offset is the box's centre minus the window's centre. A Manhattan length of 4, such as
    // (3, 1), still passes, while (3, 2) fails.
    const QPoint offset = boxCentre - window_->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4)
        << "the question opened " << offset.x() << ", " << offset.y() << " off the middle";
    // Both translated texts must be present. The &Y and &N parts are the mnemonic markers Qt keeps
    // in these button texts.
    EXPECT_TRUE(buttons.contains(QStringLiteral("是(&Y)")) &&
                buttons.contains(QStringLiteral("否(&N)")))
        << buttons.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(desktop_.ended, 0);
    EXPECT_TRUE(window_->isVisible());
}

// Qt's own dialogs speak Chinese too: the folder dialog's buttons.
TEST_F(DialogInput, FolderDialogSpeaksChinese) {
    // Qt's own dialog, not the native one, so its button box exists as a child widget and takes
    // the installed translator. The dialog is only inspected, never shown.
    QFileDialog dialog(window_.get());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) {
        texts << button->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("取消")))
        << texts.join(QLatin1Char(' ')).toStdString();
}

// The About window's link opens the web site when its words "点击这里访问" are clicked, and
// not from the lines around them.
TEST_F(DialogInput, AboutLinkTakesClicksOnItsWords) {
    WhenShown(Modal, [&](QWidget* shown) {
        auto* about = qobject_cast<AboutDialog*>(shown);
        ASSERT_NE(about, nullptr);
        QLabel* text = about->Form().标签2;
        // The lines as drawn: bands of rows with ink, top to bottom.
        const QImage picture = text->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int back = Luma(BackgroundOf(picture, picture.rect()));
        std::vector<std::pair<int, int>> bands;
        // Any blank row starts a new band: inked rows 3, 4, 5 and 9 give the bands (3, 5) and (9,
        // 9).
        for (int y = 0; y < picture.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < picture.width() && !ink; ++x) {
                ink = std::abs(Luma(picture.pixel(x, y)) - back) >= 60;
            }
            if (ink && (bands.empty() || bands.back().second < y - 1)) {
                bands.push_back({y, y});
            } else if (ink) {
                bands.back().second = y;
            }
        }
        const QStringList lines = text->text().split(QLatin1Char('\n'));
        // Each text line must draw as exactly one band, so that band i gives the height of line i.
        ASSERT_EQ(bands.size(), static_cast<size_t>(lines.size()));
        const int linkLine =
            static_cast<int>(lines.indexOf(QStringLiteral("官方网站：点击这里访问")));
        ASSERT_GE(linkLine, 0);
        const QFontMetrics metrics = text->fontMetrics();
        const int left = text->contentsRect().left();
        const auto middleOf = [&](int line) {
            return (bands[line].first + bands[line].second) / 2;
        };
        // Each x is the advance of a prefix from the contents' left edge, so the point falls just
        // after that prefix: inside the link words, inside the caption before them, and on the
        // line below.
        const QPoint onTheWords(
            left + metrics.horizontalAdvance(QStringLiteral("官方网站：点击这里")),
            middleOf(linkLine));
        const QPoint onTheLabel(left + metrics.horizontalAdvance(QStringLiteral("官方")),
                                middleOf(linkLine));
        const QPoint onTheLineBelow(
            left + metrics.horizontalAdvance(QStringLiteral("感谢：Qt、libcurl")),
            middleOf(linkLine + 1));
        QWidget* link = about->Form().透明标签_打开官网;
        for (const QPoint& elsewhere : {onTheLabel, onTheLineBelow}) {
            // Label coordinates go to the screen, and HitTest tells whether a click there would
            // land on the link widget.
            EXPECT_FALSE(HitTest(link, text->mapToGlobal(elsewhere)))
                << "the link takes a click at " << elsewhere.x() << ", " << elsewhere.y();
        }
        // Click wants coordinates local to the link, hence the trip through screen coordinates.
        EXPECT_TRUE(
            Click(link, Qt::LeftButton, link->mapFromGlobal(text->mapToGlobal(onTheWords))));
        EXPECT_EQ(desktop_.opened.size(), 1);
        // Closing with the button lets the menu click return, after which the opened address is
        // checked by value.
        EXPECT_TRUE(Click(about->Form().按钮_确定));
    });
    ChooseFromTheMainMenu(Menu().标签2);
    ASSERT_EQ(desktop_.opened.size(), 1);
    EXPECT_EQ(desktop_.opened.front(), QUrl("http://site.example/"));
}

// The middle of what a check box or radio button shows (its mark and its text), which is where
// a user clicks it; the rest of its rectangle is empty and takes no click.
QPoint ShownMiddle(QAbstractButton* button, QStyle::SubElement clickRect) {
    // The option is filled as when the style paints the button, so the sub-element rectangle
    // covers the mark and the text.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(clickRect, &option, button).center();
}

std::string StoredSetting(const TempFolder& folder, const std::string& key) {
    // The file is read in binary mode so that each line's trailing '\r' can be trimmed. Values are
    // stored in GBK and returned as UTF-8.
    std::ifstream file(folder.Path() / "data" / "musicsetting.ini", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // This is a prefix test: key "downth" matches "downth=5" and yields "5", but does not
        // match "downnum=2". The first match wins, and a missing file or key gives an empty
        // string.
        if (line.rfind(key + "=", 0) == 0) {
            return GbkToUtf8(line.substr(key.size() + 1));
        }
    }
    return {};
}

// The settings window walked with the mouse: the folder shown and picked with the system's own
// separators, the naming menu, the choices, and Enter in a number field meaning OK (not the
// folder dialog).
TEST_F(DialogInput, SettingsWindowTakesClicksAndEnter) {
    const QString picked =
        QDir::toNativeSeparators(QString::fromStdString((folder_.Path() / "music").string()));
    // Each queued folder answer is used up by one run of the chooser. One queued and none left
    // after the click gives folderDialogs = 1.
    desktop_.folders = {picked};
    int folderDialogs = 0;
    bool closedByEnter = false;
    WhenShown(Modal, [&](QWidget* shown) {
        auto* dialog = qobject_cast<SettingsDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        Ui::SettingsForm& f = dialog->Form();
        // The expected text is built with std::filesystem's string form, which carries the
        // system's separators.
        const QString downsong = QString::fromStdString((folder_.Path() / "downsong").string());
        EXPECT_EQ(f.编辑框_歌曲保存目录->text(), downsong) << "shown as the system writes it";

        // "。。。" shows all three full stops.
        QPushButton* naming = f.按钮_命名菜单;
        QStyleOptionButton option;
        option.initFrom(naming);
        option.text = naming->text();
        // SE_PushButtonContents is the room the style leaves for the text, which must be at least
        // as wide as the text's advance.
        const QRect room =
            naming->style()->subElementRect(QStyle::SE_PushButtonContents, &option, naming);
        EXPECT_GE(room.width(), naming->fontMetrics().horizontalAdvance(naming->text()))
            << "the button cuts its text";

        EXPECT_TRUE(Click(f.按钮_浏览));
        folderDialogs = 1 - static_cast<int>(desktop_.folders.size());
        EXPECT_EQ(f.编辑框_歌曲保存目录->text(), picked);

        // 单选框_命名_5 is checked first, so each later click must move the check. The walk ends on
        // 单选框_命名_2, matching the stored nametype of "2" at the end.
        EXPECT_TRUE(Click(f.单选框_命名_5, Qt::LeftButton,
                          ShownMiddle(f.单选框_命名_5, QStyle::SE_RadioButtonClickRect)));
        EXPECT_TRUE(f.单选框_命名_5->isChecked());
        EXPECT_TRUE(Click(naming));
        QMenu* menu = dialog->NamingMenu();
        EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
        const QImage shownMenu = Shown(menu);
        for (QAction* action : menu->actions()) {
            EXPECT_TRUE(Readable(shownMenu, menu->actionGeometry(action),
                                 action->text().toUtf8().constData()));
        }
        EXPECT_TRUE(
            Click(menu, Qt::LeftButton, menu->actionGeometry(menu->actions().at(1)).center()));
        EXPECT_EQ(f.编辑框_自定义类型->text(), QStringLiteral("%歌曲名%"));
        for (QRadioButton* choice :
             {f.单选框_命名_1, f.单选框_命名_3, f.单选框_命名_4, f.单选框_命名_2}) {
            EXPECT_TRUE(Click(choice, Qt::LeftButton,
                              ShownMiddle(choice, QStyle::SE_RadioButtonClickRect)));
            EXPECT_TRUE(choice->isChecked()) << choice->objectName().toStdString();
        }
        // Every check box must flip on one click at the middle of its mark and text.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            const bool before = box->isChecked();
            EXPECT_TRUE(Click(box, Qt::LeftButton, ShownMiddle(box, QStyle::SE_CheckBoxClickRect)));
            EXPECT_NE(box->isChecked(), before) << box->objectName().toStdString();
        }
        EXPECT_TRUE(Click(f.编辑框_同时下载任务));
        // Ctrl+A selects the field's text, so the typed digit replaces it.
        PressKey(Qt::Key_A, Qt::ControlModifier);
        PressKey(Qt::Key_2);
        EXPECT_TRUE(Click(f.按钮_保存));
        EXPECT_EQ(StoredSetting(folder_, "downnum"), "2");
        EXPECT_TRUE(dialog->isVisible()) << "应用 stores and stays open";

        EXPECT_TRUE(Click(f.编辑框_下载线程数量));
        PressKey(Qt::Key_A, Qt::ControlModifier);
        PressKey(Qt::Key_5);
        // One folder answer is queued again. If Enter opened the folder dialog, it would use this
        // answer up and the size check after the dialog closes would fail.
        desktop_.folders = {picked};
        PressKey(Qt::Key_Return);
        // If Enter does not close the dialog within 1000 ms, the OK click closes it, so the menu
        // click returns and the later checks still run.
        closedByEnter = WaitUntil([&] { return !dialog->isVisible(); }, 1000);
        if (!closedByEnter) {
            EXPECT_TRUE(Click(f.按钮_确定));
        }
    });
    ChooseFromTheMainMenu(Menu().标签1);
    // These are read after the dialog has closed, from the stored file, so they show what OK
    // saved.
    EXPECT_EQ(folderDialogs, 1);
    EXPECT_EQ(desktop_.folders.size(), 1u) << "Enter in a number field opened the folder dialog";
    EXPECT_TRUE(closedByEnter) << "Enter in a field is OK";
    EXPECT_EQ(StoredSetting(folder_, "downth"), "5");
    EXPECT_EQ(StoredSetting(folder_, "nametype"), "2");
    EXPECT_EQ(QString::fromStdString(StoredSetting(folder_, "setdir")), picked);
}

}  // namespace
}  // namespace corvane::testing
