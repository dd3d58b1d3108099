#include "appearance/shadow_paint.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace corvane {

std::uint32_t ToArgb(std::uint32_t colorRef, int alpha) {
    const std::uint32_t red = colorRef & 0xFF;
    const std::uint32_t green = (colorRef >> 8) & 0xFF;
    const std::uint32_t blue = (colorRef >> 16) & 0xFF;
    return (static_cast<std::uint32_t>(alpha & 0xFF) << 24) | (red << 16) | (green << 8) | blue;
}

QPainterPath RoundRectPath(double x, double y, double w, double h, double r) {
    QPainterPath path;
    if (r <= 0) {
        path.addRect(x, y, w, h);
        return path;
    }
    r = std::clamp(r, 1.0, 100.0);
    const double d = 2 * r;
    // Qt counts angles anticlockwise, the other way round from the y-down sweep of the corners,
    // so each arc starts at the negated angle and sweeps -90 degrees.
    path.arcMoveTo(x, y, d, d, -180);
    path.arcTo(x, y, d, d, -180, -90);
    path.arcTo(x + w - d, y, d, d, -270, -90);
    path.arcTo(x + w - d, y + h - d, d, d, 0, -90);
    path.arcTo(x, y + h - d, d, d, -90, -90);
    path.closeSubpath();
    return path;
}

void PaintShadow(QImage& image, std::uint32_t colorRef, int size) {
    const int width = image.width();
    const int height = image.height();
    if (size <= 0) {
        return;
    }
    const int step = (size <= 8 ? 100 : 150) / size;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRegion everything(0, 0, width, height);
    const QRegion owner(size, size, width - 2 * size, height - 2 * size);
    painter.setClipRegion(everything.xored(owner));
    // A 1-pixel line at whole coordinates should cover one pixel column, not half of two.
    painter.translate(0.5, 0.5);
    for (int ring = 1; ring <= size; ++ring) {
        const QColor colour = QColor::fromRgba(ToArgb(colorRef, step * ring));
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(
            RoundRectPath(ring - 1, ring - 1, width - 2 * ring + 1, height - 2 * ring + 1, 4));
    }
}

}  // namespace corvane
