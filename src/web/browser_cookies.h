#pragma once

#include <string>
#include <string_view>

namespace corvane {

class CookieStore;

// The cookie text the store holds for "http://" + domain: the list with HttpOnly cookies first,
// then any item of the script-visible list whose name it lacks (merged as replies are merged).
[[nodiscard]] std::string GetBrowserCookies(const CookieStore& cookieStore,
                                            std::string_view domain);

}  // namespace corvane
