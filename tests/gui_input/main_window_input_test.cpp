// The main window walked with the mouse: every page, in both orders, and every control on it,
// each reached through a click at its centre on the screen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include "gui/shell_fixture.h"
#include "qt_common/qt_text.h"
#include "real_input.h"
#include "ui_main_window.h"

namespace corvane::testing {
namespace {

class MainWindowInput : public ShellFixture {
protected:
    void SetUp() override {
        MakeWindow();
        window_->move(40, 40);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QApplication::setActiveWindow(window_.get());
        const auto in = [](const char* text) { return ToInternal(QString::fromUtf8(text)); };
        const ListRow song{{"", in("晴天"), in("周杰伦"), in("叶惠美"), "mid1", "flac"}, 1};
        state_.lists.search.AddRow(song);
        state_.lists.playlist.AddRow(song);
        state_.lists.download.AddRow({{"1", in("晴天.flac"), in("已暂停"), "30MB", "40%", "7"}});
        state_.lists.completed.AddRow({{"1", in("晴天"), "30MB", "flac", in("否"), "x"}});
    }

    Ui::MainWindowForm& F() { return window_->Form(); }
    QTabBar* Tabs() { return window_->findChild<QTabBar*>(QStringLiteral("选择夹2_标签")); }

    // A click on a side label shows its page.
    void ShowPage(int page) {
        QLabel* const labels[] = {F().标签_搜索歌曲, F().标签_我喜欢的音乐, F().标签_本地和下载};
        ASSERT_TRUE(Click(labels[page]));
        ASSERT_EQ(F().选择夹1->currentIndex(), page);
    }

    // A click on a tab of 选择夹2 shows its page.
    void ShowTab(int tab) {
        QTabBar* tabs = Tabs();
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(Click(tabs, Qt::LeftButton, tabs->tabRect(tab).center()));
        ASSERT_EQ(F().选择夹2->currentIndex(), tab) << "tab " << tab;
    }

    // A click on a button reaches it.
    void ExpectClickReaches(QAbstractButton* button) {
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        ASSERT_TRUE(Click(button));
        EXPECT_EQ(clicked.count(), 1) << button->objectName().toStdString();
    }

    // A click on the first row selects it in the list the program reads.
    void ExpectRowClickSelects(QTreeView* view, const ListModel& rows) {
        view->clearSelection();
        ASSERT_EQ(rows.SelectedRow(), -1);
        const QRect row = view->visualRect(view->model()->index(0, 1));
        ASSERT_TRUE(Click(view->viewport(), Qt::LeftButton, row.center()));
        EXPECT_EQ(rows.SelectedRow(), 0) << view->objectName().toStdString();
    }

    void WalkSearchPage() {
        QLineEdit* box = F().编辑框_搜索歌曲;
        ASSERT_TRUE(Click(box));
        EXPECT_EQ(box->text(), QString()) << "the hint goes on a click";
        EXPECT_TRUE(box->hasFocus());
        ExpectClickReaches(F().按钮_搜索);
        ExpectRowClickSelects(F().超级列表框_搜索列表, state_.lists.search);
    }

    void WalkPlaylistPage() {
        QComboBox* choice = F().组合框_歌单列表;
        if (choice->count() == 0) {
            choice->addItems({QStringLiteral("我喜欢"), QStringLiteral("跑步")});
        }
        ASSERT_TRUE(Click(choice));
        QWidget* list = choice->view()->window();
        ASSERT_TRUE(WaitUntil([&] { return list->isVisible(); }));
        const QRect second = choice->view()->visualRect(choice->model()->index(1, 0));
        ASSERT_TRUE(Click(choice->view()->viewport(), Qt::LeftButton, second.center()));
        EXPECT_TRUE(WaitUntil([&] { return !list->isVisible(); }));
        EXPECT_EQ(choice->currentIndex(), 1);
        choice->setCurrentIndex(0);
        ExpectRowClickSelects(F().超级列表框_歌单列表, state_.lists.playlist);
        ExpectClickReaches(F().按钮_获取歌单列表);
    }

    void WalkDownloadTab() {
        ExpectClickReaches(F().按钮_下载_全部开始);
        ExpectClickReaches(F().按钮_下载_全部暂停);
        ExpectRowClickSelects(F().超级列表框_下载列表, state_.lists.download);
    }

    void WalkCompletedTab() {
        ExpectRowClickSelects(F().超级列表框_已完成列表, state_.lists.completed);
        desktop_.opened.clear();
        ASSERT_TRUE(Click(F().按钮_打开下载目录));
        EXPECT_EQ(desktop_.opened.size(), 1);
    }

    void WalkPage(int page, const std::vector<int>& tabs) {
        ShowPage(page);
        if (page == 0) {
            WalkSearchPage();
        } else if (page == 1) {
            WalkPlaylistPage();
        } else {
            for (int tab : tabs) {
                ShowTab(tab);
                if (HasFatalFailure()) {
                    return;
                }
                if (tab == 0) {
                    WalkDownloadTab();
                } else {
                    WalkCompletedTab();
                }
            }
        }
    }
};

// Every page and tab, switched to by the mouse in either order, takes clicks on its controls;
// a tab or control that is drawn but covered fails here.
TEST_F(MainWindowInput, EveryPageAndTabIsReachedInEitherOrder) {
    struct Walk {
        std::vector<int> pages;
        std::vector<int> tabs;  // the tabs of 选择夹2 in the order they are chosen
    };
    const Walk walks[] = {
        {{0, 1, 2, 0}, {0, 1, 0}},
        {{2, 1, 0, 2}, {1, 0, 1}},
    };
    for (const Walk& walk : walks) {
        for (int page : walk.pages) {
            SCOPED_TRACE(::testing::Message() << "page " << page);
            WalkPage(page, walk.tabs);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::testing
