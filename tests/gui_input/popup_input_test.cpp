// The pop-up menus and the choice box's list, opened with the mouse and looked at as they are
// shown: every part painted, every text readable, nothing covered or cut off.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTreeView>

#include "qt_common/qt_text.h"
#include "shell/hover_color.h"
#include "shell/main_menu_window.h"
#include "shell/song_menu_window.h"
#include "ui_main_menu_window.h"
#include "ui_song_menu_window.h"

#include "gui/shell_fixture.h"
#include "real_input.h"
#include "ui_main_window.h"

namespace corvane::testing {
namespace {

class PopupInput : public ShellFixture {
protected:
    void SetUp() override {
        MakeWindow();
        window_->move(40, 40);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
        const auto in = [](const char* text) { return ToInternal(QString::fromUtf8(text)); };
        state_.lists.search.AddRow({{"", in("晴天"), in("周杰伦"), in("叶惠美"), "m1", "flac"}, 1});
        state_.lists.download.AddRow({{"1", in("晴天.flac"), in("已暂停"), "30MB", "40%", "7"}});
    }

    // A right click on the first row of view, after a left click that selects it.
    ::testing::AssertionResult RightClickFirstRow(QTreeView* view) {
        const QRect row = view->visualRect(view->model()->index(0, 1));
        if (auto left = Click(view->viewport(), Qt::LeftButton, row.center()); !left) {
            return left;
        }
        return Click(view->viewport(), Qt::RightButton, row.center());
    }

    // A right click on view below its rows, after a left click that selects the first one.
    ::testing::AssertionResult RightClickBelowTheRows(QTreeView* view) {
        const QRect row = view->visualRect(view->model()->index(0, 1));
        if (auto left = Click(view->viewport(), Qt::LeftButton, row.center()); !left) {
            return left;
        }
        return Click(view->viewport(), Qt::RightButton, row.center() + QPoint(0, 5 * row.height()));
    }

    // Every item of a menu window shows its text readably, inside the window and clear of the
    // pictures beside it.
    void ExpectItemsShown(PopupWindow* menu, const std::vector<QLabel*>& labels,
                          const std::vector<QLabel*>& pictures, const char* picture) {
        const QImage shown = Shown(menu);
        SavePicture(shown, picture);
        // The menu's own background, down its left edge beside every item, is painted in the
        // items' colour: nothing unpainted shows through.
        int unpainted = 0;
        for (int y = 0; y < shown.height(); ++y) {
            unpainted += QColor(shown.pixel(1, y)) != PopupWindow::kItemColor;
        }
        EXPECT_EQ(unpainted, 0) << picture << ": rows of the left edge not painted white";
        for (QLabel* label : labels) {
            const std::string name = label->text().trimmed().toStdString();
            const QRect visible =
                QRect(label->mapTo(menu, QPoint(0, 0)), label->size()) & menu->rect();
            EXPECT_TRUE(Readable(shown, visible, name.c_str()));
            const QRect ink = InkOf(label).translated(label->mapTo(menu, QPoint(0, 0)));
            EXPECT_TRUE(menu->rect().contains(ink)) << name << " is cut off at the window's edge";
            for (QLabel* each : pictures) {
                const QRect place(each->mapTo(menu, QPoint(0, 0)), each->size());
                EXPECT_FALSE(ink.intersects(place))
                    << name << " lies under " << each->objectName().toStdString();
            }
        }
    }

    Ui::MainWindowForm& F() { return window_->Form(); }

