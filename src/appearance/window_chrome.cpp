/*
 * Paints the main window's title bar and side bar from fixed colours instead of images.
 */
#include "appearance/window_chrome.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>

namespace corvane {
namespace {

const QColor kGreen(0x31, 0xC2, 0x7C);
const QColor kDarkGreen(0x28, 0xA8, 0x6B);
const QColor kSideBack(0xED, 0xF5, 0xF6);
const QColor kSideEdge(0xD9, 0xE0, 0xE2);
constexpr double kSideTopHeight = 40;

}  // namespace

void PaintTitleBar(QPainter& painter, QSizeF size) {
    QLinearGradient shade(0, 0, size.width(), 0);
    shade.setColorAt(0, kGreen);
    shade.setColorAt(1, kDarkGreen);
    painter.fillRect(QRectF(QPointF(0, 0), size), shade);
}

void PaintSideBar(QPainter& painter, QSizeF size) {
    painter.fillRect(QRectF(QPointF(0, 0), size), kSideBack);
    // The green band is drawn over the pale fill, covering its top 40 pixels.
    painter.fillRect(QRectF(0, 0, size.width(), kSideTopHeight), kGreen);
    painter.setPen(kSideEdge);
    // The line is drawn at width minus 0.5 so that it fills the last pixel column instead of
    // straddling two.
    painter.drawLine(QPointF(size.width() - 0.5, kSideTopHeight),
                     QPointF(size.width() - 0.5, size.height()));
}

}  // namespace corvane
