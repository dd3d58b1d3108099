/*
 * Parses Set-Cookie header values and request URLs into Cookie and CookieUrl values, and decides
 * which stored cookies match a request. ParseCookieUrl gives the lowercased host, the path and
 * whether the scheme is https; ParseSetCookie uses them for the default domain and path, for
 * domain checks and for the Secure rule. ParseCookieDate turns an Expires text into seconds since
 * 1970. IsStorableCookie, ShadowsSecureCookie and CookieMatches build on the private helpers
 * DomainMatches, PathMatches and IsTooLarge.
 */
#include "platform/cookie.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "platform/ascii_text.h"
#include "platform/control_characters.h"
#include "platform/public_suffix.h"

namespace corvane {
namespace {

constexpr int64_t kLongestMaxAge = 400LL * 86400;  // as browsers cap it

// Name and value together, or the domain or path alone, longer than kLargestCookieBytes make a
// cookie too large.
bool IsTooLarge(const Cookie& cookie) {
    return cookie.name.size() + cookie.value.size() > kLargestCookieBytes ||
           cookie.domain.size() > kLargestCookieBytes || cookie.path.size() > kLargestCookieBytes;
}

// Any colon counts as an IPv6 address, and text made only of digits and dots counts as IPv4.
bool IsIpAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos) {
        return true;
    }
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool DomainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) {
        return true;
    }
    // "a.example.com" matches "example.com" because the byte before the suffix is a dot, while
    // "badexample.com" does not; an IP address matches only itself.
    return !IsIpAddress(host) && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (!requestPath.starts_with(cookiePath)) {
        return false;
    }
    // Cookie path "/docs" matches "/docs" and "/docs/a" but not "/docsx"; "/docs/" matches
    // "/docs/a".
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

// "/a/b/c" gives "/a/b"; "/a", a path not starting with "/", and an empty path all give "/".
std::string DefaultPath(std::string_view urlPath) {
    const size_t slash = urlPath.rfind('/');
    if (!urlPath.starts_with('/') || slash == 0 || slash == std::string_view::npos) {
        return "/";
    }
    return std::string(urlPath.substr(0, slash));
}

// Digits, letters and ':' are not delimiters, so "07:28:00" stays one token.
bool IsDateDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Reads 1 to maxDigits digits at the start of token; the count read, 0 when none.
size_t LeadingDigits(std::string_view token, size_t maxDigits, int& value) {
    // Reads up to maxDigits + 1 digits so that a longer run is seen and refused: "123" with
    // maxDigits 2 gives 0, while "12x" gives 2.
    size_t count = 0;
    value = 0;
    while (count < token.size() && count < maxDigits + 1 &&
           std::isdigit(static_cast<unsigned char>(token[count]))) {
        value = value * 10 + (token[count] - '0');
        ++count;
    }
    return count <= maxDigits ? count : 0;
}

// Needs h:m:s with one or two digits in each field and no digit after the seconds; "7:5:3" passes,
// and both "07:28" and "07:28:001" fail.
bool ParseTime(std::string_view token, int& hour, int& minute, int& second) {
    int* fields[] = {&hour, &minute, &second};
    for (int i = 0; i < 3; ++i) {
        const size_t digits = LeadingDigits(token, 2, *fields[i]);
        if (digits == 0) {
            return false;
        }
        token.remove_prefix(digits);
        if (i < 2) {
            if (token.empty() || token.front() != ':') {
                return false;
            }
            token.remove_prefix(1);
        }
    }
    return token.empty() || !std::isdigit(static_cast<unsigned char>(token.front()));
}

// Days between 1970-01-01 and the given date, negative before it. For 1970-01-01, year becomes
// 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 + 135080 - 719468
// = 0.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::optional<CookieUrl> ParseCookieUrl(std::string_view url) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string scheme = AsciiLower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(schemeEnd + 3);
    // The authority runs to the first "/", "?" or "#", or to the end.
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    // Any user info before the last "@" is dropped.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // A bracketed IPv6 host keeps what is inside the brackets; otherwise a port after ":" is cut
    // off.
    if (authority.starts_with('[')) {
        authority = authority.substr(1, authority.find(']') - 1);
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    CookieUrl parsed;
    parsed.secure = scheme == "https";
    parsed.host = AsciiLower(authority);
    std::string_view path =
        authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    parsed.path = path.empty() ? "/" : std::string(path);
    return parsed;
}

