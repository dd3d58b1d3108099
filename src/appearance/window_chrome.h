#pragma once

#include <QSizeF>

class QPainter;

namespace corvane {

// The main window's title bar and side bar, painted where they are shown instead of loaded as
// pictures: decoding them took a good part of the window's start-up, and painting keeps them
// sharp at every screen scale.

// A green band shading darker to the right.
void PaintTitleBar(QPainter& painter, QSizeF size);
// A pale column under a green top band 40 pixels high, with a thin line down its right edge.
void PaintSideBar(QPainter& painter, QSizeF size);

}  // namespace corvane
