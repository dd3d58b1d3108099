#pragma once

#include <filesystem>
#include <memory>

class QWebEngineProfile;

namespace corvane {

class CookieBridge;
class CookieStore;

// The login window's browser profile, its files in one folder (under the program's data folder),
// and the bridge that keeps its cookies in step with the program's cookie store. main makes one
// and keeps it for the whole run; every login window opens on it.
//
// The profile keeps no cookie file of its own: the program's store is the one that lasts, and it
// is pushed into the profile when the profile is made.
class LoginBrowser {
public:
    LoginBrowser(CookieStore& cookieStore, const std::filesystem::path& storageFolder);
    ~LoginBrowser();
    LoginBrowser(const LoginBrowser&) = delete;
    LoginBrowser& operator=(const LoginBrowser&) = delete;

    [[nodiscard]] QWebEngineProfile& Profile() { return *profile_; }
    [[nodiscard]] CookieBridge& Bridge() { return *bridge_; }

private:
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<CookieBridge> bridge_;
};

}  // namespace corvane