std::optional<int64_t> ParseCookieDate(std::string_view text) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
    int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;
    size_t position = 0;
    while (position < text.size()) {
        while (position < text.size() && IsDateDelimiter(text[position])) {
            ++position;
        }
        size_t end = position;
        while (end < text.size() && !IsDateDelimiter(text[end])) {
            ++end;
        }
        const std::string_view token = text.substr(position, end - position);
        position = end;
        if (token.empty()) {
            continue;
        }
        int number = 0;
        size_t digits = 0;
        // Each token is tried as time, day, month and year in that order, and each field is taken
        // only once. In "Wed, 21 Oct 2015 07:28:00 GMT", "21" fails as a time and becomes the day,
        // "Oct" the month, "2015" (too long for a day) the year and "07:28:00" the time; "Wed" and
        // "GMT" match nothing.
        if (!haveTime && ParseTime(token, hour, minute, second)) {
            haveTime = true;
        } else if (!haveDay && (digits = LeadingDigits(token, 2, number)) > 0 &&
                   (digits == token.size() ||
                    !std::isdigit(static_cast<unsigned char>(token[digits])))) {
            haveDay = true;
            day = number;
        } else if (!haveMonth && token.size() >= 3 && [&] {
                       const std::string prefix = AsciiLower(token.substr(0, 3));
                       for (size_t i = 0; i < kMonths.size(); ++i) {
                           if (prefix == kMonths[i]) {
                               month = static_cast<int>(i) + 1;
                               return true;
                           }
                       }
                       return false;
                   }()) {
            haveMonth = true;
        } else if (!haveYear && (digits = LeadingDigits(token, 4, number)) >= 2) {
            haveYear = true;
            year = number;
        }
    }
    // Two-digit years 70..99 mean 1970..1999 and smaller ones 2000..2069.
    if (haveYear && year >= 70 && year <= 99) {
        year += 1900;
    } else if (haveYear && year < 70) {
        year += 2000;
    }
    // A date missing any part, or with a field out of range, or before 1601, is refused.
    if (!haveTime || !haveDay || !haveMonth || !haveYear || day < 1 || day > 31 || year < 1601 ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
           hour * 3600 + minute * 60 + second;
}