    void ShowPage(int page) {
        QLabel* const labels[] = {F().标签_搜索歌曲, F().标签_我喜欢的音乐, F().标签_本地和下载};
        ASSERT_TRUE(Click(labels[page]));
    }
};

// The entry under the mouse in the playlist choice's list is highlighted, and its text stays
// readable on the highlight, as do the others on the plain background.
TEST_F(PopupInput, ChoiceListShowsEveryEntryReadably) {
    ShowPage(1);
    QComboBox* choice = F().组合框_歌单列表;
    choice->addItems(
        {QStringLiteral("我喜欢"), QStringLiteral("跑步歌单"), QStringLiteral("夜晚")});
    ASSERT_TRUE(Click(choice));
    QAbstractItemView* view = choice->view();
    QWidget* list = view->window();
    ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
    ASSERT_TRUE(Hover(view->viewport(), view->visualRect(choice->model()->index(1, 0)).center()));
    ASSERT_TRUE(WaitUntil([&] { return view->currentIndex().row() == 1; }));
    const QImage shown = Shown(list);
    SavePicture(shown, "choice_list.png");
    for (int row = 0; row < choice->count(); ++row) {
        QRect rect = view->visualRect(choice->model()->index(row, 0));
        rect.moveTopLeft(view->viewport()->mapTo(list, rect.topLeft()));
        EXPECT_TRUE(Readable(shown, rect, choice->itemText(row).toUtf8().constData()));
    }
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !list->isVisible(); }));
}

// The song menu opens on a right click on a row, shows all five items whole and readable beside
// their badges, follows the mouse and downloads in the quality clicked.
TEST_F(PopupInput, SongMenuShowsItsItemsWholeAndTakesAClick) {
    SongMenuWindow* menu = window_->SongMenu();
    Ui::SongMenuForm& s = menu->Form();
    ASSERT_TRUE(RightClickFirstRow(F().超级列表框_搜索列表));
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->pos(), QCursor::pos());
    // Painted whole before the mouse first moves over it: on a plain X server a part that does
    // not fill its own background shows whatever lay beneath the menu.
    for (QWidget* part :
         std::initializer_list<QWidget*>{s.外形框1, s.标签1, s.标签2, s.标签3, s.标签4, s.标签5}) {
        EXPECT_TRUE(part->autoFillBackground()) << part->objectName().toStdString();
        EXPECT_EQ(BackgroundColor(part), PopupWindow::kItemColor);
    }
    ExpectItemsShown(menu, {s.标签1, s.标签2, s.标签3, s.标签4, s.标签5},
                     {s.图片框1, s.图片框2, s.图片框3}, "song_menu.png");

    ASSERT_TRUE(Hover(s.标签5));
    EXPECT_EQ(menu->HighlightedItem(), 5);
    EXPECT_EQ(BackgroundColor(s.标签5), PopupWindow::kHoverColor);
    // Each item, chosen on a menu opened anew.
    QSignalSpy chosen(menu, &SongMenuWindow::qualityChosen);
    QSignalSpy copied(menu, &SongMenuWindow::copyInfoChosen);
    QLabel* const items[] = {s.标签1, s.标签2, s.标签3, s.标签4, s.标签5};
    for (QLabel* item : items) {
        if (!menu->isVisible()) {
            ASSERT_TRUE(RightClickFirstRow(F().超级列表框_搜索列表));
            ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
        }
        ASSERT_TRUE(Hover(item));
        ASSERT_TRUE(Click(item));
        EXPECT_FALSE(menu->isVisible());
    }
    QList<int> qualities;
    for (const QList<QVariant>& arguments : chosen) {
        qualities << arguments.front().toInt();
    }
    EXPECT_EQ(qualities, QList<int>({SongMenuWindow::kApe, SongMenuWindow::kFlac,
                                     SongMenuWindow::kMp3_320, SongMenuWindow::kMp3_128}));
    EXPECT_EQ(copied.count(), 1);
}

// The main menu opens on its button and shows its four items readably beside their icons.
TEST_F(PopupInput, MainMenuShowsItsItems) {
    MainMenuWindow* menu = window_->MainMenu();
    Ui::MainMenuForm& m = menu->Form();
    ASSERT_TRUE(Click(F().图形按钮_菜单));
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    ExpectItemsShown(menu, {m.标签1, m.标签2, m.标签3, m.标签4},
                     {m.图片框1, m.图片框2, m.图片框3, m.图片框4}, "main_menu.png");
    ASSERT_TRUE(Hover(m.标签4));
    EXPECT_EQ(BackgroundColor(m.图片框4), PopupWindow::kHoverColor);
    ASSERT_TRUE(Click(m.标签3));
    EXPECT_EQ(desktop_.told.size(), 1) << "the help text";
    EXPECT_FALSE(menu->isVisible());
}

