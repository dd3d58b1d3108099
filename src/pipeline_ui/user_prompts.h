#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace corvane {

// The message boxes an action shows. Tests replace them; the window uses the real ones.
struct UserPrompts {
    // A message with an OK button. An empty title shows the default caption.
    std::function<void(const QString& title, const QString& text)> tell;
    // A question with Yes and No; true for Yes.
    std::function<bool(const QString& title, const QString& text)> ask;

    // Modal boxes over parent; "提示" messages carry the information icon.
    static UserPrompts MessageBoxes(QWidget* parent) {
        QPointer<QWidget> owner(parent);
        UserPrompts prompts;
        prompts.tell = [owner](const QString& title, const QString& text) {
            QMessageBox box(title.isEmpty() ? QMessageBox::NoIcon : QMessageBox::Information,
                            title.isEmpty() ? QStringLiteral("信息：") : title, text,
                            QMessageBox::Ok, owner);
            box.exec();
        };
        prompts.ask = [owner](const QString& title, const QString& text) {
            return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        };
        return prompts;
    }
};

}  // namespace corvane
