#pragma once

#include <filesystem>
#include <memory>

#include "signin/sign_in_browser.h"

class QWebEngineProfile;

namespace corvane {

class CookieBridge;
class CookieStore;

// The login window's browser profile, its files in one folder (under the program's data folder),
// and the bridge that keeps its cookies in step with the program's cookie store. main makes one
// and keeps it for the whole run (the program makes it through an OnDemandBrowser, when the login
// window first opens); every login window opens on it.
//
// The profile keeps no cookie file of its own: the program's store is the one that lasts, and it
// is pushed into the profile when the profile is made.
class LoginBrowser : public SignInBrowser {
public:
    LoginBrowser(CookieStore& cookieStore, const std::filesystem::path& storageFolder);
    ~LoginBrowser() override;

    [[nodiscard]] QWebEngineProfile& Profile() override { return *profile_; }
    [[nodiscard]] CookieBridge& Bridge() override { return *bridge_; }
    [[nodiscard]] bool RunLoginWindow(SignInServices& services, QWidget* parent) override;

private:
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<CookieBridge> bridge_;
};

}  // namespace corvane
