#pragma once

#include <string>
#include <string_view>
#include <vector>

// The header texts both request routines share: completing the caller's header text with the
// default headers, and reading the cookies a reply sets out of its header text.
namespace corvane {

inline constexpr std::string_view kDefaultUserAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The verb of a method number: 1 POST, 2 HEAD, anything else GET.
[[nodiscard]] const char* VerbOf(int method);

// The part of a header line before its first colon, trimmed; empty without a colon.
[[nodiscard]] std::string HeaderName(std::string_view line);

// The part after the first colon, trimmed; empty without a colon.
[[nodiscard]] std::string HeaderValue(std::string_view line);

// Which routine completes the header text: only WebRequestCom adds a User-Agent line and only
// WebRequestInet adds the Cookie line.
enum class HeaderDefaults { kCom, kInet };

// The caller's CR LF separated header text completed with Accept, Referer (the url),
// Accept-Language, User-Agent (kCom), Content-Type and Cookie (kInet, when cookies is not empty).
// Each test is a case-sensitive search for the name and its colon anywhere in the text.
[[nodiscard]] std::string CompleteDefaultHeaders(std::string_view headers, std::string_view url,
                                                 std::string_view cookies, HeaderDefaults routine);

// "Name: value" for each line of a header text that has a name, in order.
[[nodiscard]] std::vector<std::string> HeaderLinesToSend(std::string_view headers);

// Every "Set-Cookie" in any letter case spelled "Set-Cookie", so case-sensitive searches find it.
[[nodiscard]] std::string NormaliseSetCookie(std::string_view responseHeaders);

// The name=value items of the Set-Cookie lines, without attributes, joined by "; ".
[[nodiscard]] std::string CollectReturnedCookies(std::string_view responseHeaders);

}  // namespace corvane
