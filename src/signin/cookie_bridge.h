#pragma once

#include <QObject>

#include <vector>

#include "platform/cookie.h"

class QNetworkCookie;
class QWebEngineCookieStore;

namespace corvane {

class CookieStore;

// Keeps the program's cookie store and the login browser's cookie store in step. Whatever the
// browser stores or drops (HttpOnly cookies too) reaches the program's store at once; the
// program's store reaches the browser when PushStoreToBrowser is called, which happens at start
// and after the login cookies were cleared.
//
// The browser answers every change it is given with its own add or remove report, later and on
// the UI thread. Those reports are recognised and swallowed, so that a change pushed to the
// browser never comes back to overwrite a newer value in the program's store.
class CookieBridge : public QObject {
    Q_OBJECT

public:
    // The browser's store should start empty (a profile that keeps no cookies of its own): the
    // program's store is the one that lasts between runs. Pushes the store's cookies at once.
    CookieBridge(CookieStore& cookieStore, QWebEngineCookieStore& browserStore,
                 QObject* parent = nullptr);

    // Sets in the browser every cookie it lacks or holds otherwise, and expires in the browser
    // every cookie that the program's store no longer holds.
    void PushStoreToBrowser();

    // Whether the browser has yet to confirm some pushed change.
    [[nodiscard]] bool HasPendingChanges() const;

signals:
    // The browser has confirmed every pushed change.
    void browserInStep();

private:
    void OnBrowserCookieAdded(const QNetworkCookie& browserCookie);
    void OnBrowserCookieRemoved(const QNetworkCookie& browserCookie);
    void SetInBrowser(const Cookie& cookie);
    void ExpireInBrowser(const Cookie& cookie);
    void EmitIfInStep();

    CookieStore& cookieStore_;
    QWebEngineCookieStore& browserStore_;
    // What the browser has reported it holds.
    std::vector<Cookie> browserCookies_;
    // Pushed changes whose report from the browser has not come yet.
    std::vector<Cookie> pendingAdds_;
    std::vector<Cookie> pendingRemovals_;
};

}  // namespace corvane
