#pragma once

#include <string_view>

namespace corvane {

class CookieStore;

// Overwrites every cookie that the store sends to "http://" + domain with an expired value,
// once as a cookie of the host itself and once as a cookie of its main domain (the last two
// labels), so that the login page starts signed out. domain is host[:port]. Refused writes are
// skipped: a name the store will not take for that address has nothing to delete there.
void ClearDomainCookies(CookieStore& cookieStore, std::string_view domain);

}  // namespace corvane
