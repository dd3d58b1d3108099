#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace corvane::testing {

// Presses and releases a mouse button on target at pos (target's coordinates) as the window
// system delivers it: to the top-level window at that point, which hit-tests on its own. Before
// the click, the widget under the point must be target, as a user would see it; otherwise the
// click is not made and the result says what covers the point.
inline ::testing::AssertionResult ClickAt(QWidget* target, QPoint pos,
                                          Qt::MouseButton button = Qt::LeftButton,
                                          Qt::KeyboardModifiers modifiers = {}) {
    if (target == nullptr || !target->isVisible()) {
        return ::testing::AssertionFailure() << "target not shown";
    }
    QWidget* top = target->window();
    const QPoint inTop = target->mapTo(top, pos);
    QWidget* hit = top->childAt(inTop);
    if (hit == nullptr) {
        hit = top;
    }
    if (hit != target) {
        return ::testing::AssertionFailure()
               << "the point " << inTop.x() << "," << inTop.y() << " of "
               << top->objectName().toStdString() << " shows " << hit->metaObject()->className()
               << " " << hit->objectName().toStdString() << ", not "
               << target->objectName().toStdString();
    }
    QWindow* window = top->windowHandle();
    if (window == nullptr) {
        return ::testing::AssertionFailure() << "no window";
    }
    QTest::mouseMove(window, inTop);
    QTest::mouseClick(window, button, modifiers, inTop);
    return ::testing::AssertionSuccess();
}

// A click at the centre of a widget.
inline ::testing::AssertionResult Click(QWidget* target, Qt::MouseButton button = Qt::LeftButton,
                                        Qt::KeyboardModifiers modifiers = {}) {
    return target == nullptr ? ::testing::AssertionFailure() << "no target"
                             : ClickAt(target, target->rect().center(), button, modifiers);
}

// A click at the centre of a list row's cell, scrolled into view first.
inline ::testing::AssertionResult ClickRow(QAbstractItemView* view, int row, int column,
                                           Qt::MouseButton button = Qt::LeftButton,
                                           Qt::KeyboardModifiers modifiers = {}) {
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    if (!cell.isValid() || !view->viewport()->rect().contains(cell.center())) {
        return ::testing::AssertionFailure() << "row " << row << " not in view";
    }
    return ClickAt(view->viewport(), cell.center(), button, modifiers);
}

}  // namespace corvane::testing
