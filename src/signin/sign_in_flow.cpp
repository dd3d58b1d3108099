/*
 * Handles the avatar click. It asks before replacing a signed-in account, then opens the login
 * window through the sign-in browser. The captured result becomes AppState's loggedIn flag and the
 * status text. After a capture, the avatar loader fetches the account's picture and its
 * avatarLoaded signal ends in ShowAvatar, which falls back to the default picture when the bytes
 * are empty or are not a PNG.
 */
#include "signin/sign_in_flow.h"

#include <QMessageBox>

#include "app/app_state.h"
#include "signin/login_window.h"
#include "signin/sign_in_browser.h"

namespace corvane {

QString SignInStatusText(bool signedIn) {
    return signedIn ? QStringLiteral("状态：已登录") : QStringLiteral("状态：未登录");
}

SignInFlow::SignInFlow(SignInServices& services, SignInDisplay display, QWidget* dialogParent)
    : services_(services),
      display_(std::move(display)),
      dialogParent_(dialogParent),
      avatarLoader_(services.hosts) {
    askSignInAgain = [this] {
        QMessageBox question(QMessageBox::Information, QStringLiteral("提示"),
                             QStringLiteral("已经登录一个Vesk账户了，要重新登录吗？"),
                             QMessageBox::Yes | QMessageBox::No, dialogParent_);
        return question.exec() == QMessageBox::Yes;
    };
    connect(&avatarLoader_, &AvatarLoader::avatarLoaded, this, &SignInFlow::ShowAvatar);
}

void SignInFlow::OnAvatarClicked() {
    AppState& state = services_.state;
    // askSignInAgain is consulted only while signed in; replacing the function lets the choice be
    // made without a dialog.
    if (state.loggedIn && !askSignInAgain()) {
        return;
    }
    const bool captured = services_.browser.RunLoginWindow(services_, dialogParent_);
    state.loggedIn = captured;
    display_.showSignInStatus(SignInStatusText(captured));
    if (captured) {
        avatarLoader_.Load(state.account.Get().uin);
    } else {
        // Passing an empty array makes ShowAvatar show the default picture and emit
        // avatarSettled(false).
        avatarLoader_.Cancel();
        ShowAvatar({});
    }
    emit signInFinished(captured);
}

void SignInFlow::ShowAvatar(const QByteArray& png) {
    QPixmap picture;
    const bool accountPicture = !png.isEmpty() && picture.loadFromData(png, "PNG");
    display_.showAvatar(accountPicture ? picture : display_.defaultAvatar);
    emit avatarSettled(accountPicture);
}

}  // namespace corvane
