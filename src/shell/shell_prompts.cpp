#include "shell/shell_prompts.h"

#include <QApplication>

namespace corvane {
namespace {

QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

QString Caption(const QString& title) {
    return title.isEmpty() ? QStringLiteral("信息：") : title;
}

}  // namespace

UserPrompts ShellPrompts() {
    UserPrompts prompts;
    prompts.tell = [](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Information, Caption(title), text, QMessageBox::Ok,
                        ActiveOwner());
        box.exec();
    };
    prompts.ask = [](const QString& title, const QString& text) {
        const QMessageBox::Icon icon =
            title == QStringLiteral("提示") ? QMessageBox::Information : QMessageBox::Question;
        QMessageBox box(icon, Caption(title), text, QMessageBox::Yes | QMessageBox::No,
                        ActiveOwner());
        return box.exec() == QMessageBox::Yes;
    };
    return prompts;
}

}  // namespace corvane
