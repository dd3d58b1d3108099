#pragma once

#include <QNetworkCookie>
#include <QUrl>

#include "platform/cookie.h"

namespace corvane {

// The browser reports a cookie of a whole domain with a leading dot and a host cookie without
// one; the store keeps the domain bare and says which it is.
[[nodiscard]] Cookie FromBrowserCookie(const QNetworkCookie& browserCookie);

// The cookie as the browser takes it: a host cookie carries no domain of its own, so that the
// origin it is set for makes it one.
[[nodiscard]] QNetworkCookie ToBrowserCookie(const Cookie& cookie);

// The address a cookie is set for: https for a Secure one, which the browser refuses otherwise.
[[nodiscard]] QUrl BrowserCookieOrigin(const Cookie& cookie);

// The same cookie: name, domain, host-only and path, as both stores tell cookies apart.
[[nodiscard]] bool SameCookieSlot(const Cookie& a, const Cookie& b);

}  // namespace corvane
