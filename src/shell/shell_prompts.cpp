#include "shell/shell_prompts.h"

#include <QApplication>

namespace corvane {
namespace {

bool IsMenuWindow(const QWidget* window) {
    return window->windowType() == Qt::Tool || window->windowType() == Qt::Popup;
}

// The window a box opens over. A menu window hides as its command starts, and may still be the
// active window then: a question asked from it opens over the window the menu belongs to, and
// when nothing is active, over the program's main window.
QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    QWidget* owner = QApplication::activeWindow();
    while (owner != nullptr && (IsMenuWindow(owner) || !owner->isVisible())) {
        owner = owner->parentWidget() != nullptr ? owner->parentWidget()->window() : nullptr;
    }
    if (owner == nullptr) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->parentWidget() == nullptr && !IsMenuWindow(top) &&
                top->windowType() == Qt::Window) {
                return top;
            }
        }
    }
    return owner;
}

QString Caption(const QString& title) {
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

// Puts the box over the middle of its owner. Left to itself, Qt guesses the size of window
// decorations it cannot see (the main window has none) and places the box higher and further
// left than the middle.
void CentreOverOwner(QMessageBox& box) {
    QWidget* owner = box.parentWidget();
    if (owner == nullptr) {
        return;
    }
    box.adjustSize();
    box.move(owner->window()->frameGeometry().center() - box.rect().center());
}

}  // namespace

UserPrompts ShellPrompts() {
    UserPrompts prompts;
    prompts.tell = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Information, Caption(title), text, QMessageBox::Ok,
                        ActiveOwner());
        CentreOverOwner(box);
        box.exec();
    };
    prompts.ask = [](const QString& title, const QString& text) {
        const QMessageBox::Icon icon =
            title == QStringLiteral("提示") ? QMessageBox::Information : QMessageBox::Question;
        QMessageBox box(icon, Caption(title), text, QMessageBox::Yes | QMessageBox::No,
                        ActiveOwner());
        CentreOverOwner(box);
        return box.exec() == QMessageBox::Yes;
    };
    return prompts;
}

}  // namespace corvane
