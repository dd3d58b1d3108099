#include "shell/popup_window.h"

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

#include "shell/hover_color.h"

namespace corvane {

PopupWindow::PopupWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

void PopupWindow::SetUpItems(QFrame* shape, std::vector<std::vector<QWidget*>> items) {
    shape_ = shape;
    items_ = std::move(items);
    shape_->move(0, 0);
    shape_->resize(size());
    shape_->setMouseTracking(true);
    shape_->installEventFilter(this);
    FitItemTexts();
    for (const auto& controls : items_) {
        for (size_t i = 0; i < controls.size(); ++i) {
            if (i == 0) {
                controls[i]->setMouseTracking(true);
                controls[i]->installEventFilter(this);
            } else {
                // Icons and badges lie on their label; the label takes the mouse for them.
                controls[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
        }
    }
    // Every part is painted in its own colour from the first showing: a menu shown before
    // the mouse first moved over it must not leave what lay beneath it showing through.
    SetHoverColor(shape_, kItemColor);
    HighlightItem(0);
}

void PopupWindow::FitItemTexts() {
    // The labels' texts begin with spaces that leave room for the badge or icon on their left,
    // but what room a space gives depends on the font: where it falls short, every text is
    // indented alike until each clears its picture.
    constexpr int kGap = 4;
    int indent = 0;
    for (const auto& controls : items_) {
        auto* label = qobject_cast<QLabel*>(controls.front());
        if (label == nullptr) {
            continue;
        }
        label->ensurePolished();
        const QString text = label->text();
        qsizetype spaces = 0;
        while (spaces < text.size() && text[spaces] == QLatin1Char(' ')) {
            ++spaces;
        }
        const int room = label->contentsRect().left() +
                         label->fontMetrics().horizontalAdvance(text.left(spaces));
        const int labelLeft = label->mapTo(this, QPoint(0, 0)).x();
        for (size_t i = 1; i < controls.size(); ++i) {
            const int pictureRight = controls[i]->mapTo(this, QPoint(controls[i]->width(), 0)).x();
            indent = std::max(indent, pictureRight - labelLeft + kGap - room);
        }
    }
    for (const auto& controls : items_) {
        auto* label = qobject_cast<QLabel*>(controls.front());
        if (label == nullptr) {
            continue;
        }
        if (indent > 0) {
            label->setIndent(indent);
        }
        // A label that reaches past the window's lower edge centres its text on the part that
        // shows, so that the text is not cut off.
        const int hidden = label->mapTo(this, QPoint(0, label->height())).y() - height();
        if (hidden > 0) {
            label->setContentsMargins(0, 0, 0, hidden);
        }
    }
}

void PopupWindow::HighlightItem(int item) {
    highlighted_ = item;
    // Labels first, in item order, then the other controls of each item.
    size_t depth = 0;
    for (const auto& controls : items_) {
        depth = std::max(depth, controls.size());
    }
    for (size_t level = 0; level < depth; ++level) {
        for (size_t k = 0; k < items_.size(); ++k) {
            if (level < items_[k].size()) {
                SetHoverColor(items_[k][level],
                              static_cast<int>(k) + 1 == item ? kHoverColor : kItemColor);
            }
        }
    }
}

int PopupWindow::ItemOf(QObject* control) const {
    for (size_t k = 0; k < items_.size(); ++k) {
        if (!items_[k].empty() && items_[k].front() == control) {
            return static_cast<int>(k) + 1;
        }
    }
    return 0;
}

bool PopupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == shape_) {
            HighlightItem(0);
        } else if (const int item = ItemOf(watched); item > 0) {
            HighlightItem(item);
            return true;  // handled here: passed on, the shape box would clear the highlight
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (const int item = ItemOf(watched); item > 0 && mouse->button() == Qt::LeftButton) {
            emit itemClicked(item);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopupWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        hide();
    }
    QWidget::changeEvent(event);
}

void PopupWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShowPopupAtCursor(QWidget* popup) {
    popup->move(QCursor::pos());
    popup->show();
    popup->raise();
    popup->activateWindow();
    popup->setFocus(Qt::PopupFocusReason);
}

}  // namespace corvane
