#pragma once

class QWebEngineProfile;
class QWidget;

namespace corvane {

class CookieBridge;
struct SignInServices;

// The login window's browser as the rest of the program sees it. Nothing here needs the browser
// engine, so code that only holds one neither loads nor starts it.
class SignInBrowser {
public:
    SignInBrowser() = default;
    virtual ~SignInBrowser() = default;
    SignInBrowser(const SignInBrowser&) = delete;
    SignInBrowser& operator=(const SignInBrowser&) = delete;

    [[nodiscard]] virtual QWebEngineProfile& Profile() = 0;
    [[nodiscard]] virtual CookieBridge& Bridge() = 0;

    // Opens the login window modally over parent and, once it has closed, copies what it
    // captured into the account. Returns whether a capture ever succeeded in this run.
    [[nodiscard]] virtual bool RunLoginWindow(SignInServices& services, QWidget* parent) = 0;
};

}  // namespace corvane
