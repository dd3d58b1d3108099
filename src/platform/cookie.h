#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One HTTP cookie and the rules that decide where it goes: parsing a Set-Cookie value against
// the address that set it, and matching a stored cookie against an address.
namespace corvane {

// The largest name and value together, as browsers allow them.
inline constexpr size_t kLargestCookieBytes = 4096;

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;    // lower case, without a leading dot
    bool hostOnly = true;  // no Domain attribute: sent to exactly this host
    std::string path = "/";
    int64_t expires = 0;  // seconds since 1970 (UTC); 0 for a session cookie
    bool secure = false;
    bool httpOnly = false;
};

// The parts of an address that cookies care about. Ports do not separate cookies.
struct CookieUrl {
    bool secure = false;  // https
    std::string host;     // lower case, without port or brackets
    std::string path;     // "/" when the address has none; query and fragment cut off
};

[[nodiscard]] std::optional<CookieUrl> ParseCookieUrl(std::string_view url);

// A cookie date ("Fri, 1-Jan-1999 1:1:1 GMT", "Wed, 21 Oct 2015 07:28:00 GMT", ...) read the
// lenient way browsers read it, as seconds since 1970; nothing when no valid date is found.
[[nodiscard]] std::optional<int64_t> ParseCookieDate(std::string_view text);

// The cookie of one Set-Cookie value ("name=value; attributes") sent by url at time now.
// Nothing when the value is unusable, larger than kLargestCookieBytes, Secure from a plain
// address, or names a Domain the address does not belong to or a public suffix ("com"; the
// host's own suffix keeps the cookie with the host).
// An expiry in the past is kept as such: storing that cookie deletes it.
[[nodiscard]] std::optional<Cookie> ParseSetCookie(std::string_view setCookie, const CookieUrl& url,
                                                   int64_t now);

// Whether a cookie made elsewhere (the login browser) can be stored: a name or value, a domain,
// a path from "/", no control characters anywhere, and not larger than kLargestCookieBytes.
[[nodiscard]] bool IsStorableCookie(const Cookie& cookie);

// Whether a cookie set by a plain reply must leave the stored one alone: the stored one is
// Secure, has the same name, one domain lies within the other, and the incoming path lies
// within the stored one.
[[nodiscard]] bool ShadowsSecureCookie(const Cookie& stored, const Cookie& incoming);

// Whether the cookie goes with a request to url, HttpOnly ones included.
[[nodiscard]] bool CookieMatches(const Cookie& cookie, const CookieUrl& url);

}  // namespace corvane
