#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The user number and the request token taken out of the sign-in cookie text.
struct LoginValues {
    std::string uin;
    std::string g_tk;
};

// The text of the sign-in marker that the browser's address carries once the user has signed in.
inline constexpr std::string_view kSignInMarker = "/#stat=y_new.top.pop.logout";

// The value that overwrites a login cookie so that it expires at once.
inline constexpr std::string_view kCookieDeletionValue =
    "deleted; expires=Fri, 1-Jan-1999 1:1:1 GMT; path=/;";

// The uin (at most three leading zeros taken off) and g_tk of a document cookie text.
[[nodiscard]] LoginValues ParseLoginCookie(std::string_view cookieText);

// The request token of a key: 5381, then 33 * h + code for every character with 32-bit
// wrap-around, masked with 0x7FFFFFFF, in decimal.
[[nodiscard]] std::string ComputeGtk(std::string_view text);

}  // namespace corvane
