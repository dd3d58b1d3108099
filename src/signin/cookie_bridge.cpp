/*
 * Mirrors cookies both ways between the program's CookieStore and the login browser's
 * QWebEngineCookieStore. The browser's add and remove reports update browserCookies_; a report
 * that matches a pending push is consumed, and any other report is written into the program's
 * store. PushStoreToBrowser compares the store with what the browser holds or is about to hold,
 * expires the extras and sets the missing or differing cookies, recording each push in
 * pendingAdds_ or pendingRemovals_. browserInStep is emitted whenever both lists have emptied.
 */
#include "signin/cookie_bridge.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>

#include <algorithm>

#include "platform/cookie_store.h"
#include "signin/browser_cookie.h"

namespace corvane {
namespace {

// Slot plus value; expiry and flags are ignored, so a report with another expiry still matches.
bool SameValue(const Cookie& a, const Cookie& b) {
    return SameCookieSlot(a, b) && a.value == b.value;
}

bool SameInEveryField(const Cookie& a, const Cookie& b) {
    return SameValue(a, b) && a.expires == b.expires && a.secure == b.secure &&
           a.httpOnly == b.httpOnly;
}

// Removes the first cookie equal to the reported one; true when there was one.
bool TakeMatching(std::vector<Cookie>& cookies, const Cookie& reported) {
    const auto found = std::find_if(cookies.begin(), cookies.end(),
                                    [&](const Cookie& c) { return SameValue(c, reported); });
    if (found == cookies.end()) {
        return false;
    }
    cookies.erase(found);
    return true;
}

// When sameValue is false, only the slot has to match.
bool HoldsMatching(const std::vector<Cookie>& cookies, const Cookie& wanted, bool sameValue) {
    return std::any_of(cookies.begin(), cookies.end(), [&](const Cookie& c) {
        return sameValue ? SameValue(c, wanted) : SameCookieSlot(c, wanted);
    });
}

}  // namespace

CookieBridge::CookieBridge(CookieStore& cookieStore, QWebEngineCookieStore& browserStore,
                           QObject* parent)
    : QObject(parent), cookieStore_(cookieStore), browserStore_(browserStore) {
    connect(&browserStore_, &QWebEngineCookieStore::cookieAdded, this,
            &CookieBridge::OnBrowserCookieAdded);
    connect(&browserStore_, &QWebEngineCookieStore::cookieRemoved, this,
            &CookieBridge::OnBrowserCookieRemoved);
    PushStoreToBrowser();
}

void CookieBridge::PushStoreToBrowser() {
    const std::vector<Cookie> wanted = cookieStore_.AllCookies();
    // What the browser holds or is about to: a cookie pushed but not yet reported counts too.
    std::vector<Cookie> coming = browserCookies_;
    // A pending add replaces whatever the browser reported in the same slot, as the browser will
    // do once it applies the add.
    for (const Cookie& pushed : pendingAdds_) {
        std::erase_if(coming, [&](const Cookie& c) { return SameCookieSlot(c, pushed); });
        coming.push_back(pushed);
    }
    for (const Cookie& held : coming) {
        // A cookie is expired when the store has nothing in its slot, unless the removal of that
        // very value is already pending.
        if (!HoldsMatching(wanted, held, false) && !HoldsMatching(pendingRemovals_, held, true)) {
            ExpireInBrowser(held);
        }
    }
    for (const Cookie& cookie : wanted) {
        const auto held = std::find_if(browserCookies_.begin(), browserCookies_.end(),
                                       [&](const Cookie& c) { return SameCookieSlot(c, cookie); });
        // The browser counts as holding a cookie only if its reported copy matches in every field,
        // so the same value with another expiry is set again.
        const bool browserHasIt = held != browserCookies_.end() && SameInEveryField(*held, cookie);
        // A push of the same value that is still unconfirmed is not repeated.
        if (!browserHasIt && !HoldsMatching(pendingAdds_, cookie, true)) {
            if (held != browserCookies_.end()) {
                // The browser reports the value it replaces as removed.
                pendingRemovals_.push_back(*held);
            }
            SetInBrowser(cookie);
        }
    }
    // When nothing was pushed and nothing was pending, this emits browserInStep at once.
    EmitIfInStep();
}

bool CookieBridge::HasPendingChanges() const {
    return !pendingAdds_.empty() || !pendingRemovals_.empty();
}

void CookieBridge::SetInBrowser(const Cookie& cookie) {
    // Recorded before the call, so that the browser's later report answering it is recognised and
    // swallowed.
    pendingAdds_.push_back(cookie);
    browserStore_.setCookie(ToBrowserCookie(cookie), BrowserCookieOrigin(cookie));
}

// An expired copy replaces exactly this name, domain and path; deleting by address would also
// take same-named cookies of the parent domains.
void CookieBridge::ExpireInBrowser(const Cookie& cookie) {
    pendingRemovals_.push_back(cookie);
    QNetworkCookie expired = ToBrowserCookie(cookie);
    // 86400 seconds after the epoch is a date long past, so the browser drops the cookie and
    // reports it removed.
    expired.setExpirationDate(QDateTime::fromSecsSinceEpoch(86400, Qt::UTC));
    browserStore_.setCookie(expired, BrowserCookieOrigin(cookie));
}

void CookieBridge::OnBrowserCookieAdded(const QNetworkCookie& browserCookie) {
    const Cookie cookie = FromBrowserCookie(browserCookie);
    // The report replaces whatever the browser held in that slot.
    std::erase_if(browserCookies_, [&](const Cookie& c) { return SameCookieSlot(c, cookie); });
    browserCookies_.push_back(cookie);
    if (TakeMatching(pendingAdds_, cookie)) {
        EmitIfInStep();
        return;
    }
    const std::vector<Cookie> stored = cookieStore_.AllCookies();
    // The store is written only when the browser's cookie differs from every stored one, so an
    // unchanged report causes no write.
    const bool alreadyStored = std::any_of(
        stored.begin(), stored.end(), [&](const Cookie& c) { return SameInEveryField(c, cookie); });
    if (!alreadyStored) {
        cookieStore_.Insert(cookie);
    }
}

void CookieBridge::OnBrowserCookieRemoved(const QNetworkCookie& browserCookie) {
    const Cookie cookie = FromBrowserCookie(browserCookie);
    // Only the reported value leaves the browser's list, matched by slot and value.
    std::erase_if(browserCookies_, [&](const Cookie& c) { return SameValue(c, cookie); });
    if (TakeMatching(pendingRemovals_, cookie)) {
        EmitIfInStep();
        return;
    }
    // Only the value the browser dropped goes; a newer value the program stored meanwhile stays.
    const std::vector<Cookie> stored = cookieStore_.AllCookies();
    if (HoldsMatching(stored, cookie, true)) {
        Cookie expired = cookie;
        // An expiry of 1 second after the epoch is long past, and it is inserted into the same
        // slot.
        expired.expires = 1;
        cookieStore_.Insert(expired);
    }
}

void CookieBridge::EmitIfInStep() {
    if (!HasPendingChanges()) {
        emit browserInStep();
    }
}

}  // namespace corvane
