#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QWebEngineView;

namespace Ui {
class LoginForm;
}

namespace corvane {

class CookieStore;
class SignInBrowser;
struct AppState;
struct ServiceHosts;

// What signing in works with; main builds the parts once and keeps them for the whole run.
struct SignInServices {
    AppState& state;
    const ServiceHosts& hosts;
    CookieStore& cookieStore;
    SignInBrowser& browser;
};

// The login window: the service's own login page in an embedded browser. Once the browser
// reaches the page the service shows after signing in, the document cookie is read, the user
// number and token are taken out of it and the window closes.
class LoginWindow : public QDialog {
    Q_OBJECT

public:
    LoginWindow(SignInServices& services, QWidget* parent = nullptr);
    ~LoginWindow() override;

    [[nodiscard]] QWebEngineView& Browser();

private:
    void OpenLoginPage();
    void CaptureCookie();
    void FinishLogin(const std::string& cookieText);

    SignInServices& services_;
    std::unique_ptr<Ui::LoginForm> form_;
    bool loginPageOpened_ = false;
};

// Opens the login window modally and, once it has closed, copies the captured cookie text, uin
// and g_tk into the account. Returns whether this window captured a sign-in: it cleared the
// old sign-in's cookies when it opened, so one closed without signing in leaves none.
[[nodiscard]] bool RunLoginWindow(SignInServices& services, QWidget* parent = nullptr);

}  // namespace corvane
