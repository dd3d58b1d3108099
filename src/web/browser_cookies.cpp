/*
 * Reads the store's cookies for a domain twice, script-visible only and with HttpOnly, and merges
 * them so that the HttpOnly list wins for each name.
 */
#include "web/browser_cookies.h"

#include "platform/cookie_store.h"
#include "web/cookie_text.h"

namespace corvane {

std::string GetBrowserCookies(const CookieStore& cookieStore, std::string_view domain) {
    const std::string url = "http://" + std::string(domain);
    std::string scriptVisible = cookieStore.CookieTextFor(url, false);
    std::string withHttpOnly = cookieStore.CookieTextFor(url, true);
    return MergeCookies(scriptVisible, withHttpOnly);
}

}  // namespace corvane
