#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "signin/login_window.h"

namespace corvane::testing {

// Acts as the user in front of the next login window: once the service's login form is on
// screen, either presses its button (the account and password are filled in) or closes the
// window. Gives up and closes the window after a while, so a test never hangs in the dialog.
class LoginRobot : public QObject {
public:
    enum class Action { SignIn, Close };

    explicit LoginRobot(Action action) : action_(action) {
        connect(&timer_, &QTimer::timeout, this, &LoginRobot::Poll);
        timer_.start(50);
        QTimer::singleShot(45000, this, [this] {
            if (window_) {
                gaveUp_ = true;
                window_->reject();
            }
        });
    }

    [[nodiscard]] bool GaveUp() const { return gaveUp_; }
    [[nodiscard]] bool SawLoginForm() const { return sawForm_; }

private:
    void Poll() {
        if (!window_) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<LoginWindow*>(widget);
                    window && window->isVisible()) {
                    window_ = window;
                }
            }
        }
        if (!window_ || asked_ || done_) {
            return;
        }
        asked_ = true;
        window_->Browser().page()->runJavaScript(
            QStringLiteral("!!document.getElementById('login')"),
            [this, window = window_](const QVariant& hasForm) {
                asked_ = false;
                if (!window || !hasForm.toBool()) {
                    return;
                }
                sawForm_ = true;
                done_ = true;
                if (action_ == Action::Close) {
                    window->reject();
                } else {
                    window->Browser().page()->runJavaScript(
                        QStringLiteral("document.getElementById('login').click()"));
                }
            });
    }

    Action action_;
    QTimer timer_;
    QPointer<LoginWindow> window_;
    bool asked_ = false;
    bool done_ = false;
    bool sawForm_ = false;
    bool gaveUp_ = false;
};

}  // namespace corvane::testing
