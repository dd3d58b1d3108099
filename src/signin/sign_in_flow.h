#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>

#include "signin/avatar_loader.h"

class QWidget;

namespace corvane {

struct SignInServices;

// What the main window shows of the sign-in.
struct SignInDisplay {
    std::function<void(const QPixmap&)> showAvatar;        // into 图片框_头像
    std::function<void(const QString&)> showSignInStatus;  // status-bar part 2
    QPixmap defaultAvatar;
};

// The avatar click: asks before replacing a signed-in account, runs the login window, then
// sets the sign-in flag, the status text and the picture (the account's own once it has been
// fetched, the default one when signing in failed or the picture could not be had).
class SignInFlow : public QObject {
    Q_OBJECT

public:
    // dialogParent: the main window, over which the question and the login window open.
    SignInFlow(SignInServices& services, SignInDisplay display, QWidget* dialogParent);

    // Whether to sign in again while signed in; a question box unless replaced.
    std::function<bool()> askSignInAgain;

    // The left-button-released handler of 图片框_头像.
    void OnAvatarClicked();

signals:
    // The login window has closed and the flag and status text are set.
    void signInFinished(bool signedIn);
    // The picture shown after a sign-in has been settled (the account's own or the default).
    void avatarSettled(bool accountPicture);

private:
    void ShowAvatar(const QByteArray& png);

    SignInServices& services_;
    SignInDisplay display_;
    QWidget* dialogParent_;
    AvatarLoader avatarLoader_;
};

// The status-bar texts of the sign-in state.
[[nodiscard]] QString SignInStatusText(bool signedIn);

}  // namespace corvane