std::optional<Cookie> ParseSetCookie(std::string_view setCookie, const CookieUrl& url,
                                     int64_t now) {
    const size_t firstSemicolon = setCookie.find(';');
    const std::string_view pair = setCookie.substr(0, firstSemicolon);
    Cookie cookie;
    // A pair without "=" is a cookie with an empty name and the whole pair as value.
    if (const size_t equals = pair.find('='); equals == std::string_view::npos) {
        cookie.value = TrimSpacesAndTabs(pair);
    } else {
        cookie.name = TrimSpacesAndTabs(pair.substr(0, equals));
        cookie.value = TrimSpacesAndTabs(pair.substr(equals + 1));
    }
    if ((cookie.name.empty() && cookie.value.empty()) || HasControlCharacter(cookie.name) ||
        HasControlCharacter(cookie.value)) {
        return std::nullopt;
    }
    cookie.domain = url.host;
    // Without a Path attribute, a reply for "/a/b/c" gives the cookie path "/a/b".
    cookie.path = DefaultPath(url.path);

    std::optional<int64_t> maxAgeExpiry;
    std::optional<int64_t> dateExpiry;
    std::string_view attributes = firstSemicolon == std::string_view::npos
                                      ? std::string_view{}
                                      : setCookie.substr(firstSemicolon + 1);
    while (!attributes.empty()) {
        const size_t end = attributes.find(';');
        const std::string_view attribute = attributes.substr(0, end);
        attributes =
            end == std::string_view::npos ? std::string_view{} : attributes.substr(end + 1);
        const size_t equals = attribute.find('=');
        const std::string key = AsciiLower(TrimSpacesAndTabs(attribute.substr(0, equals)));
        const std::string_view value = equals == std::string_view::npos
                                           ? std::string_view{}
                                           : TrimSpacesAndTabs(attribute.substr(equals + 1));
        if (key == "expires") {
            if (auto date = ParseCookieDate(value)) {
                dateExpiry = *date;
            }
        } else if (key == "max-age") {
            // Max-Age must be an optional "-" followed by digits only; anything else is ignored.
            const std::string_view digits = value.starts_with('-') ? value.substr(1) : value;
            if (!digits.empty() &&
                digits.find_first_not_of("0123456789") == std::string_view::npos) {
                const bool negative = digits.size() != value.size();
                // More than 12 digits, or any value above kLongestMaxAge, gives kLongestMaxAge, so
                // the sum with now stays small.
                const long long seconds =
                    digits.size() > 12
                        ? kLongestMaxAge
                        : std::min<long long>(
                              kLongestMaxAge,
                              std::strtoll(std::string(digits).c_str(), nullptr, 10));
                // Zero or a negative Max-Age gives expiry 1, a second already past.
                maxAgeExpiry = negative || seconds == 0 ? 1 : now + seconds;
            }
        } else if (key == "domain") {
            std::string domain = AsciiLower(value);
            // A leading dot is dropped, so ".example.com" means "example.com".
            if (domain.starts_with('.')) {
                domain.erase(0, 1);
            }
            if (!domain.empty()) {
                // A Domain the request host does not lie under refuses the whole cookie.
                if (!DomainMatches(url.host, domain) || HasControlCharacter(domain)) {
                    return std::nullopt;
                }
                if (!IsIpAddress(domain) && IsPublicSuffix(domain)) {
                    // "Domain=com" would reach every site under it. Only the host itself may
                    // name its own suffix, and then the cookie stays with that host.
                    if (domain != url.host) {
                        return std::nullopt;
                    }
                    // A host that names its own public suffix keeps the host-only cookie with its
                    // own host as domain.
                    continue;
                }
                cookie.domain = std::move(domain);
                cookie.hostOnly = false;
            }
        } else if (key == "path") {
            if (value.starts_with('/') && !HasControlCharacter(value)) {
                cookie.path = value;
            }
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.httpOnly = true;
        }
    }
    // A Secure cookie comes only from a secure reply, or plain HTTP could plant one.
    if ((cookie.secure && !url.secure) || IsTooLarge(cookie)) {
        return std::nullopt;
    }
    // Max-Age wins over Expires whatever their order in the header.
    if (maxAgeExpiry) {
        cookie.expires = *maxAgeExpiry;
    } else if (dateExpiry) {
        // 0 means a session cookie, so the first second of 1970 is kept as an expired second.
        cookie.expires = *dateExpiry <= 0 ? 1 : *dateExpiry;
    }
    return cookie;
}

bool IsStorableCookie(const Cookie& cookie) {
    // Requires a name or value, a domain without spaces, a path starting with "/", no control
    // bytes in any of the four texts, and the size limit.
    return !(cookie.name.empty() && cookie.value.empty()) && !cookie.domain.empty() &&
           cookie.path.starts_with('/') && !HasControlCharacter(cookie.name) &&
           !HasControlCharacter(cookie.value) && !HasControlCharacter(cookie.domain) &&
           !HasControlCharacter(cookie.path) && cookie.domain.find(' ') == std::string::npos &&
           !IsTooLarge(cookie);
}

bool ShadowsSecureCookie(const Cookie& stored, const Cookie& incoming) {
    // True when stored is Secure, has the same name, its domain and incoming's lie one under the
    // other in either direction, and incoming's path lies within stored's path.
    return stored.secure && stored.name == incoming.name &&
           (DomainMatches(stored.domain, incoming.domain) ||
            DomainMatches(incoming.domain, stored.domain)) &&
           PathMatches(incoming.path, stored.path);
}

bool CookieMatches(const Cookie& cookie, const CookieUrl& url) {
    // A host-only cookie needs the exact host; others also match subdomains, as in DomainMatches.
    const bool hostMatches =
        cookie.hostOnly ? url.host == cookie.domain : DomainMatches(url.host, cookie.domain);
    // A Secure cookie matches only https requests.
    return hostMatches && PathMatches(url.path, cookie.path) && (!cookie.secure || url.secure);
}

}  // namespace corvane
