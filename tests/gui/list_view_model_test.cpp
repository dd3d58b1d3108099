// The view over a core list follows every cell the program changes, in whatever column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app/list_model.h"
#include "shell/list_view_model.h"

namespace corvane::testing {
namespace {

// What the view shows on the screen: the picture its last paint left.
QImage Shown(QWidget* window) {
    QApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Changing one cell reports that cell as changed and repaints it on the screen, for every
// column, the hidden data column included (nothing to paint there).
TEST(ListViewModel, ReportsAndRepaintsEveryColumnThatChanged) {
    ListModel rows({{"编号", 50},
                    {"文件名", 120},
                    {"状态", 80},
                    {"大小", 60},
                    {"下载进度", 80},
                    {"下载ID", 0}});
    for (int row = 0; row < 3; ++row) {
        rows.AddRow({{std::to_string(row), "a.flac", "waiting", "1MB", "0%", "7"}});
    }
    QTreeView view;
    ListViewModel model(rows, &view);
    model.AttachTo(&view);
    view.resize(420, 160);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    for (int column = 0; column < 6; ++column) {
        SCOPED_TRACE(::testing::Message() << "column " << column);
        changed.clear();
        const QImage before = Shown(&view);
        ASSERT_TRUE(rows.SetCell(1, column, "WWWWWW"));
        ASSERT_EQ(changed.count(), 1);
        const QModelIndex first = changed.front().at(0).value<QModelIndex>();
        const QModelIndex last = changed.front().at(1).value<QModelIndex>();
        EXPECT_TRUE(first.row() <= 1 && last.row() >= 1);
        EXPECT_TRUE(first.column() <= column && last.column() >= column);
        EXPECT_EQ(model.index(1, column).data().toString(), "WWWWWW");

        const QRect cell = view.visualRect(model.index(1, column));
        if (cell.width() == 0) {
            continue;  // a hidden column shows nothing
        }
        const QImage after = Shown(&view);
        const QRect place = cell.translated(view.viewport()->mapTo(&view, QPoint(0, 0)));
        EXPECT_TRUE(after.copy(place) != before.copy(place)) << "the view still shows the old text";
    }
}

}  // namespace
}  // namespace corvane::testing
