/*
 * Gives a top-level window a drop shadow, drawn by a separate frameless, click-through tool window
 * around it. AttachShadow creates one ShadowWindow per window or reuses the existing one. The
 * shadow follows its owner through an event filter and repaints its image on every move, resize or
 * state change. It hides when the owner is hidden, minimized or maximized, or when the display
 * does not composite.
 */
#include "appearance/window_shadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <optional>

#include "appearance/compositing.h"
#include "appearance/shadow_paint.h"

namespace corvane {

ShadowWindow::ShadowWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("corvaneShadow"));
    setFocusPolicy(Qt::NoFocus);
    // This filter keeps the shadow in step with its owner.
    owner->installEventFilter(this);
}

void ShadowWindow::SetLook(std::uint32_t colorRef, int size) {
    colour_ = colorRef;
    size_ = size;
}

void ShadowWindow::UpdateShadow(std::optional<bool> visible) {
    if (owner_ == nullptr) {
        return;
    }
    // Show and Hide events pass the visibility explicitly instead of reading it from the owner.
    const bool ownerVisible = visible.value_or(owner_->isVisible());
    if (!ownerVisible || owner_->isMaximized() || owner_->isMinimized() || !DisplayComposites()) {
        hide();
        return;
    }
    const QRect frame = owner_->frameGeometry();
    if (frame.width() == 0 || frame.height() == 0) {
        // A zero-sized frame leaves the shadow as it was, neither hidden nor repainted.
        return;
    }
    // With a frame of 800 x 600 and size 10, the shadow is 820 x 620 and starts 10 pixels up and
    // left of the frame.
    const QRect place = frame.adjusted(-size_, -size_, size_, size_);
    setGeometry(place);
    picture_ = QImage(place.size(), QImage::Format_ARGB32);
    picture_.fill(Qt::transparent);
    PaintShadow(picture_, colour_, size_);
    ++paintCount_;
    if (!isVisible()) {
        show();
    }
    update();
}

bool ShadowWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                UpdateShadow();
                break;
            case QEvent::Show:
                UpdateShadow(true);
                break;
            case QEvent::Hide:
                UpdateShadow(false);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode copies the image's transparent pixels as they are instead of blending them over
    // what is already there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture_);
}

ShadowWindow* ShadowOf(QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    return window->findChild<ShadowWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

bool AttachShadow(QWidget* window, std::uint32_t colorRef, int size) {
    if (window == nullptr) {
        return false;
    }
    ShadowWindow* shadow = ShadowOf(window);
    if (shadow == nullptr) {
        shadow = new ShadowWindow(window);  // owned by the window, gone with it
    }
    shadow->SetLook(colorRef, size);
    shadow->UpdateShadow();
    return true;
}

bool DisplayComposites() {
    return CompositingManagerRuns();
}

}  // namespace corvane
