/*
 * Converts cookies both ways between Qt's QNetworkCookie and the program's Cookie, builds the URL
 * a cookie is set for, and defines which fields identify a cookie's slot.
 */
#include "signin/browser_cookie.h"

#include <QDateTime>

namespace corvane {

Cookie FromBrowserCookie(const QNetworkCookie& browserCookie) {
    Cookie cookie;
    cookie.name = browserCookie.name().toStdString();
    cookie.value = browserCookie.value().toStdString();
    QString domain = browserCookie.domain().toLower();
    // ".Example.com" becomes domain "example.com" with hostOnly false; "example.com" stays bare
    // with hostOnly true.
    cookie.hostOnly = !domain.startsWith(u'.');
    if (!cookie.hostOnly) {
        domain.remove(0, 1);
    }
    cookie.domain = domain.toStdString();
    // A cookie without a path is stored for "/".
    cookie.path = browserCookie.path().isEmpty() ? "/" : browserCookie.path().toStdString();
    cookie.expires =
        browserCookie.isSessionCookie() ? 0 : browserCookie.expirationDate().toSecsSinceEpoch();
    cookie.secure = browserCookie.isSecure();
    cookie.httpOnly = browserCookie.isHttpOnly();
    return cookie;
}

QNetworkCookie ToBrowserCookie(const Cookie& cookie) {
    QNetworkCookie browserCookie(QByteArray::fromStdString(cookie.name),
                                 QByteArray::fromStdString(cookie.value));
    // A host-only cookie gets no domain, so the browser takes it from the origin's host.
    if (!cookie.hostOnly) {
        browserCookie.setDomain(u'.' + QString::fromStdString(cookie.domain));
    }
    browserCookie.setPath(QString::fromStdString(cookie.path));
    if (cookie.expires != 0) {
        browserCookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires, Qt::UTC));
    }
    browserCookie.setSecure(cookie.secure);
    browserCookie.setHttpOnly(cookie.httpOnly);
    return browserCookie;
}

QUrl BrowserCookieOrigin(const Cookie& cookie) {
    QUrl origin;
    // The scheme depends only on secure; the domain becomes the host and the cookie's path the
    // path.
    origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(QString::fromStdString(cookie.domain));
    origin.setPath(QString::fromStdString(cookie.path));
    return origin;
}

// The value, expiry and flags are left out, so two cookies that differ only in those share one
// slot.
bool SameCookieSlot(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.domain == b.domain && a.hostOnly == b.hostOnly && a.path == b.path;
}

}  // namespace corvane
