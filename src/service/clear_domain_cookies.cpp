/*
 * Expires every cookie the store sends for a domain by writing the deletion value under each name
 * twice, once host-only and once with the main domain as its domain attribute.
 */
#include "service/clear_domain_cookies.h"

#include <string>

#include "platform/cookie_store.h"
#include "service/login_values.h"
#include "web/browser_cookies.h"
#include "web/cookie_text.h"
#include "web/text_search.h"
#include "web/url_text.h"

namespace corvane {

void ClearDomainCookies(CookieStore& cookieStore, std::string_view domain) {
    const std::string hostDeletion(kCookieDeletionValue);
    const std::string mainDomainDeletion =
        hostDeletion + " domain=" + HostOfUrl(domain, /*mainDomain=*/true);
    const std::string url = "http://" + std::string(domain);
    for (const std::string& item : SplitText(GetBrowserCookies(cookieStore, domain), ";")) {
        const std::string name = CookieName(item);
        // An item that yields no name cannot be written back, so it is skipped.
        if (name.empty()) {
            continue;
        }
        cookieStore.SetCookie(url, name, hostDeletion);
        cookieStore.SetCookie(url, name, mainDomainDeletion);
    }
}

}  // namespace corvane
