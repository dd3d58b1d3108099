#pragma once

#include <filesystem>
#include <memory>

#include "signin/sign_in_browser.h"

class QLibrary;

namespace corvane {

class CookieStore;

// The program's login browser. The browser engine (its libraries, profile and helper processes)
// costs more memory and start-up time than the rest of the program together, and only the login
// window needs it; so the engine is loaded from the browser module next to the executable, and
// the browser made, only when the login window first opens. A user who never opens it never
// starts the engine.
class OnDemandBrowser : public SignInBrowser {
public:
    OnDemandBrowser(CookieStore& cookieStore, std::filesystem::path storageFolder);
    ~OnDemandBrowser() override;

    // Whether the browser has been made (the engine is loaded and running).
    [[nodiscard]] bool Started() const { return browser_ != nullptr; }

    // Only valid once Started(): the login window that asks for them runs after RunLoginWindow
    // has made the browser.
    [[nodiscard]] QWebEngineProfile& Profile() override;
    [[nodiscard]] CookieBridge& Bridge() override;

    // Makes the browser first if need be; without the browser module there is no login window,
    // and the result is that of the last capture.
    [[nodiscard]] bool RunLoginWindow(SignInServices& services, QWidget* parent) override;

private:
    bool Start();

    CookieStore& cookieStore_;
    std::filesystem::path storageFolder_;
    std::unique_ptr<QLibrary> module_;
    std::unique_ptr<SignInBrowser> browser_;
};

}  // namespace corvane
