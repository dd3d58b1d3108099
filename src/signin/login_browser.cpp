/*
 * Makes a named browser profile, "login", whose storage and cache live in the given folder and
 * which keeps no cookies of its own. It then makes the bridge over the profile's cookie store,
 * which pushes the program's cookies into it at once. RunLoginWindow only forwards to the free
 * function.
 */
#include "signin/login_browser.h"

#include <QDir>
#include <QWebEngineProfile>

#include "signin/cookie_bridge.h"
#include "signin/login_window.h"

namespace corvane {

LoginBrowser::LoginBrowser(CookieStore& cookieStore, const std::filesystem::path& storageFolder) {
    const QString folder = QString::fromStdString(storageFolder.string());
    profile_ = std::make_unique<QWebEngineProfile>(QStringLiteral("login"));
    profile_->setPersistentStoragePath(folder);
    profile_->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The bridge is declared after the profile, so it is destroyed first, while the cookie store
    // it is connected to still exists.
    bridge_ = std::make_unique<CookieBridge>(cookieStore, *profile_->cookieStore());
}

LoginBrowser::~LoginBrowser() = default;

bool LoginBrowser::RunLoginWindow(SignInServices& services, QWidget* parent) {
    return corvane::RunLoginWindow(services, parent);
}

}  // namespace corvane
