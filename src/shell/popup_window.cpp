#include "shell/popup_window.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>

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

void ShowPopupAtCursor(QWidget* popup) {
    popup->move(QCursor::pos());
    popup->show();
    popup->raise();
    popup->activateWindow();
    popup->setFocus(Qt::PopupFocusReason);
}

}  // namespace corvane
