#pragma once

// Input as a user gives it: mouse and key events delivered to a window at a point of the screen,
// after checking that the control meant is the one under that point. Qt then routes them as it
// routes the platform's own, so a control that is drawn but covered never sees them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "gui_signin/wait_for.h"

#include <functional>
#include <optional>

namespace corvane::testing {

inline QString Describe(const QWidget* widget) {
    if (widget == nullptr) {
        return QStringLiteral("nothing");
    }
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The widget a press at the screen point global reaches when it is delivered to window: a pop-up
// or an always-on-top window over the point takes it first, else the child of window that lies
// topmost there. (Not every platform knows the stacking of its windows, so the windows above are
// found by their kind; windows that let input through, such as the shadow, are passed over.)
inline QWidget* WidgetUnder(QWidget* window, QPoint global) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowFlags flags = top->windowFlags();
        const bool above =
            top->windowType() == Qt::Popup || (flags & Qt::WindowStaysOnTopHint) || top->isModal();
        if (top == window || !above || !top->isVisible() ||
            top->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            (flags & Qt::WindowTransparentForInput) || !top->geometry().contains(global)) {
            continue;
        }
        QWidget* child = top->childAt(top->mapFromGlobal(global));
        return child != nullptr ? child : top;
    }
    QWidget* child = window->childAt(window->mapFromGlobal(global));
    return child != nullptr ? child : window;
}

// Whether the widget under the screen point global is target or lies inside it.
inline ::testing::AssertionResult HitTest(QWidget* target, QPoint global) {
    QWidget* hit = WidgetUnder(target->window(), global);
    if (hit != nullptr && (hit == target || target->isAncestorOf(hit))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "at (" << global.x() << ", " << global.y() << ") the user reaches "
           << Describe(hit).toStdString() << ", not " << Describe(target).toStdString();
}

// The point of target where a user aims: the centre of its rectangle, or local when given.
inline QPoint AimAt(const QWidget* target, std::optional<QPoint> local = std::nullopt) {
    return target->mapToGlobal(local.value_or(target->rect().center()));
}

// Delivers one mouse action to the window under the cursor, as the platform would.
inline void SendToWindow(QWidget* target, QPoint global,
                         const std::function<void(QWindow*, QPoint)>& act) {
    QCursor::setPos(global);
    QWindow* window = target->window()->windowHandle();
    act(window, window->mapFromGlobal(global));
    QApplication::processEvents();
}

// Clicks target at local (its centre when not given) after the hit test.
inline ::testing::AssertionResult Click(QWidget* target, Qt::MouseButton button = Qt::LeftButton,
                                        std::optional<QPoint> local = std::nullopt,
                                        Qt::KeyboardModifiers modifiers = {}) {
    const QPoint global = AimAt(target, local);
    if (auto hit = HitTest(target, global); !hit) {
        return hit;
    }
    SendToWindow(target, global, [&](QWindow* window, QPoint at) {
        QTest::mouseClick(window, button, modifiers, at);
    });
    return ::testing::AssertionSuccess();
}

// Moves the mouse over target at local (its centre when not given) after the hit test.
inline ::testing::AssertionResult Hover(QWidget* target,
                                        std::optional<QPoint> local = std::nullopt) {
    const QPoint global = AimAt(target, local);
    if (auto hit = HitTest(target, global); !hit) {
        return hit;
    }
    SendToWindow(target, global, [&](QWindow* window, QPoint at) { QTest::mouseMove(window, at); });
    return ::testing::AssertionSuccess();
}

// A key pressed and released where the keyboard focus is.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* active = QApplication::activePopupWidget() != nullptr
                          ? QApplication::activePopupWidget()
                          : QApplication::activeWindow();
    QWindow* window = focus != nullptr ? focus->window()->windowHandle()
                                       : (active != nullptr ? active->windowHandle() : nullptr);
    if (window != nullptr) {
        QTest::keyClick(window, key, modifiers);
    }
    QApplication::processEvents();
}

// Runs the event loop until done() holds, for at most a few seconds.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    return WaitFor(done, milliseconds);
}

// Runs act once find() names a window, from inside whatever modal loop is running then; the
// click that opens a modal window returns only once act has closed it.
inline void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, find = std::move(find), act = std::move(act)] {
                         if (QWidget* shown = find(); shown != nullptr && shown->isVisible()) {
                             timer->stop();
                             timer->deleteLater();
                             act(shown);
                         }
                     });
    timer->start();
}

// What the window shows on the screen: the picture its last paint left, not a fresh rendering,
// so that what was never painted shows as such.
inline QImage Shown(QWidget* window) {
    QApplication::processEvents();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// CORVANE_SCREENSHOTS names a folder for the pictures the tests look at.
inline void SavePicture(const QImage& picture, const char* name) {
    if (const QByteArray folder = qgetenv("CORVANE_SCREENSHOTS"); !folder.isEmpty()) {
        picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
    }
}

inline int Luma(QRgb colour) {
    return (299 * qRed(colour) + 587 * qGreen(colour) + 114 * qBlue(colour)) / 1000;
}

// The most common colour in rect of picture: what a text there is drawn on.
inline QRgb BackgroundOf(const QImage& picture, QRect rect) {
    QHash<QRgb, int> counts;
    rect &= picture.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    }
    return best;
}

// Whether rect of picture holds text a user can read: pixels that stand out from the
// background by a clear difference in brightness. Text in the background's own colour, or no
// text at all, fails.
inline ::testing::AssertionResult Readable(const QImage& picture, QRect rect, const char* what) {
    constexpr int kLeastContrast = 80;
    // The inside only: frames and lines around an entry are no text.
    rect = (rect & picture.rect()).adjusted(3, 3, -3, -3);
    const QRgb back = BackgroundOf(picture, rect);
    int strongest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            strongest = std::max(strongest, std::abs(Luma(picture.pixel(x, y)) - Luma(back)));
        }
    }
    if (strongest >= kLeastContrast) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << ": nothing stands out from the background "
                                         << QColor(back).name().toStdString()
                                         << " (greatest brightness difference " << strongest << ")";
}

}  // namespace corvane::testing

namespace corvane::testing {

// Where a control's text or picture is drawn, in its own coordinates: the pixels that stand out
// from its background, rendered on their own.
inline QRect InkOf(QWidget* control) {
    const QImage picture = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int back = Luma(BackgroundOf(picture, picture.rect()));
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (std::abs(Luma(picture.pixel(x, y)) - back) >= 40) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

}  // namespace corvane::testing