// Esc closes each menu without a command.
TEST_F(PopupInput, EscClosesTheMenus) {
    struct Case {
        const char* name;
        std::function<::testing::AssertionResult()> open;
        std::function<QWidget*()> menu;
    };
    const Case cases[] = {
        {"song menu", [&] { return RightClickFirstRow(F().超级列表框_搜索列表); },
         [&] { return static_cast<QWidget*>(window_->SongMenu()); }},
        {"main menu", [&] { return Click(F().图形按钮_菜单); },
         [&] { return static_cast<QWidget*>(window_->MainMenu()); }},
        {"下载菜单",
         [&] {
             EXPECT_TRUE(Click(F().标签_本地和下载));
             return RightClickFirstRow(F().超级列表框_下载列表);
         },
         [&] { return static_cast<QWidget*>(window_->MainMenu()->DownloadMenu()); }},
    };
    QSignalSpy chosen(window_->SongMenu(), &SongMenuWindow::qualityChosen);
    for (const Case& c : cases) {
        ASSERT_TRUE(c.open()) << c.name;
        QWidget* menu = c.menu();
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); })) << c.name;
        PressKey(Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return !menu->isVisible(); })) << c.name;
    }
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(desktop_.ended, 0);
}

// A right click that hits no row, in the search list or the download list, clears the selection
// and opens no menu; one on a row opens the row's menu.
TEST_F(PopupInput, RightClickBelowTheRowsOpensNothing) {
    struct Case {
        int page;
        QTreeView* view;
        const ListModel& rows;
        QWidget* menu;
    };
    state_.lists.completed.AddRow({{"1", "a", "30MB", "flac", "no", "x"}});
    const Case cases[] = {
        {0, F().超级列表框_搜索列表, state_.lists.search, window_->SongMenu()},
        {2, F().超级列表框_下载列表, state_.lists.download, window_->MainMenu()->DownloadMenu()},
        {2, F().超级列表框_已完成列表, state_.lists.completed,
         window_->MainMenu()->CompletedMenu()},
    };
    for (const Case& c : cases) {
        const std::string name = c.view->objectName().toStdString();
        ShowPage(c.page);
        if (c.view == F().超级列表框_已完成列表) {
            auto* tabs = window_->findChild<QTabBar*>(QStringLiteral("选择夹2_标签"));
            ASSERT_TRUE(Click(tabs, Qt::LeftButton, tabs->tabRect(1).center()));
        }
        ASSERT_TRUE(RightClickBelowTheRows(c.view)) << name;
        QApplication::processEvents();
        EXPECT_FALSE(c.menu->isVisible()) << name;
        EXPECT_EQ(c.rows.SelectedRow(), -1) << name;
        EXPECT_TRUE(c.view->selectionModel()->selectedRows().isEmpty()) << name;

        ASSERT_TRUE(RightClickFirstRow(c.view)) << name;
        ASSERT_TRUE(WaitUntil([&] { return c.menu->isVisible(); })) << name;
        EXPECT_EQ(c.rows.SelectedRow(), 0) << name;
        if (auto* menu = qobject_cast<QMenu*>(c.menu)) {
            const QImage shown = Shown(menu);
            SavePicture(shown, (name + "_menu.png").c_str());
            for (QAction* action : menu->actions()) {
                EXPECT_TRUE(Readable(shown, menu->actionGeometry(action),
                                     action->text().toUtf8().constData()));
            }
        }
        PressKey(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !c.menu->isVisible(); })) << name;
    }
}

}  // namespace
}  // namespace corvane::testing
