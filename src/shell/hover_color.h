#pragma once

#include <QColor>
#include <QWidget>

namespace corvane {

// Sets a control's background colour only when it differs from the current one, so that
// moving the mouse within one item does not repaint it. True when the colour changed.
bool SetHoverColor(QWidget* control, const QColor& colour);

// The control's background colour as SetHoverColor left it.
[[nodiscard]] QColor BackgroundColor(const QWidget* control);

// Sets a control's background and text colours (the side navigation's items).
void SetControlColors(QWidget* control, const QColor& background, const QColor& text);

}  // namespace corvane
