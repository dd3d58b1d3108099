/*
 * Palette helpers for hover and navigation colouring. Both setters write the Window role and turn
 * on auto-fill so that the colour is actually painted.
 */
#include "shell/hover_color.h"

#include <QPalette>

namespace corvane {

bool SetHoverColor(QWidget* control, const QColor& colour) {
    // Both conditions are needed: without auto-fill the palette colour is not painted, so an equal
    // colour still has to be set.
    if (control->autoFillBackground() && BackgroundColor(control) == colour) {
        return false;
    }
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
    return true;
}

QColor BackgroundColor(const QWidget* control) {
    return control->palette().color(QPalette::Window);
}

void SetControlColors(QWidget* control, const QColor& background, const QColor& text) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

}  // namespace corvane
