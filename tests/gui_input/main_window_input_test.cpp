// The main window walked with the mouse: every page, in both orders, and every control on it,
// each reached through a click at its centre on the screen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

#include <set>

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

// The tabs of 本地和下载 also switch from the keyboard: Tab reaches them, the arrow keys move
// between them, and the page follows.
TEST_F(MainWindowInput, TabsSwitchFromTheKeyboard) {
    ShowPage(2);
    ShowTab(1);
    QTabBar* tabs = Tabs();
    for (int press = 0; press < 40 && QApplication::focusWidget() != tabs; ++press) {
        PressKey(Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), tabs) << "Tab never reaches the tabs";
    PressKey(Qt::Key_Left);
    EXPECT_EQ(F().选择夹2->currentIndex(), 0);
    PressKey(Qt::Key_Right);
    EXPECT_EQ(F().选择夹2->currentIndex(), 1);
    ShowTab(0);
}

// The side bar's avatar, the status bar, the title strip and its three buttons take the mouse.
TEST_F(MainWindowInput, TitleStripStatusBarAndAvatarTakeClicks) {
    QSignalSpy avatar(window_.get(), &MainWindow::avatarClicked);
    ASSERT_TRUE(Click(F().图片框_头像));
    EXPECT_EQ(avatar.count(), 1);

    window_->ApplyNotice({{"1.8", "https://get.example/c.zip"}, std::nullopt});
    for (int part = 0; part < 4; ++part) {
        auto* label = F().状态条1->findChild<QLabel*>(QStringLiteral("状态条1_%1").arg(part));
        ASSERT_NE(label, nullptr);
        desktop_.opened.clear();
        ASSERT_TRUE(Click(label));
        EXPECT_EQ(desktop_.opened.size(), 1) << "status bar part " << part;
    }

    // The strip between the side bar and the buttons drags the window.
    QLabel* strip = F().图片框_标题栏;
    const QPoint grip = AimAt(strip, QPoint(strip->width() / 2, 20));
    ASSERT_TRUE(HitTest(strip, grip));
    const QPoint before = window_->pos();
    SendToWindow(strip, grip, [&](QWindow* window, QPoint at) {
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseMove(window, at + QPoint(30, 20));
        // The pointer stays where it was dragged to; the window has moved under it.
        QTest::mouseRelease(window, Qt::LeftButton, {},
                            window->mapFromGlobal(grip + QPoint(30, 20)));
    });
    EXPECT_EQ(window_->pos() - before, QPoint(30, 20));

    ASSERT_TRUE(Click(F().图形按钮_最小化));
    EXPECT_TRUE(window_->isMinimized());
    window_->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::setActiveWindow(window_.get());
    desktop_.answers = {true};
    ASSERT_TRUE(Click(F().图形按钮_关闭));
    EXPECT_EQ(desktop_.asked.size(), 1) << "a download row remains: the exit question";
    EXPECT_EQ(desktop_.ended, 1);
}

// Tab reaches each title-bar button, and the button shows that it has the focus: Space there
// would minimise, open the menu or leave.
TEST_F(MainWindowInput, TitleBarButtonsShowTheKeyboardFocus) {
    ASSERT_TRUE(Click(F().编辑框_搜索歌曲));
    const QImage before = Shown(window_.get());
    std::set<QWidget*> seen;
    for (int press = 0; press < 40 && seen.size() < 3; ++press) {
        PressKey(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus != F().图形按钮_菜单 && focus != F().图形按钮_最小化 &&
            focus != F().图形按钮_关闭) {
            continue;
        }
        seen.insert(focus);
        const QImage now = Shown(window_.get());
        const QRect place(focus->mapTo(window_.get(), QPoint(0, 0)), focus->size());
        int changed = 0;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                changed += std::abs(Luma(now.pixel(x, y)) - Luma(before.pixel(x, y))) >= 24;
            }
        }
        EXPECT_GE(changed, place.width())
            << focus->objectName().toStdString() << " looks the same with the focus as without";
    }
    EXPECT_EQ(seen.size(), 3u) << "Tab reaches the three title-bar buttons";
    EXPECT_EQ(desktop_.ended, 0);
}

// A list at its top shows the scroll bar's handle at the top, darker than the empty track below
// it, and dragging what looks like the handle scrolls the list.
TEST_F(MainWindowInput, ScrollBarHandleStandsOutFromItsTrack) {
    for (int row = 0; row < 80; ++row) {
        state_.lists.search.AddRow({{"", std::to_string(row), "", "", "", ""}, -1});
    }
    QScrollBar* bar = F().超级列表框_搜索列表->verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    ASSERT_EQ(bar->value(), 0);
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar);
    ASSERT_LT(handle.bottom(), bar->height() / 2) << "a list at its top has its handle at the top";
    ShowPage(1);
    F().组合框_歌单列表->addItem(QStringLiteral("我喜欢"));
    SavePicture(Shown(window_.get()), "playlist_page.png");
    ShowPage(0);
    const QImage shown = Shown(window_.get());
    SavePicture(shown, "search_page.png");
    const auto colourAt = [&](QPoint inBar) {
        return shown.pixel(bar->mapTo(window_.get(), inBar));
    };
    const QRgb handleColour = colourAt(handle.center());
    const QRgb trackColour = colourAt({bar->width() / 2, (handle.bottom() + bar->height()) / 2});
    EXPECT_GE(Luma(trackColour) - Luma(handleColour), 20)
        << "handle " << QColor(handleColour).name().toStdString() << ", track "
        << QColor(trackColour).name().toStdString();

    // Dragging the handle moves the list by the distance dragged, not by pages.
    const QPoint from = AimAt(bar, handle.center());
    ASSERT_TRUE(HitTest(bar, from));
    SendToWindow(bar, from, [](QWindow* window, QPoint at) {
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseMove(window, at + QPoint(0, 20));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(0, 20));
    });
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->pageStep());
}

}  // namespace
}  // namespace corvane::testing
